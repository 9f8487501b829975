// Typed settings of template components (curves, colour gradients, point
// lists): read back as written, a body without them written as before,
// malformed ones refused by the bundle reader, and handed to the classes
// that take them while a class that takes only texts logs the fault.
#include "EngineFixture.h"
#include "support/ReadWholeFile.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/TemplateComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

using namespace Ostrel;
using EngineTesting::EngineFixture;

// Keeps what its typed settings gave.
class CurveProbe : public Behaviour
{
public:
    std::string texts;
    // Starts below any width the curve gives, so a curve that never arrived is not mistaken for
    // one that evaluates to 0.
    float widthAtHalf = -1.0f;
    Color tintAtEnd;
    std::vector<Vector3> points;
};

// This form of configure function is handed the whole component record and so sees the typed
// settings; the form with Properties below sees texts alone. Texts are gathered, while for the
// other kinds a later entry would replace an earlier one.
void ConfigureCurveProbe(Component& component, const TemplateComponent& settings, const TemplateContext&)
{
    auto& probe = static_cast<CurveProbe&>(component);
    for (const auto& [key, value] : settings.properties)
        probe.texts += key + "=" + value + ";";
    for (const auto& [key, curve] : settings.curves)
        probe.widthAtHalf = curve.Evaluate(0.5f);
    for (const auto& [key, gradient] : settings.gradients)
        probe.tintAtEnd = gradient.Evaluate(1.0f);
    for (const auto& [key, list] : settings.pointLists)
        probe.points = list;
}

// Only texts.
void ConfigureTextProbe(Component& component, const TemplateComponents::Properties& properties)
{
    for (const auto& [key, value] : properties)
        static_cast<CurveProbe&>(component).texts += key + "=" + value + ";";
}

// One setting of each kind, with values that are easy to check: the curve falls from 1 to 0 and
// gives 0.5 at the middle, the colour goes from red to blue, and the alpha from 1 to 0.5.
TemplateComponent TypedComponent(const std::string& type)
{
    TemplateComponent component;
    component.type = type;
    component.properties = {{"numSegments", "3"}};
    component.curves = {{"widthCurve", AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f)}};
    Gradient tint;
    tint.SetKeys({{Color(1, 0, 0), 0.0f}, {Color(0, 0, 1), 1.0f}}, {{1.0f, 0.0f}, {0.5f, 1.0f}});
    component.gradients = {{"tint", tint}};
    component.pointLists = {{"ctrl", {{0, 0, 0}, {0, 1, 2}, {0, 0, 5}}}};
    return component;
}

// A single template whose root node carries the component. With nothing after it, the component's
// record ends the body, which the checks on size and on cut bytes depend on.
BundleBody TemplateBody(TemplateComponent component)
{
    BundleBody body{"typed", false, {}, 0};
    body.assets.resize(1);
    body.assets[0].kind = AssetKind::ObjectTemplate;
    body.assets[0].name = "beam";
    body.assets[0].nodes.resize(1);
    body.assets[0].nodes[0].components = {std::move(component)};
    return body;
}

// Offsets in the body of TemplateBody: magic, length, name "typed", then the
// body flags.
constexpr std::size_t kBodyFlags = 8 + 4 + 5;

// Lowest byte first, as the body stores its numbers; at + 3 must lie inside the bytes.
void PutU32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The offset of the first byte after the text key in bytes.
std::size_t After(const std::vector<std::uint8_t>& bytes, const std::string& key)
{
    // Takes the first match, so a key must not occur earlier in the body, for example inside
    // another name.
    const auto found = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    EXPECT_NE(found, bytes.end()) << key;
    return static_cast<std::size_t>(found - bytes.begin()) + key.size();
}

// Copies the bits of the float unchanged, so NaN and infinity can be planted as well as ordinary
// values.
void PutF32At(std::vector<std::uint8_t>& bytes, std::size_t at, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32At(bytes, at, bits);
}

class TemplateTypedSettings : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Both names make the same class and differ in the form of their configure function, so
        // the tests can tell how each form is treated.
        TemplateComponents::Register("CurveProbe", ComponentType::Of<CurveProbe>(), &ConfigureCurveProbe);
        TemplateComponents::Register("TextProbe", ComponentType::Of<CurveProbe>(), &ConfigureTextProbe);
    }
};

TEST_F(TemplateTypedSettings, ReadBackAsWrittenAndABodyWithoutThemKeepsItsBytes)
{
    const std::vector<std::uint8_t> bytes =
        AssetBundleFormat::Write(TemplateBody(TypedComponent("CurveProbe")));
    // The flag 8 at byte 17 tells the reader that components carry typed settings after their
    // texts.
    EXPECT_EQ(bytes[kBodyFlags], 8u);
    const TemplateComponent back = AssetBundleFormat::Read(bytes).assets.at(0).nodes.at(0).components.at(0);
    EXPECT_EQ(back.properties, TypedComponent("CurveProbe").properties);
    ASSERT_EQ(back.curves.size(), 1u);
    EXPECT_EQ(back.curves[0].first, "widthCurve");
    // The line from 1 at time 0 to 0 at time 1 passes 0.75 at a quarter.
    EXPECT_FLOAT_EQ(back.curves[0].second.Evaluate(0.25f), 0.75f);
    ASSERT_EQ(back.gradients.size(), 1u);
    EXPECT_EQ(back.gradients[0].second.ColorKeys().size(), 2u);
    EXPECT_FLOAT_EQ(back.gradients[0].second.Evaluate(1.0f).a, 0.5f);
    ASSERT_EQ(back.pointLists.size(), 1u);
    EXPECT_EQ(back.pointLists[0].second, TypedComponent("").pointLists[0].second);

    // Without typed settings the flag stays clear and the component record
    // ends after its texts, as bodies were written before.
    TemplateComponent plain = TypedComponent("CurveProbe");
    plain.curves.clear();
    plain.gradients.clear();
    plain.pointLists.clear();
    const std::vector<std::uint8_t> old = AssetBundleFormat::Write(TemplateBody(plain));
    EXPECT_EQ(old[kBodyFlags], 0u);
    // After the key come the four bytes of the value's length and the one byte "3", and then the
    // body ends: not even a count of zero typed settings is written.
    EXPECT_EQ(old.size(), After(old, "numSegments") + 4 + 1);
    EXPECT_EQ(AssetBundleFormat::Read(old).assets[0].nodes[0].components[0].properties, plain.properties);
}

TEST_F(TemplateTypedSettings, MalformedOnesAreRefusedByTheReader)
{
    const std::vector<std::uint8_t> good =
        AssetBundleFormat::Write(TemplateBody(TypedComponent("CurveProbe")));
    // After each key: its kind byte, then the value.
    const std::size_t curve = After(good, "widthCurve");
    // These offsets are found in the good body and hold for every case, since each one changes a
    // copy without moving any bytes. The cut case shortens the end alone.
    const std::size_t gradient = After(good, "tint");
    const std::size_t points = After(good, "ctrl");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The reference points into the newest case and is good until the next add, which may move the
    // vector's contents. Each line below therefore uses it at once.
    const auto add = [&](const char* what) -> std::vector<std::uint8_t>& {
        return cases.emplace_back(Case{what, good}).bytes;
    };
    add("an unknown setting kind")[curve] = 4;
    add("a body flag past the known ones")[kBodyFlags] = 16 | 8;
    // Back from the end of the key: 10 letters and their 4-byte length make 14, and the 4 bytes
    // before those are the count of typed settings.
    PutU32At(add("a typed setting count past the bytes"), curve - 14 - 4, 0x7fffffffu);
    // A curve key takes 16 bytes, so this count needs 2^32 bytes, which wraps to 0 in 32-bit
    // arithmetic.
    PutU32At(add("a curve key count past the bytes"), curve + 1, 0x10000000u);
    // Past the kind byte, the key count and the first key's time lies the first key's value.
    PutF32At(add("a curve value not finite"), curve + 1 + 4 + 4, nan);
    // 16 bytes further on is the time of the second key. The first is at 0, so -1 goes backwards,
    // and the 0 of the next case repeats it: times must rise strictly.
    PutF32At(add("curve times falling"), curve + 1 + 4 + 16, -1.0f);
    PutF32At(add("curve times repeated"), curve + 1 + 4 + 16, 0.0f);
    add("an unknown gradient mode")[gradient + 1] = 2;
    PutU32At(add("nine colour keys"), gradient + 2, 9);
    // A gradient has its kind byte, a mode byte and a 4-byte count before the colour keys. Each
    // key is four floats of colour and then its time, 20 bytes, so the first time lies 16 bytes
    // in.
    PutF32At(add("a colour key time past 1"), gradient + 2 + 4 + 16, 1.5f);
    PutF32At(add("a colour not finite"), gradient + 2 + 4, nan);
    // The two colour keys take 40 bytes and the alpha count 4. An alpha key is value and time, 8
    // bytes, so the second key's time is 12 bytes in.
    PutF32At(add("alpha key times falling"), gradient + 2 + 4 + 40 + 4 + 12, -0.25f);
    PutU32At(add("a point count past the bytes"), points + 1, 0x20000000u);
    PutF32At(add("a point not finite"), points + 1 + 4 + 8, std::numeric_limits<float>::infinity());
    cases.push_back({"a body cut inside a point", std::vector<std::uint8_t>(good.begin(), good.end() - 2)});
    // The length at byte 4 is made to fit the cut, so that the reader gets as far as the last
    // point before it runs out of bytes.
    PutU32At(cases.back().bytes, 4, static_cast<std::uint32_t>(good.size() - 2));
    // The unchanged body must read, or the refusals below would prove nothing about the changed
    // bytes.
    ASSERT_NO_THROW(AssetBundleFormat::Read(good));
    for (const Case& c : cases)
        EXPECT_THROW(AssetBundleFormat::Read(c.bytes), BundleFormatError) << c.what;

    // The fuzz target's seed reads whole, so fuzzing starts inside them.
    const std::string seed =
        ReadWholeFile(std::string(KT_SOURCE_DIR) + "/tests/fuzz/corpus/bundle_body/typed_settings");
    const BundleBody seeded =
        AssetBundleFormat::Read(std::span(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()));
    const TemplateComponent& beam = seeded.assets.at(0).nodes.at(0).components.at(0);
    EXPECT_EQ(beam.curves.size(), 1u);
    EXPECT_EQ(beam.gradients.size(), 1u);
    EXPECT_EQ(beam.pointLists.size(), 1u);
}

TEST_F(TemplateTypedSettings, ReachTheClassesThatTakeThemAndAreAFaultForOthers)
{
    // The nodes go straight into a template without passing through a bundle, so typed settings
    // must work for templates made in code too.
    const ObjectTemplate typed("T", TemplateBody(TypedComponent("CurveProbe")).assets[0].nodes);
    SceneObject* made = Instantiate(&typed);
    ASSERT_NE(made, nullptr);
    const auto* probe = made->GetComponent<CurveProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->texts, "numSegments=3;");
    EXPECT_FLOAT_EQ(probe->widthAtHalf, 0.5f);
    EXPECT_FLOAT_EQ(probe->tintAtEnd.b, 1.0f);
    EXPECT_EQ(probe->points.size(), 3u);
    Object::DestroyImmediate(made);
    EXPECT_TRUE(m_logs.empty());

    const ObjectTemplate texts("U", TemplateBody(TypedComponent("TextProbe")).assets[0].nodes);
    made = Instantiate(&texts);
    // Unlike a reference that finds nothing, typed settings given to a class that takes none do
    // not fail the instantiation: the component stays, its texts are applied, and one error is
    // logged.
    ASSERT_NE(made, nullptr) << "a setting that does not read keeps the component";
    EXPECT_EQ(made->GetComponent<CurveProbe>()->texts, "numSegments=3;");
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Error);
    EXPECT_EQ(m_logs[0].condition, "template U: TextProbe takes no curve, gradient or point list settings");
    Object::DestroyImmediate(made);
}

} // namespace
