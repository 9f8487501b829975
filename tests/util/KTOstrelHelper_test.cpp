// The log ignore filter: only errors and warnings are dropped, exact texts
// and prefixes (at the start only), entries added at run time and an empty
// prefix; the space conversions, packed colours and textures with alpha
// from a JPEG, static batching and bounds overrides.
#include "util/KTOstrelHelper.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JpegSamples.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/StaticBatching.h"
#include "platform/engine/Transform.h"
#include "util/BatchingMarkers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Exercises the static helpers group by group: the log filter, the conversions and colours, the
// alpha texture, batching and the child searches. Passes wraps the filter and also checks that it
// leaves both strings as they were. Filter entries last for the whole process, while scene state
// is reset around each test by KTOstrelHelperSceneTest, on which the batching and child fixtures
// build. Batching is a step routine: the tests call MoveNext themselves and change the scene
// between steps to see how it reacts.
bool Passes(Ostrel::LogType type, std::string condition)
{
    std::string stackTrace = "trace";
    const std::string conditionBefore = condition;
    const bool passes = KTOstrelHelper::PreprocessLog(condition, stackTrace, type);
    EXPECT_EQ(condition, conditionBefore);
    EXPECT_EQ(stackTrace, "trace");
    return passes;
}

// Stands for a log type other than the five named in the table; such a type must pass.
constexpr Ostrel::LogType kOtherType = static_cast<Ostrel::LogType>(7);

TEST(KTOstrelHelperTest, IgnoreFilterTable)
{
    // These entries stay for later tests in the same process, so their texts are ones nothing else
    // logs.
    KTOstrelHelper::AddIgoredLog("harmless added text");
    KTOstrelHelper::AddIgoredLogStart("harmless prefix: ");
    // The three texts below are never added here, so they have to be in the filter from the start:
    // the first two as exact texts, the third as the continuation of a prefix.
    const std::string splat = "Failed to get pixels of splat texture";
    const std::string physics = "[Physics.PhysX] cleaning the mesh failed";
    const std::string terrain = "Terrain data is missing the splat texture grass_01";
    const struct
    {
        Ostrel::LogType type;
        std::string text;
        bool passes;
    } rows[] = {
        {Ostrel::LogType::Error, splat, false},
        {Ostrel::LogType::Warning, splat, false},
        {Ostrel::LogType::Assert, splat, true},
        {Ostrel::LogType::Log, splat, true},
        {Ostrel::LogType::Exception, splat, true},
        {kOtherType, splat, true},
        {Ostrel::LogType::Error, physics, false},
        {Ostrel::LogType::Error, splat + ".", true},                             // exact texts only
        {Ostrel::LogType::Error, "failed to get pixels of splat texture", true}, // case counts
        {Ostrel::LogType::Warning, terrain, false},
        {Ostrel::LogType::Warning, "Note: " + terrain, true}, // prefixes match at the start only
        {Ostrel::LogType::Error, "harmless added text", false},
        {Ostrel::LogType::Warning, "harmless prefix: anything", false},
        {Ostrel::LogType::Warning, "harmless prefix", true},
        {Ostrel::LogType::Error, "a real error", true},
        {Ostrel::LogType::Error, "", true},
    };
    // The type and text are printed on a failure because the rows have no names of their own.
    for (const auto& row : rows)
        EXPECT_EQ(Passes(row.type, row.text), row.passes) << static_cast<int>(row.type) << " " << row.text;
}

// The filter only grows, so the empty prefix is tried in a child process.
TEST(KTOstrelHelperDeathTest, EmptyPrefixDropsEveryErrorAndWarning)
{
    // The child reports through its exit code: 0 only if both the error and the warning were
    // dropped while a plain log and an exception passed. An empty prefix matches even the empty
    // text.
    EXPECT_EXIT(
        {
            KTOstrelHelper::AddIgoredLogStart("");
            const bool dropped =
                !Passes(Ostrel::LogType::Error, "x") && !Passes(Ostrel::LogType::Warning, "");
            const bool others = Passes(Ostrel::LogType::Log, "x") && Passes(Ostrel::LogType::Exception, "x");
            std::exit(dropped && others ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace
{

class KTOstrelHelperSceneTest : public ::testing::Test
{
protected:
    // Resetting before as well as after keeps a test independent of whatever ran earlier in the
    // process.
    void SetUp() override { Ostrel::Engine::Instance().Reset(); }
    void TearDown() override { Ostrel::Engine::Instance().Reset(); }
};

TEST_F(KTOstrelHelperSceneTest, ConversionsFollowTheReferencesPlacement)
{
    using Ostrel::Vector3;
    // At (1, 2, 3), scaled by 2 and turned 90 degrees about y (x becomes -z).
    Ostrel::SceneObject* reference = Ostrel::SceneObject::Create("Reference");
    reference->GetTransform()->SetPosition({1, 2, 3});
    reference->GetTransform()->SetLocalScale({2, 2, 2});
    reference->GetTransform()->SetLocalRotation(Ostrel::Quaternion::Euler(0, 90, 0));
    // A position takes scale, rotation and offset in that order: (1, 0, 0) becomes (2, 0, 0), then
    // (0, 0, -2), then (1, 2, 1) with (1, 2, 3) added. The local conversion undoes the same steps
    // backwards.
    EXPECT_EQ(KTOstrelHelper::ConvertToGlobalPos(reference, {1, 0, 0}), Vector3(1, 2, 1));
    EXPECT_EQ(KTOstrelHelper::ConvertToLocalPos(reference, {1, 2, 1}), Vector3(1, 0, 0));
    // A vector leaves out the offset but keeps the scale, hence the length of 2.
    EXPECT_EQ(KTOstrelHelper::ConvertToGlobalVector(reference, {1, 0, 0}), Vector3(0, 0, -2));
    EXPECT_EQ(KTOstrelHelper::ConvertToLocalVector(reference, {0, 0, -2}), Vector3(1, 0, 0));
    // A direction is only rotated, so its length stays 1 under a scaled reference.
    EXPECT_EQ(KTOstrelHelper::ConvertToGlobalDirection(reference, {1, 0, 0}), Vector3(0, 0, -1));
    EXPECT_EQ(KTOstrelHelper::ConvertToLocalDirection(reference, {0, 0, -1}), Vector3(1, 0, 0));
    const Vector3 value(4, 5, 6);
    // Without a reference the value comes back unchanged, as if local and world space were the
    // same.
    EXPECT_EQ(KTOstrelHelper::ConvertToLocalPos(nullptr, value), value);
    EXPECT_EQ(KTOstrelHelper::ConvertToGlobalPos(nullptr, value), value);
    EXPECT_EQ(KTOstrelHelper::ConvertToLocalDirection(nullptr, value), value);
}

TEST(KTOstrelHelperColourTest, PackedColoursSplitIntoTheirBytes)
{
    // Alpha is the top byte, followed by red, green and blue. Four different bytes make a swapped
    // pair visible, above all in the Color32, whose constructor takes alpha last.
    const std::uint32_t packed = 0x80FF4020u;
    EXPECT_EQ(KTOstrelHelper::GetAlpha(packed), 0x80);
    EXPECT_EQ(KTOstrelHelper::GetRed(packed), 0xFF);
    EXPECT_EQ(KTOstrelHelper::GetGreen(packed), 0x40);
    EXPECT_EQ(KTOstrelHelper::GetBlue(packed), 0x20);
    EXPECT_EQ(KTOstrelHelper::UInt32ToColor32(packed), Ostrel::Color32(0xFF, 0x40, 0x20, 0x80));
    EXPECT_TRUE(KTOstrelHelper::Color32Equal({1, 2, 3, 4}, 1, 2, 3, 4));
    EXPECT_FALSE(KTOstrelHelper::Color32Equal({1, 2, 3, 4}, 1, 2, 3, 5));
    // Two lower-case digits per channel with leading zeros, so 0 gives "00"; alpha is left out.
    EXPECT_EQ(KTOstrelHelper::RGBHexString({255, 128, 0, 7}), "ff8000");
    // Only x and z count: the root of 9 + 16 is 5, whatever the height of 100.
    EXPECT_EQ(KTOstrelHelper::GetMagnitudeH({3, 100, 4}), 5.0f);
}

TEST_F(KTOstrelHelperSceneTest, AlphaTexturesNeedASoundJpegAndOneAlphaBytePerPixel)
{
    const std::vector<std::uint8_t> jpeg = EngineTesting::MakeJpeg({4, 2, true, true});
    // One alpha byte for each of the 4 x 2 pixels.
    std::vector<std::uint8_t> alpha(8);
    // Rising values from 0 to 70 make a flipped or shifted alpha plane fail the comparison, which
    // equal bytes would not.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = static_cast<std::uint8_t>(i * 10);
    // Counted beforehand, so that the later checks measure only what the helper itself creates.
    const std::size_t texturesBefore = Ostrel::Object::FindAllObjectsOfType<Ostrel::Texture2D>().size();

    Ostrel::Texture2D* texture = KTOstrelHelper::GenAlphaTexFromJPG(&jpeg, &alpha);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Format(), Ostrel::TextureFormat::ARGB32);
    EXPECT_EQ(texture->Width(), 4);
    EXPECT_EQ(texture->Height(), 2);
    // The pixels are to be applied once, after all of them are set.
    EXPECT_EQ(texture->ApplyCount(), 1);
    const std::vector<Ostrel::Color32> pixels = texture->GetPixels32();
    ASSERT_EQ(pixels.size(), 8u);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i].a, alpha[i]);
    // The decoding texture is gone; only the result is new.
    EXPECT_EQ(Ostrel::Object::FindAllObjectsOfType<Ostrel::Texture2D>().size(), texturesBefore + 1);

    // One byte too few and one too many: the alpha size must match the pixel count exactly.
    const std::vector<std::uint8_t> shortAlpha(7);
    const std::vector<std::uint8_t> longAlpha(9);
    const std::vector<std::uint8_t> truncated(jpeg.begin(),
                                              jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    // Bytes that are no JPEG at all, beside the one that breaks off halfway.
    const std::vector<std::uint8_t> bogus(64, 0xFF);
    EXPECT_EQ(KTOstrelHelper::GenAlphaTexFromJPG(&jpeg, &shortAlpha), nullptr);
    EXPECT_EQ(KTOstrelHelper::GenAlphaTexFromJPG(&jpeg, &longAlpha), nullptr);
    EXPECT_EQ(KTOstrelHelper::GenAlphaTexFromJPG(&truncated, &alpha), nullptr);
    EXPECT_EQ(KTOstrelHelper::GenAlphaTexFromJPG(&bogus, &alpha), nullptr);
    EXPECT_EQ(KTOstrelHelper::GenAlphaTexFromJPG(nullptr, &alpha), nullptr);
    EXPECT_EQ(KTOstrelHelper::GenAlphaTexFromJPG(&jpeg, nullptr), nullptr);
    // The refused calls must not leave a texture behind; the one counted here is the result of the
    // first call.
    EXPECT_EQ(Ostrel::Object::FindAllObjectsOfType<Ostrel::Texture2D>().size(), texturesBefore + 1);
}

} // namespace

namespace
{

class KTOstrelHelperBatchingTest : public KTOstrelHelperSceneTest
{
protected:
    Ostrel::SceneObject* MakeRoot()
    {
        Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Root");
        // Away from the origin, so that local and world positions of the children differ: (1, 2,
        // 3) under this root is (6, 2, 3) in the world.
        root->GetTransform()->SetPosition({5, 0, 0});
        return root;
    }

    // A static mesh under root, shown with a material of that name.
    Ostrel::SceneObject* MakeStatic(Ostrel::SceneObject* root, const char* name, const char* materialName)
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create(name);
        // False keeps the local placement instead of the world one when the parent is set.
        object->GetTransform()->SetParent(root->GetTransform(), false);
        object->GetTransform()->SetLocalPosition({1, 2, 3});
        object->SetStatic(true);
        // A newly made material is handed over on each call, even for a name already used. The
        // first test checks that the members of a group end up with one shared material.
        object->AddComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(Ostrel::AssetStore::Instance().Adopt(
            std::make_unique<Ostrel::Material>(materialName, "Standard")));
        return object;
    }

    // Holds one entry per callback, so comparing the whole list also proves that the callback ran
    // exactly once.
    std::vector<bool> m_results;
    std::function<void(bool)> Callback()
    {
        return [this](bool ok) { m_results.push_back(ok); };
    }
};

TEST_F(KTOstrelHelperBatchingTest, GroupsOfOneMaterialBatchUnderTheRoot)
{
    Ostrel::SceneObject* root = MakeRoot();
    Ostrel::SceneObject* a1 = MakeStatic(root, "A1", "A");
    Ostrel::SceneObject* a2 = MakeStatic(root, "A2", "A");
    Ostrel::SceneObject* b = MakeStatic(root, "B", "B");
    // Being inactive does not keep an object out of its group; the test expects it to be active
    // after batching.
    a2->SetActive(false);
    StepRoutine routine = KTOstrelHelper::StaticBatching(root, Callback());
    // Creating the routine changes nothing yet: the three children are still directly under the
    // root and there is no batch object.
    EXPECT_EQ(root->GetTransform()->ChildCount(), 3);

    // The first step handles the whole group A and then yields, before the callback has been told
    // anything.
    ASSERT_TRUE(routine.MoveNext());
    EXPECT_EQ(routine.Current(), -1.0f);
    EXPECT_TRUE(m_results.empty());
    Ostrel::Transform* batch = root->GetTransform()->Find("Batch0");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(a1->GetTransform()->Parent(), batch);
    EXPECT_EQ(a2->GetTransform()->Parent(), batch);
    EXPECT_TRUE(a2->ActiveSelf());
    // The move under the batch object must not shift the mesh in the world.
    EXPECT_EQ(a1->GetTransform()->Position(), Ostrel::Vector3(6, 2, 3));
    EXPECT_EQ(a2->GetComponent<Ostrel::MeshRenderer>()->SharedMaterial(),
              a1->GetComponent<Ostrel::MeshRenderer>()->SharedMaterial());
    // B is alone with its material, and a group of one is not batched, so it stays where it was.
    EXPECT_EQ(b->GetTransform()->Parent(), root->GetTransform());
    ASSERT_EQ(Ostrel::StaticBatching::Calls().size(), 1u);
    EXPECT_EQ(Ostrel::StaticBatching::Calls()[0].root.Get(), batch->GetSceneObject());
    EXPECT_EQ(Ostrel::StaticBatching::Calls()[0].objects.size(), 2u);

    // No further group is left, so the second step ends the routine and reports success.
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(m_results, std::vector<bool>{true});
    EXPECT_EQ(Ostrel::StaticBatching::Calls().size(), 1u);
}

TEST_F(KTOstrelHelperBatchingTest, LeftOutRenderersAndADestroyedRootEndTheWalk)
{
    Ostrel::SceneObject* root = MakeRoot();
    MakeStatic(root, "A1", "A");
    MakeStatic(root, "A2", "A");
    MakeStatic(root, "C1", "C");
    MakeStatic(root, "C2", "C");
    // These three would join group C but for one property each: not static, marked as kept out, or
    // without a material.
    MakeStatic(root, "Moving", "C")->SetStatic(false);
    MakeStatic(root, "Kept out", "C")->AddComponent<NoBatchingComponent>();
    MakeStatic(root, "Bare", "C")->GetComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(nullptr);
    StepRoutine routine = KTOstrelHelper::StaticBatching(root, Callback());
    ASSERT_TRUE(routine.MoveNext());
    // The root goes between the two groups: A is already batched and C is still due. The next step
    // has to notice, end the routine and report false without making a second batch.
    Ostrel::Object::DestroyImmediate(root);
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(m_results, std::vector<bool>{false});
    EXPECT_EQ(Ostrel::StaticBatching::Calls().size(), 1u);
    EXPECT_EQ(Ostrel::SceneObject::Find("Batch1"), nullptr);
}

TEST_F(KTOstrelHelperBatchingTest, ARootDestroyedBeforeTheFirstStepFails)
{
    Ostrel::SceneObject* root = MakeRoot();
    MakeStatic(root, "A1", "A");
    MakeStatic(root, "A2", "A");
    StepRoutine routine = KTOstrelHelper::StaticBatching(root, Callback());
    // The routine already exists but has not run, so it must look at the root again in its first
    // step. The callback is still called, with false.
    Ostrel::Object::DestroyImmediate(root);
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(m_results, std::vector<bool>{false});
    EXPECT_TRUE(Ostrel::StaticBatching::Calls().empty());
}

TEST_F(KTOstrelHelperBatchingTest, BoundsOverridesWriteTheWorldBoxIntoTheFiltersSpace)
{
    Ostrel::SceneObject* root = MakeRoot();
    Ostrel::SceneObject* rock = MakeStatic(root, "Rock", "A");
    // The scale makes the size of the box change in the conversion too, not just its centre.
    rock->GetTransform()->SetLocalScale({2, 2, 2});
    auto* filter = rock->AddComponent<Ostrel::MeshFilter>();
    Ostrel::Mesh* mesh = Ostrel::Mesh::Create("rock");
    filter->SetSharedMesh(mesh);
    auto* override = root->AddComponent<OverrideMeshBounds>();
    // A null entry in the list must be skipped, not stop the override.
    override->meshFilters = std::vector<Ostrel::Handle<Ostrel::MeshFilter>>{filter, nullptr};
    override->boundsInWorld = Ostrel::Bounds({8, 2, 3}, {4, 2, 2});

    override->bOverrideBounds = false;
    // Rock has no partner to batch with, so the first MoveNext already returns false; overrides
    // are applied even when no group is formed.
    StepRoutine off = KTOstrelHelper::StaticBatching(root, nullptr);
    EXPECT_FALSE(off.MoveNext());
    EXPECT_EQ(mesh->GetBounds(), Ostrel::Bounds());

    override->bOverrideBounds = true;
    // The world box has centre (8, 2, 3) and size (4, 2, 2). Taking off Rock's position leaves (2,
    // 0, 0), and dividing by the scale of 2 gives the centre (1, 0, 0) and the size (2, 1, 1).
    StepRoutine on = KTOstrelHelper::StaticBatching(root, nullptr);
    EXPECT_FALSE(on.MoveNext());
    // Rock is at (6, 2, 3) scaled by 2.
    EXPECT_EQ(mesh->GetBounds(), Ostrel::Bounds({1, 0, 0}, {2, 1, 1}));
    // The list is optional, and here it is absent, not empty. The bounds are first put back to
    // their default, so that a stray write would show.
    override->meshFilters.reset();
    mesh->SetBounds(Ostrel::Bounds());
    KTOstrelHelper::ApplyMeshBounds(*override);
    EXPECT_EQ(mesh->GetBounds(), Ostrel::Bounds());
}

} // namespace

namespace
{

// Root > A > (Deep > Target, Hidden > Target), Target (a direct second
// child of Root), each a scene object with a transform only.
class KTOstrelHelperChildTest : public KTOstrelHelperSceneTest
{
protected:
    Ostrel::SceneObject* Make(const char* name, Ostrel::SceneObject* parent)
    {
        // Objects become children in the order they are made, which is the order the searches
        // below visit them in.
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create(name);
        if (parent != nullptr)
            object->GetTransform()->SetParent(parent->GetTransform(), false);
        return object;
    }

    void SetUp() override
    {
        KTOstrelHelperSceneTest::SetUp();
        // The order of these calls decides the expected results: Deep comes before Hidden, and A
        // before the direct Target. The Target under Hidden is not kept in a field; the search
        // test knows it by its parent.
        root = Make("Root", nullptr);
        a = Make("A", root);
        deep = Make("Deep", a);
        deepTarget = Make("Target", deep);
        hidden = Make("Hidden", a);
        Make("Target", hidden);
        directTarget = Make("Target", root);
    }

    Ostrel::SceneObject* root = nullptr;
    Ostrel::SceneObject* a = nullptr;
    Ostrel::SceneObject* deep = nullptr;
    Ostrel::SceneObject* deepTarget = nullptr;
    Ostrel::SceneObject* hidden = nullptr;
    Ostrel::SceneObject* directTarget = nullptr;
};

TEST_F(KTOstrelHelperChildTest, RecursiveSearchIsDepthFirstAndSkipsTheIgnoredSubtree)
{
    // The name to ignore is passed by pointer, with null for none, so the strings need to live as
    // long as the table.
    const std::string rootName = "Root";
    const std::string deepName = "Deep";
    const std::string aName = "A";
    struct Case
    {
        const char* name;
        const std::string* ignore;
        Ostrel::SceneObject* expected;
    };
    // "Target" is first found under Deep. Ignoring Deep leads on to Hidden, and ignoring A leaves
    // the direct child. The start object takes part as well: it can be the match, and ignoring its
    // name ends the search at once. Case counts, so "target" finds nothing.
    const Case cases[] = {
        {"Root", nullptr, root},          {"Target", nullptr, deepTarget}, {"Target", &deepName, hidden},
        {"Target", &aName, directTarget}, {"Root", &rootName, nullptr},    {"Nothing", nullptr, nullptr},
        {"target", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        Ostrel::SceneObject* found = KTOstrelHelper::FindChildSceneObjectRecursively(root, c.name, c.ignore);
        // The hidden subtree's Target stands for "found under Hidden".
        if (c.expected == hidden)
            EXPECT_EQ(found->GetTransform()->Parent(), hidden->GetTransform()) << c.name;
        else
            EXPECT_EQ(found, c.expected) << c.name;
    }
    EXPECT_EQ(KTOstrelHelper::FindChildComponentRecursively<Ostrel::Transform>(*root, "Deep"),
              deep->GetTransform());
}

TEST_F(KTOstrelHelperChildTest, RequiredChildrenAndComponentsNameWhatIsMissing)
{
    EXPECT_EQ(KTOstrelHelper::FindChild(*root, "A/Deep/Target"), deepTarget);
    // FindChild follows a path from the given object and does not search deeper, so a grandchild's
    // bare name finds nothing.
    EXPECT_EQ(KTOstrelHelper::FindChild(*root, "Deep"), nullptr);
    EXPECT_EQ(&KTOstrelHelper::RequireChild(*root, "A/Deep"), deep);
    // Caught by hand because the wording matters: it names the full path asked for and the object
    // the search began at.
    try
    {
        KTOstrelHelper::RequireChild(*root, "A/Nothing");
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Child with name A/Nothing not found in Root (Ostrel.SceneObject)");
    }
    EXPECT_EQ(&KTOstrelHelper::RequireChildComponent<Ostrel::Transform>(*root, "A"), a->GetTransform());
    try
    {
        // A exists but has no MeshFilter. This message names the component type as well, so it can
        // be told from a missing child.
        KTOstrelHelper::RequireChildComponent<Ostrel::MeshFilter>(*root, "A");
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(
            e.what(),
            "Component with child name A and type MeshFilter not found in Root (Ostrel.SceneObject)");
    }
}

TEST_F(KTOstrelHelperChildTest, LayersChangeUnlessTheirBitIsExcepted)
{
    a->SetLayer(5);
    deep->SetLayer(3);
    // The last argument is a mask of layers to leave alone, tested against the layer an object has
    // now: 1 << 5 protects A. Deep lies below A but is on layer 3, so it still changes to 9; a
    // protected parent does not shield its children. The root itself is included.
    KTOstrelHelper::SetComponentsLayer<Ostrel::Transform>(*root, 9, 1 << 5);
    EXPECT_EQ(a->Layer(), 5);
    EXPECT_EQ(deep->Layer(), 9);
    EXPECT_EQ(root->Layer(), 9);
}

} // namespace
