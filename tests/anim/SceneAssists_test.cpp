// The scene assists: hang points and attaching at them, nested templates
// generated at creation and on demand (a template nesting itself refused
// where it repeats), the layer table check and the tools' marks.
#include "AssistFixture.h"
#include "anim/AnimTemplateComponents.h"
#include "anim/HangPointList.h"
#include "anim/HelpPath.h"
#include "anim/LayerHelper.h"
#include "anim/NestedPrefab.h"
#include "anim/OstrelEditorOnlyAttribute.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"
#include "resources/BundleFileWriter.h"
#include "resources/KTAssetBundleHeader.h"
#include "util/ArgumentErrors.h"
#include "util/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using OstrelAssist::HangPointInfo;
using OstrelAssist::HangPointList;
using OstrelAssist::LayerHelper;
using OstrelAssist::NestedPrefab;

namespace
{

// The attribute is a bare mark on the tools' code. A data member or a virtual function added to it
// would make it non-empty and stop the build here.
static_assert(std::is_empty_v<OstrelEditorOnlyAttribute>);

// Fixture for the scene assists. A test turns a text description into a real asset bundle with
// Load, instantiates a template from it, and then checks the result through the child names, the
// logged errors and the components themselves. The bundle is kept for the length of one test.
class SceneAssistsTest : public AnimTesting::AssistFixture
{
protected:
    // The base fixture is set up first. The component names used in the descriptions, such as
    // NestedPrefab, are then registered before a test loads or instantiates a template.
    void SetUp() override
    {
        AssistFixture::SetUp();
        RegisterAnimTemplateComponents();
    }

    // The templates of a bundle description, by name.
    Ostrel::ObjectTemplate* Load(const std::string& description, const std::string& name)
    {
        // The bundle is built on the first call only. Later calls in the same test ignore
        // description and search that first bundle, so a test has to keep to one description.
        if (m_bundle.Get() == nullptr)
        {
            auto bytes =
                std::make_shared<const MemoryStream::Buffer>(BundleFileWriter::FromDescription(description));
            MemoryStream stream(bytes, 0, static_cast<std::int64_t>(bytes->size()));
            KTAssetBundleHeader header;
            // Reading the header moves the stream past it. The position reached then marks where
            // the engine's own bundle data begins.
            header.Load(stream);
            m_bundle = Ostrel::AssetBundle::LoadFromMemory(
                std::span(*bytes).subspan(static_cast<std::size_t>(stream.Position())));
        }
        for (Ostrel::Object* asset : m_bundle.Get()->LoadAllAssets())
        {
            // The first asset of this name decides. If it is not an object template the cast gives
            // null, just as a name that is not found does.
            if (asset->Name() == name)
                return dynamic_cast<Ostrel::ObjectTemplate*>(asset);
        }
        return nullptr;
    }

    // The texts of the error entries alone. Tests use the count as well as the wording, so a
    // warning does not disturb them.
    std::vector<std::string> Errors() const { return Messages(Ostrel::LogType::Error); }

    // The names of the children of t, in order.
    static std::vector<std::string> Children(const Ostrel::Transform* t)
    {
        // Returning the whole list lets one comparison check the number, the order and the names
        // of the children.
        std::vector<std::string> names;
        for (int i = 0; i < t->ChildCount(); ++i)
            names.push_back(t->GetChild(i)->GetSceneObject()->Name());
        return names;
    }

    Ostrel::Handle<Ostrel::AssetBundle> m_bundle;
};

// Compares by component with a small tolerance, because the values pass through float transform
// and rotation arithmetic and need not come back bit for bit.
void ExpectVector(const Ostrel::Vector3& actual, const Ostrel::Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// ---- Hang points ----

TEST_F(SceneAssistsTest, TheLaterOfTwoHangPointsOfOneNameWinsAndAttachPlacesLocally)
{
    Ostrel::SceneObject* model = Ostrel::SceneObject::Create("Model");
    Ostrel::SceneObject* hand = Ostrel::SceneObject::Create("Hand");
    Ostrel::SceneObject* back = Ostrel::SceneObject::Create("Back");
    hand->GetTransform()->SetParent(model->GetTransform(), false);
    back->GetTransform()->SetParent(model->GetTransform(), false);
    // Only Back is raised, so the world position of an attached object tells which of the two
    // points was used.
    back->GetTransform()->SetLocalPosition({0.0f, 5.0f, 0.0f});
    auto* list = model->AddComponent<HangPointList>();
    auto point = [](const std::string& name, Ostrel::SceneObject* obj, Ostrel::Vector3 offset,
                    Ostrel::Vector3 rotation)
    {
        auto info = std::make_shared<HangPointInfo>();
        info->name = name;
        info->hangObj = obj;
        info->offset = offset;
        info->rotation = rotation;
        return info;
    };
    // Two entries share the name "weapon", with a null entry and an entry with an empty name
    // between them. The search has to pass over the null and still reach the last "weapon", the
    // one on Back.
    list->m_hangPoints = {point("weapon", hand, {1.0f, 0.0f, 0.0f}, {}), nullptr, point("", hand, {}, {}),
                          point("weapon", back, {0.0f, 0.5f, 0.0f}, {0.0f, 90.0f, 0.0f})};

    ASSERT_NE(list->FindHangPoint("weapon"), nullptr);
    EXPECT_EQ(list->FindHangPoint("weapon")->hangObj.Get(), back);
    // An entry with an empty name does exist in the list, yet looking up the empty name finds
    // nothing.
    EXPECT_EQ(list->FindHangPoint(""), nullptr);

    Ostrel::SceneObject* sword = Ostrel::SceneObject::Create("Sword");
    // The sword starts away from both points. If attaching kept its world position, the local
    // values checked below would not match.
    sword->GetTransform()->SetPosition({10.0f, 10.0f, 10.0f});
    list->AttachSubObj(sword, "weapon");
    EXPECT_EQ(sword->GetTransform()->Parent(), back->GetTransform());
    // The offset and rotation of the point become the local pose under Back, replacing whatever
    // the sword had before.
    ExpectVector(sword->GetTransform()->LocalPosition(), {0.0f, 0.5f, 0.0f});
    ExpectVector(sword->GetTransform()->LocalEulerAngles(), {0.0f, 90.0f, 0.0f});
    // Back stands at height 5 and the point adds 0.5, which gives 5.5. The old 10s are gone from
    // all three axes.
    ExpectVector(sword->GetTransform()->Position(), {0.0f, 5.5f, 0.0f});

    // A missing name warns and moves nothing.
    list->AttachSubObj(sword, "shield");
    EXPECT_EQ(sword->GetTransform()->Parent(), back->GetTransform());
    // This counts the warnings of the whole test, so it also shows that the null entry, the empty
    // name and the successful attach gave none.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "not hang point with name: shield, on: Model");
    // A null object is refused with an exception even though the hang point exists, unlike a
    // missing name, which only warns.
    EXPECT_THROW(list->AttachSubObj(nullptr, "weapon"), ArgumentNullException);
}

TEST_F(SceneAssistsTest, ATemplateNamesItsHangPointsByNode)
{
    // Points are separated by "|", and the parts of a point by ":", in the order name, node path,
    // offset, rotation. For example "hand:Body:0.5,0,0:0,0,45" is the point "hand" on node Body,
    // offset 0.5 along x and turned 45 degrees about z.
    Ostrel::ObjectTemplate* hero =
        Load("name hero\nprefab Hero\nnode . HangPointList{points=head:Body/Head:0,1,0:0,0,0|"
             "hand:Body:0.5,0,0:0,0,45}\nnode Body\nnode Body/Head\n",
             "Hero");
    ASSERT_NE(hero, nullptr);
    Ostrel::SceneObject* made = Ostrel::Instantiate(hero);
    ASSERT_NE(made, nullptr);
    auto* list = made->GetComponent<HangPointList>();
    ASSERT_NE(list, nullptr);
    const auto head = list->FindHangPoint("head");
    ASSERT_NE(head, nullptr);
    // The path Body/Head was resolved inside the new instance, and the object found carries the
    // last part of the path as its name.
    EXPECT_EQ(head->hangObj.Get()->Name(), "Head");
    ExpectVector(head->offset, {0.0f, 1.0f, 0.0f});
    const auto hand = list->FindHangPoint("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->hangObj.Get()->Name(), "Body");
    ExpectVector(hand->rotation, {0.0f, 0.0f, 45.0f});
}

TEST_F(SceneAssistsTest, ScriptsFindHangPointsAndAttachButNotNil)
{
    // The Lua state has to be open before values are pushed through wLua::Current().
    OpenLua();
    Ostrel::SceneObject* model = Ostrel::SceneObject::Create("Model");
    Ostrel::SceneObject* hand = Ostrel::SceneObject::Create("Hand");
    auto* list = model->AddComponent<HangPointList>();
    auto info = std::make_shared<HangPointInfo>();
    info->name = "weapon";
    info->hangObj = hand;
    info->offset = {0.0f, 2.0f, 0.0f};
    list->m_hangPoints.push_back(info);
    // AddValue leaves the object on top of the Lua stack and lua_setglobal pops it into the named
    // global, so the two calls go in pairs.
    LuaStatic::AddValue(wLua::Current(), list);
    LuaDLL::lua_setglobal(wLua::Current(), "list");
    LuaStatic::AddValue(wLua::Current(), Ostrel::SceneObject::Create("Sword"));
    LuaDLL::lua_setglobal(wLua::Current(), "sword");
    // This component has no template set. It gives the script an object through which to reach
    // RecursiveGenerate.
    LuaStatic::AddValue(wLua::Current(), model->AddComponent<NestedPrefab>());
    LuaDLL::lua_setglobal(wLua::Current(), "nested");
    // The results are left in globals for the checks below. The two calls with nil run under
    // pcall, so their errors become strings and the script carries on.
    ASSERT_TRUE(wLua::L->DoString(R"(
        local point = list:FindHangPoint("weapon")
        found = point.name .. " " .. point.hangObj.name
        missing = tostring(list:FindHangPoint("shield"))
        list:AttachSubObj(sword, "weapon")
        local ok, err = pcall(list.AttachSubObj, list, nil, "weapon")
        refused = tostring(err)
        ok, err = pcall(nested.RecursiveGenerate, nil)
        refusedNest = tostring(err)
    )",
                                  false))
        << (Errors().empty() ? "" : Errors().back());
    EXPECT_EQ(Global("found"), "weapon Hand");
    EXPECT_EQ(Global("missing"), "nil");
    // Found at 0 means the message starts with this text. The function is called with a dot and
    // the list passed by hand, so the list is argument 1 and nil is argument 2.
    EXPECT_EQ(Global("refused").find("bad argument #2"), 0u) << Global("refused");
    EXPECT_NE(Global("refused").find("Ostrel.SceneObject expected, got nil"), std::string::npos)
        << Global("refused");
    // RecursiveGenerate is static and takes no self, so here nil is argument 1.
    EXPECT_EQ(Global("refusedNest").find("bad argument #1"), 0u) << Global("refusedNest");
    // One child means that the good call attached the sword and the refused one added nothing.
    ASSERT_EQ(hand->GetTransform()->ChildCount(), 1);
    EXPECT_EQ(hand->GetTransform()->GetChild(0)->GetSceneObject()->Name(), "Sword");
}

// ---- Nested templates ----

constexpr const char* kNested = "name nest\n"
                                "prefab Holder\nnode . NestedPrefab{prefab=Fx/Leaf}\n"
                                "prefab Fx/Leaf\nnode . HelpPath{path=docs/leaf}\n"
                                "prefab Shelf\nnode Box inactive NestedPrefab{prefab=Crate}\n"
                                "prefab Crate\nnode Lid inactive NestedPrefab{prefab=Fx/Leaf}\n"
                                "prefab Loop\nnode . NestedPrefab{prefab=Loop}\n"
                                "prefab Ping\nnode . NestedPrefab{prefab=Pong}\n"
                                "prefab Pong\nnode Deep NestedPrefab{prefab=Ping}\n"
                                "prefab LazyLoop\nnode Box inactive NestedPrefab{prefab=LazyLoop}\n"
                                "prefab Outer\nnode Box inactive NestedPrefab{prefab=Inner}\n"
                                "prefab Inner\nnode Box inactive NestedPrefab{prefab=Outer}\n";

TEST_F(SceneAssistsTest, CreationGeneratesOnceWhilePlayingAndLetsTheTemplateGo)
{
    // The nest sits on the active root node, so its content is already there when Instantiate
    // returns.
    Ostrel::SceneObject* holder = Ostrel::Instantiate(Load(kNested, "Holder"));
    ASSERT_NE(holder, nullptr);
    auto* nested = holder->GetComponent<NestedPrefab>();
    // The template is listed as Fx/Leaf, but its clone is named by the last part of the path in
    // lower case.
    EXPECT_EQ(Children(holder->GetTransform()), std::vector<std::string>{"leaf"});
    ASSERT_NE(nested->PrefabInstance(), nullptr);
    EXPECT_NE(nested->PrefabInstance()->GetComponent<OstrelAssist::HelpPath>(), nullptr);
    EXPECT_EQ(nested->PrefabInstance()->GetComponent<OstrelAssist::HelpPath>()->path, "docs/leaf");
    // While playing, the nest drops its template once the instance is made, which is why the later
    // Generate has nothing to work from.
    EXPECT_EQ(nested->Prefab(), nullptr);

    // A live instance is not made again; after Clear there is no template
    // left to make one from.
    nested->Generate();
    EXPECT_EQ(holder->GetTransform()->ChildCount(), 1);
    nested->Clear();
    EXPECT_EQ(nested->PrefabInstance(), nullptr);
    // The child is gone as soon as Clear returns, without a frame in between.
    EXPECT_EQ(holder->GetTransform()->ChildCount(), 0);
    nested->Generate();
    EXPECT_EQ(holder->GetTransform()->ChildCount(), 0);
    // Generating with neither an instance nor a template is a quiet no-op, not an error.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SceneAssistsTest, WhileEditingTheTemplateStaysAndClearThenGenerateMakesANewOne)
{
    // This has to come before Instantiate, because the nest generates during creation and that is
    // when it keeps or drops its template.
    Ostrel::Application::SetPlaying(false);
    Ostrel::SceneObject* holder = Ostrel::Instantiate(Load(kNested, "Holder"));
    ASSERT_NE(holder, nullptr);
    auto* nested = holder->GetComponent<NestedPrefab>();
    Ostrel::SceneObject* first = nested->PrefabInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(nested->Prefab(), nullptr);
    nested->Generate();
    // With a live instance Generate changes nothing, so the pointer stays the same.
    EXPECT_EQ(nested->PrefabInstance(), first);
    nested->Clear();
    nested->Generate();
    // The new pointer is not compared with first, since a new object may be given the address of
    // an old one. The child list below shows that exactly one instance is there.
    ASSERT_NE(nested->PrefabInstance(), nullptr);
    EXPECT_EQ(Children(holder->GetTransform()), std::vector<std::string>{"leaf"});
    Ostrel::Application::SetPlaying(true);
}

TEST_F(SceneAssistsTest, RecursiveGenerateBuildsInactiveNestsToAnyDepth)
{
    Ostrel::SceneObject* shelf = Ostrel::Instantiate(Load(kNested, "Shelf"));
    ASSERT_NE(shelf, nullptr);
    Ostrel::Transform* box = shelf->GetTransform()->GetChild(0);
    // Box is inactive, so its nest did not generate at creation and waits for RecursiveGenerate.
    EXPECT_EQ(box->ChildCount(), 0);
    NestedPrefab::RecursiveGenerate(shelf);
    ASSERT_EQ(Children(box), std::vector<std::string>{"crate"});
    // The path is Box, then the crate clone, then its Lid. Lid is inactive too and came into being
    // only during the pass, so the pass must also search what it has just built.
    Ostrel::Transform* lid = box->GetChild(0)->GetChild(0);
    EXPECT_EQ(Children(lid), std::vector<std::string>{"leaf"});
    // Everything is built: a second pass adds nothing.
    NestedPrefab::RecursiveGenerate(shelf);
    EXPECT_EQ(box->ChildCount(), 1);
    EXPECT_EQ(lid->ChildCount(), 1);
    EXPECT_THROW(NestedPrefab::RecursiveGenerate(nullptr), ArgumentNullException);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SceneAssistsTest, ATemplateNestingItselfIsRefusedWhereItRepeats)
{
    // One self-nesting template and the point where building it must stop.
    struct Case
    {
        const char* root;
        // True where the nests sit on inactive nodes, which creation leaves alone, so
        // RecursiveGenerate has to drive them.
        bool recursive;
        // The path below the root's clone of the last object built, "" the
        // root itself.
        std::vector<std::string> built;
        // The template named in the error, as written in the description and not in the lower case
        // of the clones.
        const char* refused;
    };
    // In the Ping case the root makes "pong", whose active node Deep asks for Ping again and is
    // refused, so the path built is pong, Deep. Outer goes the same way through inactive boxes:
    // Box, inner, Box, and there Outer is refused.
    const Case cases[] = {
        {"Loop", false, {}, "Loop"},
        {"Ping", false, {"pong", "Deep"}, "Ping"},
        {"LazyLoop", true, {"Box"}, "LazyLoop"},
        {"Outer", true, {"Box", "inner", "Box"}, "Outer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.root);
        // The logs are emptied before the root is made, because the cases without recursion
        // already report their error inside Instantiate.
        m_logs.clear();
        Ostrel::SceneObject* root = Ostrel::Instantiate(Load(kNested, c.root));
        ASSERT_NE(root, nullptr);
        if (c.recursive)
            NestedPrefab::RecursiveGenerate(root);
        Ostrel::Transform* at = root->GetTransform();
        for (const std::string& name : c.built)
        {
            // Each level must hold exactly this one child. The assertion also guards GetChild(0)
            // on the next line.
            ASSERT_EQ(Children(at), std::vector<std::string>{name});
            at = at->GetChild(0);
        }
        EXPECT_EQ(at->ChildCount(), 0);
        // One error per case: the refusal ends that branch and is not reported again on the way
        // back up.
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(std::string("template ") + c.refused + " nests itself"), std::string::npos)
            << Errors()[0];
        Ostrel::Object::DestroyImmediate(root);
    }
}

// ---- The layer table ----

TEST_F(SceneAssistsTest, TheLayerCheckPassesTheDefaultTableAndNamesTheFirstMismatch)
{
    // A change to the default layer table and the message it must lead to.
    struct Case
    {
        const char* what;
        // Names written over the default table, by layer number. An empty name leaves that layer
        // undefined.
        std::vector<std::pair<int, std::string>> names;
        // Null means that the check must pass.
        const char* error;
    };
    // With Player moved from 9 to 20, the message gives 9 as the value the code expects and 20 as
    // the one in the settings. Clearing 31 alone reports Invisible as undefined, but naming 30
    // Invisible as well turns that into a wrong number. With 12 and 31 both cleared, only 12 is
    // reported, as the check stops at its first mismatch.
    const Case cases[] = {
        {"defaults", {}, nullptr},
        {"13 named",
         {{13, "UI_Forever"}},
         "Layer 'UI_Forever' exists in Ostrel project setting, but not checked"},
        {"31 unnamed", {{31, ""}}, "Layer 'Invisible'(31) is not defined in Ostrel project setting"},
        {"wrong number",
         {{9, ""}, {20, "Player"}},
         "Layer 'Player' has value 9, which is difference from Ostrel project setting value 20"},
        {"checked in order",
         {{12, ""}, {31, ""}},
         "Layer 'Decorate'(12) is not defined in Ostrel project setting"},
        {"another game layer",
         {{30, "Terrain"}},
         "Layer 'Terrain' exists in Ostrel project setting, but not checked"},
        {"31 by name only",
         {{31, ""}, {30, "Invisible"}},
         "Layer 'Invisible' has value 31, which is difference from Ostrel project setting value 30"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Brings back the default layer table, so the changes of one case do not reach the next.
        Ostrel::Engine::Instance().Reset();
        for (const auto& [layer, name] : c.names)
            Ostrel::LayerMask::SetLayerName(layer, name);
        if (c.error == nullptr)
        {
            EXPECT_NO_THROW(LayerHelper::Check());
            continue;
        }
        try
        {
            LayerHelper::Check();
            // Reached only when Check returned without throwing. It records the failure and lets
            // the remaining cases run.
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            // The whole text is compared, so the layer name, both numbers and the wording are all
            // fixed by the table above.
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

} // namespace
