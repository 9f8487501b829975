// Machines from data: the XML reader's fields and refusals, the template
// setting (read from a file beside the bundle description) with clips of
// the template's bundle loaded through the resource manager, the Lua
// operations on that animator, and model clones with override controllers
// of their own.
#include "AnimFixture.h"

#include "anim/AnimTemplateComponents.h"
#include "anim/AnimatorOverriderHelper.h"
#include "anim/LitAnimatorXml.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/Assets.h"
#include "resources/AFileWrapper.h"
#include "resources/BundleFileWriter.h"
#include "resources/ResourceManager.h"
#include "tests/support/PackTree.h"
#include "util/TaskQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace AnimTesting;

// States are addressed by position: 0 is Idle, 1 is Jump and 2 is Move, so reordering them changes
// where the transitions lead. The text mixes spellings on purpose: parameter types as a name and
// as a number, flags as "true" and as "1", and a null entry among the conditions. The script test
// also depends on these names and values.
constexpr const char* kMachine =
    R"(<LitAnimator sourceAnimatorPath="hero.controller" sourceAvatorPath="hero.avatar">
  <parameters>
    <LitAnimatorParameter type="Trigger" name="Jump"/>
    <LitAnimatorParameter type="4" name="Run" defaultBool="true"/>
    <LitAnimatorParameter type="Float" name="Speed" defaultFloat="0.5"/>
  </parameters>
  <layers>
    <LitAnimatorLayer name="Base Layer">
      <stateMachine defaultState="0">
        <states>
          <LitAnimatorState name="Idle" clip="idle">
            <transitions>
              <LitAnimatorStateTransition destinationStateID="1" hasFixedDuration="true" duration="0.25"
                                          interruptionSource="DestinationThenSource" offset="0.1">
                <conditions>
                  <LitAnimatorCondition mode="If" parameter="Jump"/>
                  <null/>
                </conditions>
              </LitAnimatorStateTransition>
            </transitions>
          </LitAnimatorState>
          <LitAnimatorState name="Jump" clip="jump">
            <transitions>
              <LitAnimatorStateTransition destinationStateID="0" hasExitTime="true" exitTime="0.9"/>
            </transitions>
          </LitAnimatorState>
          <LitAnimatorState name="Move">
            <m_tree>
              <LitBlendTreeSerialization parentTreeIDs="-1" treeLocalIDs="0" clipParentID="0,0"
                                         clipLocalIDs="0,1" parametersNames="Speed">
                <childTrees><ChildTree type="Simple1D" blendParameter="Speed" thresholds="0,1"/></childTrees>
                <childClips><ChildClip clip="idle"/><ChildClip clip="jump"/></childClips>
              </LitBlendTreeSerialization>
            </m_tree>
          </LitAnimatorState>
        </states>
        <anyStateTransitions>
          <LitAnimatorStateTransition destinationStateID="2" canTransitionToSelf="1">
            <conditions><LitAnimatorCondition mode="Greater" threshold="0.75" parameter="Speed"/></conditions>
          </LitAnimatorStateTransition>
        </anyStateTransitions>
      </stateMachine>
    </LitAnimatorLayer>
    <LitAnimatorLayer name="Empty"/>
  </layers>
</LitAnimator>)";

// Runs the XML reader against two clips held in memory, so no bundle or resource manager takes
// part. RefusalTable derives from it to use the same resolver.
class LitAnimatorDataTest : public AnimFixture
{
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        m_idle = Clip("idle", 1.0f);
        // The length and wrap mode differ from those of idle, so the two clips cannot be mistaken
        // for one another.
        m_jump = Clip("jump", 0.5f, Ostrel::WrapMode::Once);
    }
    // The reader knows clips by name and asks this function for the objects. A name other than
    // idle or jump gives null, which the reader turns into its "missing clip" refusal. The lambda
    // captures this, so it must not outlive the fixture.
    LitAnimatorXml::ClipResolver Resolver()
    {
        return [this](const std::string& name) -> Ostrel::AnimationClip* {
            return name == "idle" ? m_idle : name == "jump" ? m_jump : nullptr;
        };
    }
    Ostrel::AnimationClip* m_idle = nullptr;
    Ostrel::AnimationClip* m_jump = nullptr;
};

TEST_F(LitAnimatorDataTest, ReadsEveryFieldOfTheMachines)
{
    // Read returns the finished data by value, with clips and state references already resolved.
    // Failures arrive as exceptions, so there is no result to check first.
    const LitAnimatorData data = LitAnimatorXml::Read(kMachine, Resolver());
    EXPECT_EQ(data.sourceAnimatorPath, "hero.controller");
    EXPECT_EQ(data.sourceAvatorPath, "hero.avatar");
    // The size checks are ASSERTs because the lines after them index into the lists, and a short
    // list would be read out of bounds.
    ASSERT_EQ(data.parameters.size(), 3u);
    // This parameter was written as type="4", so numbers are accepted beside names and 4 stands
    // for Bool.
    EXPECT_EQ(data.parameters[1]->type, LitAnimatorParameterType::Bool);
    EXPECT_TRUE(data.parameters[1]->defaultBool);
    EXPECT_EQ(data.parameters[2]->defaultFloat, 0.5f);
    ASSERT_EQ(data.layers.size(), 2u);
    EXPECT_EQ(data.layers[1]->name, "Empty");
    // The layer "Empty" has no stateMachine element, yet it still gets a machine object without
    // states. Callers can therefore follow the pointer for such a layer.
    EXPECT_TRUE(data.layers[1]->stateMachine->states.empty());
    const LitAnimatorMachine& m = *data.layers[0]->stateMachine;
    ASSERT_EQ(m.states.size(), 3u);
    // The attribute holds an index, but the data holds the state itself: defaultState="0" becomes
    // the same object as states[0].
    EXPECT_EQ(m.defaultState, m.states[0]);
    EXPECT_EQ(m.states[0]->clip.Get(), m_idle);
    const LitAnimatorStateTransition& t = *m.states[0]->transitions[0];
    EXPECT_EQ(t.destinationStateID, 1);
    EXPECT_EQ(t.duration, 0.25f);
    EXPECT_EQ(t.offset, 0.1f);
    EXPECT_EQ(t.interruptionSource, LitAnimatorTransitionInterruptionSource::DestinationThenSource);
    ASSERT_EQ(t.conditions.size(), 2u);
    // A null element keeps its place in the list rather than being dropped, so the count stays 2
    // and code walking the conditions has to expect a null entry.
    EXPECT_EQ(t.conditions[1], nullptr);
    EXPECT_TRUE(m.states[1]->transitions[0]->hasExitTime);
    EXPECT_EQ(m.states[1]->transitions[0]->exitTime, 0.9f);
    // Move has no clip attribute. Its m_tree child is what makes it a blend tree, and this must
    // hold before blendTree() is followed below.
    ASSERT_TRUE(m.states[2]->isBlendTree());
    // Comma-separated attributes become lists, so "0,1" reads as the two integers 0 and 1, and as
    // two floats for the thresholds.
    EXPECT_EQ(m.states[2]->blendTree()->clipLocalIDs, (std::vector<int>{0, 1}));
    EXPECT_EQ(m.states[2]->blendTree()->childTrees[0]->thresholds, (std::vector<float>{0, 1}));
    // This flag was written as "1", while hasExitTime above was written as "true"; both spellings
    // give true.
    EXPECT_TRUE(m.anyStateTransitions[0]->canTransitionToSelf);
    EXPECT_EQ(m.anyStateTransitions[0]->conditions[0]->mode, LitAnimatorConditionMode::Greater);
}

// One XML text that the reader must refuse. The field what becomes the test's name, so it has to
// be unique in the table and made of letters and digits. The field message is a part of the
// expected text, not the whole of it.
struct RefusalCase
{
    const char* what;
    const char* xml;
    const char* message;
};

class RefusalTable : public LitAnimatorDataTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// A refusal must be a std::invalid_argument. Another exception type passes this handler and fails
// the test, and a Read that returns reaches FAIL.
TEST_P(RefusalTable, RefusesWithTheReason)
{
    try
    {
        LitAnimatorXml::Read(GetParam().xml, Resolver());
        FAIL() << "read";
    }
    catch (const std::invalid_argument& e)
    {
        // The search allows the reader to put context around the reason, and the full text is
        // printed when the reason is absent.
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Some rows mark a boundary. Type "2" is refused although "4" is read as Bool, so a number must
// name a known type. "1x" shows that a leading digit is not enough for a number. In DefaultOutside
// the single null state makes 0 the last index, so 1 lies just past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTable,
    ::testing::Values(
        RefusalCase{"NotXml", "<LitAnimator", "XML does not read"},
        RefusalCase{"OtherRoot", "<Animator/>", "the root element is Animator"},
        RefusalCase{
            "UnknownMode",
            "<LitAnimator><layers><LitAnimatorLayer><stateMachine><states><LitAnimatorState><transitions>"
            "<LitAnimatorStateTransition><conditions><LitAnimatorCondition mode=\"Sometimes\"/>"
            "</conditions></LitAnimatorStateTransition></transitions></LitAnimatorState></states>"
            "</stateMachine></LitAnimatorLayer></layers></LitAnimator>",
            "unknown value of mode: Sometimes"},
        RefusalCase{"UnknownType",
                    "<LitAnimator><parameters><LitAnimatorParameter type=\"2\"/></parameters></LitAnimator>",
                    "unknown value of type: 2"},
        RefusalCase{
            "MissingClip",
            "<LitAnimator><layers><LitAnimatorLayer><stateMachine><states><LitAnimatorState clip=\"fly\"/>"
            "</states></stateMachine></LitAnimatorLayer></layers></LitAnimator>",
            "missing clip fly"},
        RefusalCase{
            "BadNumber",
            "<LitAnimator><parameters><LitAnimatorParameter defaultFloat=\"1x\"/></parameters></LitAnimator>",
            "not a number for defaultFloat"},
        RefusalCase{"UnknownAttribute", "<LitAnimator speed=\"2\"/>",
                    "unknown attribute speed of LitAnimator"},
        RefusalCase{"UnknownElement", "<LitAnimator><states/></LitAnimator>",
                    "unknown element states in LitAnimator"},
        RefusalCase{
            "DefaultOutside",
            "<LitAnimator><layers><LitAnimatorLayer><stateMachine defaultState=\"1\"><states><null/></states>"
            "</stateMachine></LitAnimatorLayer></layers></LitAnimator>",
            "default state 1 is not a state"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

// The hero bundle of these tests: two clips, the template with a clip
// player and an animator whose machine is read from hero_machine.xml.
class LitAnimatorTemplateTest : public EngineTesting::EngineFixture
{
protected:
    // The component types are registered before a test loads a bundle, because the description in
    // LoadHero names Animation and LitAnimator as text.
    void SetUp() override
    {
        EngineFixture::SetUp();
        TaskQueue::Instance().CheckInit();
        RegisterAnimTemplateComponents();
    }
    // Takes things down in reverse order of use: the Lua state, then the loaded resources, then
    // the packages and layers they were read from, and the engine last.
    void TearDown() override
    {
        // Just one of the tests creates a Lua state, so the pointer is often null here. The
        // functions are cleared while the state they belong to still exists, which is why reset
        // comes after.
        if (wLua::L != nullptr)
            wLua::L->ClearHLFuncs();
        wLua::L.reset();
        ResourceManager::UnloadAllResources();
        AFileWrapper::exp_af_CloseAllFilePackages();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
        EngineFixture::TearDown();
    }
    // Carries a machine along the whole path: XML file, bundle description, bundle bytes, package,
    // loaded template, instance. It returns the instance's animator, or null when a step yields
    // nothing, so callers assert on the result before using it.
    LitAnimator* LoadHero(const std::string& machine)
    {
        // The file has to exist before FromDescription runs, since "machine<hero_machine.xml" in
        // the description takes its value from that file in the desc folder.
        m_tree.Write("desc/hero_machine.xml", machine);
        const std::vector<std::uint8_t> bytes = BundleFileWriter::FromDescription(
            "name hero\nprefab hero\n"
            "node . Animation{clips=idle,jump} LitAnimator{machine<hero_machine.xml}\n"
            "clip idle 1 loop\nclip jump 0.5 once\n",
            m_tree.Path("desc"));
        // The string is built from a pair of iterators, not from a C string, so zero bytes within
        // the bundle do not cut it short.
        m_tree.Pack("arts.png", {{"arts/hero.rzbext", std::string(bytes.begin(), bytes.end())}});
        EXPECT_TRUE(AFileWrapper::af_InitPackageLayer(0, m_tree.Root().string(), true));
        EXPECT_TRUE(AFileWrapper::af_OpenFilePackage(0, "arts.png", "arts"));
        bool finished = false;
        // The cast gives null both when nothing was loaded and when the resource is of another
        // type. The test goes by this pointer and leaves the finished flag unread.
        auto* hero = dynamic_cast<Ostrel::ObjectTemplate*>(
            ResourceManager::LoadResource("arts/hero.rzbext", finished));
        if (hero == nullptr)
            return nullptr;
        Ostrel::SceneObject* obj = Ostrel::Instantiate(hero);
        LitAnimator* animator = obj != nullptr ? obj->GetComponent<LitAnimator>() : nullptr;
        if (animator == nullptr)
        {
            // A missing animator alone would not say why, so the messages the engine logged on the
            // way are reported as failures of the test.
            for (const auto& m : m_logs)
                ADD_FAILURE() << m.condition;
        }
        return animator;
    }
    // Looks for the text inside messages of any severity, so it does not tell an error from a
    // plain log line.
    bool Logged(const std::string& text) const
    {
        for (const auto& m : m_logs)
        {
            if (m.condition.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // As a member it outlives TearDown, so the packages are closed while this object still exists.
    PackTree m_tree;
};

TEST_F(LitAnimatorTemplateTest, TheTemplateCarriesTheMachineAndItsClipsWithWrapModes)
{
    LitAnimator* animator = LoadHero(kMachine);
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->layers.size(), 2u);
    Ostrel::Animation* player = animator->animation();
    ASSERT_NE(player, nullptr);
    // The wrap modes come from the words loop and once in the bundle description, so this checks
    // that they survive writing and loading.
    EXPECT_EQ(player->GetState("idle")->GetWrapMode(), Ostrel::WrapMode::Loop);
    EXPECT_EQ(player->GetState("jump")->GetWrapMode(), Ostrel::WrapMode::Once);
    // LoadHero runs no frame, so the default state was entered and its clip started during
    // instantiation.
    EXPECT_EQ(animator->layers[0]->stateMachine->CurrentState()->name, "Idle");
    EXPECT_TRUE(player->IsPlaying("idle"));
}

// A machine that the reader refuses does not stop the template from loading. The animator is
// created without layers, and the reader's reason is logged behind the template's name.
TEST_F(LitAnimatorTemplateTest, BadMachinesLeaveAnEmptyAnimatorAndNameTheTemplate)
{
    LitAnimator* animator = LoadHero("<LitAnimator><parameters><LitAnimatorParameter type=\"Vector\"/>"
                                     "</parameters></LitAnimator>");
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->layers.empty());
    EXPECT_TRUE(Logged("template hero: animator machine: unknown value of type: Vector"));
    // Nothing is asserted afterwards: the frame is run to show that an animator without layers can
    // be updated.
    RunFrames(1);
}

TEST_F(LitAnimatorTemplateTest, ScriptsDriveTheHerosAnimator)
{
    LitAnimator* animator = LoadHero(kMachine);
    ASSERT_NE(animator, nullptr);
    wLua::L = std::make_unique<LuaState>();
    lua_State* L = wLua::Current();
    LuaStatic::MakeObjectReferenceTable(L);
    wLua::L->RegisterHLFuncs();
    // AddValue leaves the object on top of the Lua stack and lua_setglobal pops it into the name,
    // so the two calls belong together.
    LuaStatic::AddValue(L, animator->GetSceneObject());
    LuaDLL::lua_setglobal(L, "hero");
    // The handler is removed after the first trigger, so later moves leave no trace in seen. It
    // adds "?" if the animator it receives is not equal to a, which checks that both are the same
    // value to Lua. The calls expected to fail go through pcall, so their messages land in globals
    // and the script runs on to its end.
    ASSERT_TRUE(wLua::L->DoString(R"(
        local a = hero:GetComponent("LitAnimator")
        seen = {}
        local function onEnter(animator, state)
            seen[#seen + 1] = state.name .. (animator == a and "" or "?")
        end
        a:AddEnterHandler(onEnter)
        a:SetTrigger("Jump")
        a:RemoveEnterHandler(onEnter)
        a:SetTrigger_2(0)
        a:SetFloat("Speed", 1)
        a.speed = 0.5
        speedRead = a.speed
        a:Play("Idle", 0, 0.25)
        hasJump = a:HasState(0, 0) == false
        local ok, err = pcall(a.Play, a, "Idle", 5, 0)
        playError = not ok and tostring(err) or ""
        local okNil, errNil = pcall(a.AddEnterHandler, a, nil)
        nilError = not okNil and tostring(errNil) or ""
        local idle = a:GetStatebyName("Idle")
        local okState, errState = pcall(idle.Update, idle, nil)
        stateError = not okState and tostring(errState) or ""
        idle:Update(a.animation)
        stateRead = idle.name .. " " .. tostring(idle:IsCrossed(0.5)) .. " " .. tostring(idle.length)
        result = table.concat(seen, ",")
    )",
                                  true));
    // Reads a global as text, with a nil giving an empty string. The text is copied before
    // lua_settop(L, -2) pops the value, so the stack is left at the height it had.
    const auto global = [L](const char* name)
    {
        LuaDLL::lua_getglobal(L, name);
        const KTString value = LuaDLL::lua_tostring(L, -1);
        std::string text = value != nullptr ? *value : "";
        LuaDLL::lua_settop(L, -2);
        return text;
    };
    // One entry without "?" means the handler ran once, for Jump, with the expected animator, and
    // not again after its removal.
    EXPECT_EQ(global("result"), "Jump");
    EXPECT_EQ(global("speedRead"), "0.5");
    EXPECT_NE(global("playError").find("layer 5 out of range"), std::string::npos) << global("playError");
    EXPECT_NE(global("nilError").find("function expected"), std::string::npos) << global("nilError");
    EXPECT_NE(global("stateError").find("Ostrel.Animation expected"), std::string::npos)
        << global("stateError");
    // Play put Idle at 0.25 of its clip, so the point 0.5 has not been crossed. The length of one
    // second reaches Lua as a float and prints as 1.0, not 1.
    EXPECT_EQ(global("stateRead"), "Idle false 1.0");
    const LitAnimatorMachine& m = *animator->layers[0]->stateMachine;
    EXPECT_EQ(m.CurrentState()->name, "Idle") << "Play scrubbed back to Idle";
    EXPECT_FLOAT_EQ(animator->animation()->GetState("idle")->NormalizedTime(), 0.25f);
    // The script set the speed while other states existed in the machine, and the clip of Jump
    // took it although Idle is the current state at the end.
    EXPECT_EQ(animator->animation()->GetState("jump")->Speed(), 0.5f);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CloneModelTest : public AnimFixture
{
};

// The clone must get an override controller of its own. If it shared the model's, changing a clip
// on one character would change it on the other.
TEST_F(CloneModelTest, AClonesOverridesLeaveTheOriginalsAlone)
{
    Ostrel::AnimationClip* walk = Clip("walk", 1.0f);
    Ostrel::AnimationClip* run = Clip("run", 1.0f);
    Ostrel::AnimationClip* swim = Clip("swim", 1.0f);
    Ostrel::AnimatorStateDefinition state;
    state.name = "Walk";
    state.clip = walk;
    Ostrel::AnimatorLayerDefinition layer;
    layer.name = "Base Layer";
    // The braces copy the state into the layer, so its name and clip have to be filled in before
    // this line.
    layer.states = {state};
    auto* base = Ostrel::AnimatorController::Create("base", {}, {layer});
    auto* shared = Ostrel::AnimatorOverrideController::Create(base);
    // The override is set before cloning, so the clone has something to carry over: walk is
    // replaced by run.
    shared->Set("walk", run);
    Ostrel::SceneObject* model = Ostrel::SceneObject::Create("Model");
    model->AddComponent<Ostrel::Animator>()->SetRuntimeAnimatorController(shared);

    Ostrel::SceneObject* clone = AnimatorOverriderHelper::CloneModel(model);
    ASSERT_NE(clone, nullptr);
    // The cast gives null if the clone came back with a controller of another kind, which the next
    // assertion catches.
    auto* own = dynamic_cast<Ostrel::AnimatorOverrideController*>(
        clone->GetComponent<Ostrel::Animator>()->GetRuntimeAnimatorController());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    // Both override controllers rest on the same base controller; what is separate is the table of
    // replacements, which starts with the model's entries.
    EXPECT_EQ(own->BaseController(), base);
    EXPECT_EQ(own->Get("walk"), run);
    // Swim goes into the clone's table. Reading run from the shared one afterwards proves that the
    // tables are separate and not two views of one.
    own->Set("walk", swim);
    EXPECT_EQ(shared->Get("walk"), run);
    EXPECT_EQ(model->GetComponent<Ostrel::Animator>()->GetRuntimeAnimatorController(), shared);
    // Null in gives null out, and an object without an Animator is still cloned, so callers need
    // not test for either case first.
    EXPECT_EQ(AnimatorOverriderHelper::CloneModel(nullptr), nullptr);
    Ostrel::SceneObject* plain = Ostrel::SceneObject::Create("Plain");
    EXPECT_NE(AnimatorOverriderHelper::CloneModel(plain), nullptr);
}

} // namespace
