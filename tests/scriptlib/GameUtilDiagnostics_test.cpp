// The memory and listing functions of "GameUtil" and the Lua faces of the
// diagnostics classes: the editor query and heap figure, the Java collection
// as a recorded call, the handle count and the two listings' texts, the
// listings without an assets folder, the font dump's argument checks, the
// debug helper's trees and collections, the object counter's fields, the
// native profiler's port check and the sampler before its first recording.
#include "host/LuaQProfiler.h"
#include "host/ObjectsCounter.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "platform/engine/Transform.h"
#include "platform/native/LuaQProfilerExports.h"
#include "platform/services/ServiceRecorder.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/GameUtilState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Builds a fresh Lua state over a reset engine, with the full class registration and "GameUtil" on
// it, and compares what Lua chunks return with the state seen from C++. Eval turns the results of
// an expression into text and Run executes statements, so tests set up globals with Run and then
// read them with Eval. L only points into wLua::L, which owns the state. The service recorder, the
// native profiler and the binding's tables live outside the fixture, so SetUp and TearDown empty
// them around each test.
class GameUtilDiagnostics : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Recorded calls outlive a test, and the Java collection test expects exactly one, so the
        // list must start empty.
        ServiceRecorder::Clear();
        NativeProfilerReset();
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        // Registration runs in a protected call because a Lua error raised outside of one ends in
        // Lua's panic handler, which aborts the whole process.
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             Lua_Register::Initialize(state);
                             GameLuaInterface::Register(state);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        // SO is the short name the chunks use for the scene object class. A fatal failure here
        // makes gtest skip the test body, while TearDown still runs.
        ASSERT_EQ(Run("SO = package.loaded['Ostrel.SceneObject']"), "ok");
    }
    void TearDown() override
    {
        // The profiler stops while the Lua state still exists, even when an assertion left a test
        // before its own Shutdown call. The state then goes before the binding's static tables,
        // which finalizers run by a closing state could still need.
        LuaQProfiler::Shutdown();
        NativeProfilerReset();
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        EngineFixture::TearDown();
    }

    // The results of a chunk's return as text joined by ",", or "error: "
    // and the message.
    std::string Eval(const std::string& chunk) { return EvalGameUtilExpression(L, chunk); }
    // Returns "ok" or "error: " with the message, which a failed chunk leaves on top of the stack.
    // Emptying the stack afterwards drops the message or any results, so the next call starts from
    // index 1 again.
    std::string Run(const std::string& chunk)
    {
        const int status = LuaDLL::luaL_dostring(L, chunk.c_str());
        std::string text = status == LUA_OK ? "ok" : "error: " + *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, 0);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_F(GameUtilDiagnostics, MemoryFunctionsAndTheJavaCollection)
{
    EXPECT_EQ(Eval("GameUtil.IsRunningInEditor()"), "false");
    // Zero where the allocator keeps no figures (under AddressSanitizer).
    EXPECT_EQ(Eval("GameUtil.GetRunelTotalMemory() >= 0"), "true");
    // math.type tells the two number kinds of Lua apart, so this holds for a zero figure too: it
    // must arrive as 0.0 and not as the integer 0.
    EXPECT_EQ(Eval("math.type(GameUtil.GetRunelTotalMemory())"), "float");
    EXPECT_EQ(Eval("GameUtil.GC()"), "");
    EXPECT_EQ(Eval("GameUtil.JavaGC()"), "");
    // A single entry also shows that the plain GC call two lines earlier never went to the Java
    // service.
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("AndroidJava");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "java.lang.System.gc");
    EXPECT_EQ(Eval("GameUtil.GetStringCacheSize()"), "0,0");
}

TEST_F(GameUtilDiagnostics, HandleCountAndListings)
{
    // Registering all the classes creates no object handles, so a new state counts from zero.
    EXPECT_EQ(Eval("GameUtil.GetObjMapCount()"), "0");
    EXPECT_EQ(GameLuaInterface::ObjMapTypesText(), "objcount: 0\n");
    Ostrel::SceneObject::Create("A");
    Ostrel::SceneObject::Create("B");
    // Two handles come from the Find calls and the third is A's transform. B has a transform as
    // well, but it is not counted because Lua never asked for it. The globals keep the three
    // handles from being collected before the count.
    ASSERT_EQ(Run("a = SO.Find('A') b = SO.Find('B') t = a:get_transform()"), "ok");
    EXPECT_EQ(Eval("GameUtil.GetObjMapCount()"), "3");
    EXPECT_EQ(Eval("math.type(GameUtil.GetObjMapCount())"), "integer");
    EXPECT_EQ(GameLuaInterface::ObjMapTypesText(),
              "objcount: 3\nType: SceneObject, count: 2\nType: Transform, count: 1\n");
    // The trace listing stays at zero although three objects are mapped, so it does not simply
    // repeat the map's count.
    EXPECT_EQ(GameLuaInterface::ObjTraceText(), "objcount: 0\n");
}

TEST_F(GameUtilDiagnostics, ListingsAndFontDumpsWithoutAnAssetsFolderFailAndFontsAreChecked)
{
    // rfind with position 0 can match only at the start of the text, so a result of 0 means that
    // the text begins with "error: ".
    EXPECT_EQ(Run("GameUtil.PrintObjMapTypesInfo()").rfind("error: ", 0), 0u);
    EXPECT_EQ(Run("GameUtil.PrintObjTraceInfo()").rfind("error: ", 0), 0u);
    Ostrel::Font* font = Ostrel::Font::CreateSynthetic("Checked", 10, true, 32);
    // The push leaves the font's handle on top of the stack, and lua_setglobal pops it into the
    // name the chunks use.
    LuaStatic::AddSceneObject2Lua(L, font);
    LuaDLL::lua_setglobal(L, "font");
    struct Case
    {
        const char* chunk;
        const char* error;
    };
    // Find gives nil for an unknown name, so the second row fails just as a plain nil does. The
    // last two rows show the order of the checks: a table as second argument is refused for its
    // type, and only a proper string gets as far as the missing folder.
    const Case cases[] = {
        {"GameUtil.SaveFontTexture(nil)", "Ostrel.Font expected, got LUA_TNIL"},
        {"GameUtil.SaveFontTexture(SO.Find('none'))", "Ostrel.Font expected, got LUA_TNIL"},
        {"GameUtil.SaveFontTexture(font, 'x')", "no assets folder"},
        {"GameUtil.SaveFontTexture(font, {})", "string"},
    };
    for (const Case& c : cases)
    {
        const std::string result = Run(c.chunk);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.chunk;
        EXPECT_NE(result.find(c.error), std::string::npos) << c.chunk << ": " << result;
    }
    // The Lua global still holds its handle after the font is gone. Using it must raise an error
    // of its own, different from the one for nil.
    Ostrel::DestroyImmediate(font, true);
    const std::string destroyed = Run("GameUtil.SaveFontTexture(font)");
    EXPECT_NE(destroyed.find("null or destroyed"), std::string::npos) << destroyed;
}

TEST_F(GameUtilDiagnostics, DebugHelperFromLua)
{
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Root");
    Ostrel::SceneObject::Create("Leaf")->GetTransform()->SetParent(root->GetTransform());
    ASSERT_EQ(Run("root = SO.Find('Root')"), "ok");
    EXPECT_EQ(Eval("OstrelDebugHelper.FormatSceneObjectPath(SO.Find('Leaf'))"), "Root/Leaf");
    EXPECT_EQ(Eval("OstrelDebugHelper.FormatSceneObjectTree(root)"),
              "Root (0.0, 0.0, 0.0)\n  Leaf (0.0, 0.0, 0.0)\n");
    // The second argument limits the depth: 0 leaves just the root's line, while the form without
    // a limit also lists Leaf, indented by two spaces.
    EXPECT_EQ(Eval("OstrelDebugHelper.FormatSceneObjectTree_2(root, 0)"), "Root (0.0, 0.0, 0.0)\n");
    // Each element gets a line of its own; a host object is written as its name followed by its
    // full type name, while the plain values appear bare.
    EXPECT_EQ(Eval("OstrelDebugHelper.FormatCollection({'a', 1.5, root})"),
              "a\n1.5\nRoot (Ostrel.SceneObject)\n");
    EXPECT_EQ(Run("OstrelDebugHelper.FormatCollection(5)").rfind("error: ", 0), 0u);
    // The same object is added twice on purpose: the list of live objects must still hold it once.
    ASSERT_EQ(Run("OstrelDebugHelper.AddWeakReference(root) OstrelDebugHelper.AddWeakReference(root)"), "ok");
    // Eval takes an expression, so the counting loop is wrapped in a function that is called on
    // the spot. It counts matches of root alone, since other objects may be in the list.
    EXPECT_EQ(Eval("(function() local n = 0 for _, o in ipairs(OstrelDebugHelper.GetAllWeakLiveObjs()) do "
                   "if o == root then n = n + 1 end end return n end)()"),
              "1");
}

TEST_F(GameUtilDiagnostics, ObjectsCounterFields)
{
    ObjectsCounter* counter = Ostrel::SceneObject::Create("Counter")->AddComponent<ObjectsCounter>();
    LuaStatic::AddSceneObject2Lua(L, counter);
    LuaDLL::lua_setglobal(L, "counter");
    EXPECT_EQ(Eval("counter.details"), "nil");
    ASSERT_EQ(Run("counter:UpdateCount()"), "ok");
    // One scene object carries two components: its transform and the counter itself.
    EXPECT_EQ(Eval("counter.sceneObjectsInScene, counter.componentsInScene, counter.details ~= nil"),
              "1,2,true");
    // CleanUp drops the details but leaves the counts by type, which is why typeCounts is looked
    // at from C++ afterwards.
    ASSERT_EQ(Run("counter:CleanUp()"), "ok");
    EXPECT_EQ(Eval("counter.details"), "nil");
    EXPECT_TRUE(counter->typeCounts.has_value());
    // The assignment must land in the C++ object itself, not in a copy held by Lua. The field's
    // name is spelled as the class declares it.
    ASSERT_EQ(Run("counter.totalOjbectsCount = 5"), "ok");
    EXPECT_EQ(counter->totalOjbectsCount, 5);
}

TEST_F(GameUtilDiagnostics, ProfilerFacesCheckTheirArguments)
{
    EXPECT_EQ(Run("LuaQProfiler.Start('x')").rfind("error: ", 0), 0u);
    // Zero is accepted as a number, in contrast to the text above. The running flag is read on the
    // C++ side and the listening flag on the native side, so both ends of a start and stop from
    // Lua are covered.
    ASSERT_EQ(Run("LuaQProfiler.Start(0)"), "ok");
    EXPECT_TRUE(LuaQProfiler::IsRunning());
    ASSERT_EQ(Run("LuaQProfiler.Shutdown()"), "ok");
    EXPECT_FALSE(NativeProfilerGetStatus().listening);
    EXPECT_EQ(Run("LuaCodeSampler.GetRecordedData()").rfind("error: ", 0), 0u) << "nothing recorded yet";
}

} // namespace
