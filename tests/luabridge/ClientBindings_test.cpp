// The client's bound classes as Lua sees them: each reachable under its Lua
// name, and a few of its members called with their results and effects.
#include "BridgeFixture.h"
#include "host/AFilePackageDiffUtility.h"
#include "host/KTDebug.h"
#include "host/OstrelDebugHelper.h"
#include "host/PreviewServerUtility.h"
#include "luabridge/ByteArray.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/ThreadJobForLua.h"
#include "registration/UtilBindings.h"
#include "resources/StreamingAssetHelper.h"
#include "update/PlatformConfig.h"
#include "util/KTOstrelHelper.h"
#include "world/KTObjectComponent.h"
#include "world/KTObjectTimer.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace
{

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Registers the client's own classes in place of the bridge's test classes and drives them from
// Lua chunks. SetUp of the base fixture builds the state and asks RegisteredTypes for the list, so
// the classes are bound before a test body starts. A test then puts objects into Lua globals, runs
// chunks through Run, and compares the result with the state seen from C++. Run returns "ok" or
// the error text, so a failed Lua assert shows up as a string mismatch.
class ClientBindings : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // The array is static because the returned span only points at it and must stay valid
        // after the call. This list replaces that of BridgeFixture, so the BridgeTests classes are
        // not bound here.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),
            &TypeOf<Ostrel::Object>(),
            &TypeOf<Ostrel::SceneObject>(),
            &TypeOf<Ostrel::Component>(),
            &TypeOf<Ostrel::Behaviour>(),
            &TypeOf<Ostrel::Transform>(),
            &TypeOf<LuaStringToTypeMapper>(),
            &TypeOf<ThreadJobForLua>(),
            &TypeOf<AFilePackageDiffUtility>(),
            &TypeOf<StreamingAssetHelper>(),
            &TypeOf<ByteArray>(),
            &TypeOf<KTDebug>(),
            &TypeOf<PreviewServerUtility>(),
            &TypeOf<KTOstrelHelper>(),
            &TypeOf<PlatformConfig>(),
            &TypeOf<OstrelDebugHelper>(),
            &TypeOf<KTUtility>(),
            &TypeOf<KTObjectComponent>(),
            &TypeOf<KTObjectTimer>(),
        };
        return types;
    }

    void TearDown() override
    {
        // The debug base directory is static and outlives the Lua state. One test points it at a
        // directory that it then deletes, so without this call later tests would inherit a stale
        // path.
        StreamingAssetHelper::ClearDebugBaseDir();
        BridgeFixture::TearDown();
    }

    // A registry reference to a Lua function, as the timers take it, in the
    // Lua global cb.
    void MakeCallbackRef()
    {
        ASSERT_EQ(Run("function noop() end"), "ok");
        LuaDLL::lua_getglobal(L, "noop");
        // luaL_ref runs first, as the argument: it pops the function and returns its registry key.
        // Only that integer is then on the stack, and the next call pops it into cb.
        LuaDLL::lua_pushinteger(L, LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX));
        LuaDLL::lua_setglobal(L, "cb");
    }

    // The one name serves both as the scene object's name and as the Lua global of the component.
    // The returned pointer is the same component that Lua holds, so a test can check in C++ what a
    // chunk changed; the scene object keeps the component, and the caller must not delete it.
    template <class T> T* AddToNewObject(const char* global)
    {
        T* component = Ostrel::SceneObject::Create(global)->AddComponent<T>();
        LuaStatic::AddSceneObject2Lua(L, component);
        LuaDLL::lua_setglobal(L, global);
        return component;
    }
};

TEST_F(ClientBindings, EveryClassIsReachableUnderItsName)
{
    // Three things must agree for a class such as KTDebug: the table in package.loaded, the global
    // of that name, and the table's own name field.
    for (const char* name :
         {"LuaStringToTypeMapper", "ThreadJobForLua", "AFilePackageDiffUtility", "StreamingAssetHelper",
          "KTDebug", "PreviewServerUtility", "KTOstrelHelper", "PlatformConfig", "OstrelDebugHelper",
          "KTUtility", "KTObjectComponent", "KTObjectTimer"})
        EXPECT_EQ(Run(std::string("assert(package.loaded['") + name + "'] == " + name + " and " + name +
                      ".name == '" + name + "')"),
                  "ok")
            << name;
}

TEST_F(ClientBindings, StaticMembersFromLua)
{
    // Static members are called with a dot, since there is no self. In the GetDiffName case pcall
    // turns the expected error into a value, and the last argument of find makes it a plain text
    // search, so no character of the message acts as a pattern.
    const struct
    {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"mapper", R"(
            assert(LuaStringToTypeMapper.IsValidTypeShortName('KTDebug'))
            assert(not LuaStringToTypeMapper.IsValidTypeShortName('Nothing')))"},
        {"variant, preview and platform", R"(
            local ok, err = pcall(AFilePackageDiffUtility.GetDiffName)
            assert(not ok and err:find('AssetsPath not set when GetDiffConfigPath', 1, true))
            assert(PreviewServerUtility.GetPreviewMode() == false)
            assert(PlatformConfig.GetPlatForm() == 'android'))"},
        {"no debug component without an entry component", "assert(KTDebug.Instance == nil)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
    // CreateState has already finished the adding of class types during SetUp, so this call is the
    // second one and must raise an error.
    EXPECT_THAT(Run("LuaStringToTypeMapper.FinishAddingClassType()"),
                HasSubstr("can not FinishAddingClassType multiple times"));
}

TEST_F(ClientBindings, StaticStateWrittenFromLuaReachesTheHost)
{
    // The one refused write: with no job started, the flag stays clear.
    EXPECT_EQ(Run("assert(ThreadJobForLua.Processing == false); ThreadJobForLua.Processing = true"), "ok");
    EXPECT_FALSE(ThreadJobForLua::Processing());
    // The refusal is no Lua error: the chunk above returns "ok", and the warning in the captured
    // log is the only sign of it.
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "ThreadJobForLua.Processing = true is ignored"));

    const std::string ignored = "client bindings: an ignored message";
    EXPECT_EQ(Run("KTOstrelHelper.AddIgoredLog('" + ignored + "')"), "ok");
    std::string condition = ignored, trace;
    Ostrel::LogType type = Ostrel::LogType::Error;
    // The condition is the very string that Lua passed in, which ties the expected false to that
    // call.
    EXPECT_FALSE(KTOstrelHelper::PreprocessLog(condition, trace, type));

    const fs::path base = fs::path(::testing::TempDir()) / "kt_client_bindings";
    fs::create_directories(base / "streamingassets");
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before Lua reads the file.
    std::ofstream(base / "streamingassets" / "a.txt") << "text of a";
    EXPECT_EQ(Run("StreamingAssetHelper.SetDebugBaseDir('" + base.string() + "')"), "ok");
    // Lua passes the base directory, and the helper reports its "streamingassets" subdirectory,
    // which is why the file was put there.
    EXPECT_EQ(StreamingAssetHelper::DebugDir(), (base / "streamingassets").string());
    // The raw string is split to splice in the directory. A missing file must give nil and not an
    // error, for text and for bytes. The MakePath check compares only the end of the path:
    // '/x/y.txt' has 8 characters, hence sub(-8).
    EXPECT_EQ(Run(R"(
        assert(StreamingAssetHelper.DebugDir == ')" +
                  (base / "streamingassets").string() + R"(')
        assert(StreamingAssetHelper.ReadFileText('a.txt') == 'text of a')
        assert(StreamingAssetHelper.ReadFileText('missing.txt') == nil)
        assert(StreamingAssetHelper.ReadFileBytes('a.txt').string == 'text of a')
        assert(StreamingAssetHelper.ReadFileBytes('missing.txt') == nil)
        assert(StreamingAssetHelper.TryReadAllBytes(StreamingAssetHelper.DebugDir .. '/a.txt').string == 'text of a')
        assert(StreamingAssetHelper.MakePath('x/y.txt'):sub(-8) == '/x/y.txt'))"),
              "ok");
    // The checks above are EXPECTs, which do not leave the test when they fail, so the directory
    // is removed in that case too.
    fs::remove_all(base);
}

TEST_F(ClientBindings, DebugComponentSwitches)
{
    KTDebug* debug = AddToNewObject<KTDebug>("debug");
    EXPECT_EQ(Run("debug.IsClientMove = true; debug:SetSuppressLog(true); assert(debug.IsSuppressLog)"),
              "ok");
    // Reading the C++ members shows that the Lua writes reached the component itself, one by field
    // assignment and one through a method.
    EXPECT_TRUE(debug->IsClientMove);
    EXPECT_TRUE(debug->IsSuppressLog);
    EXPECT_EQ(Run("debug:Clear(); assert(not debug.IsClientMove and not debug.AutoLogLuaTrace)"), "ok");
    EXPECT_FALSE(debug->IsSuppressLog);
}

TEST_F(ClientBindings, BooleanParametersTakeOnlyABoolean)
{
    KTDebug* debug = AddToNewObject<KTDebug>("debug");
    // The scene object that holds the component is published too, so that a bound method and the
    // component's properties can be tried side by side.
    LuaStatic::AddSceneObject2Lua(L, debug->GetSceneObject());
    LuaDLL::lua_setglobal(L, "go");
    // The cases run in order on the same two objects, so a value set by one is still there for the
    // next. Calls by name expect the function's name in the error, while assignments are matched
    // only on the part in brackets. An explicit nil and a left-out argument are told apart as "got
    // nil" and "got no value".
    const struct
    {
        const char* chunk;
        const char* error; // null: the call works
    } cases[] = {
        // A method's parameter.
        {"go:SetActive(1)", "to 'SetActive' (boolean expected, got number)"},
        {"go:SetActive(nil)", "to 'SetActive' (boolean expected, got nil)"},
        {"go:SetActive()", "to 'SetActive' (boolean expected, got no value)"},
        {"go:SetActive('true')", "to 'SetActive' (boolean expected, got string)"},
        {"go:SetActive(false); assert(not go.activeSelf)", nullptr},
        {"go:SetActive(true); assert(go.activeSelf)", nullptr},
        // A property's setter, an instance field's and a static property's.
        {"debug.enabled = 0", "(boolean expected, got number)"},
        {"debug:set_enabled()", "to 'set_enabled' (boolean expected, got no value)"},
        {"debug.enabled = false; assert(not debug.enabled)", nullptr},
        {"debug.IsClientMove = 1", "(boolean expected, got number)"},
        {"debug:set_IsClientMove(nil)", "to 'set_IsClientMove' (boolean expected, got nil)"},
        {"debug.IsClientMove = true; assert(debug.IsClientMove)", nullptr},
        {"ThreadJobForLua.Processing = 1", "(boolean expected, got number)"},
        {"ThreadJobForLua.set_Processing()", "to 'set_Processing' (boolean expected, got no value)"},
        {"ThreadJobForLua.Processing = false; assert(not ThreadJobForLua.Processing)", nullptr},
    };
    for (const auto& c : cases)
    {
        if (c.error == nullptr)
            EXPECT_EQ(Run(c.chunk), "ok") << c.chunk;
        else
            EXPECT_THAT(Run(c.chunk), HasSubstr(c.error)) << c.chunk;
    }
    // The last accepted write to this field was true, and none of the later cases touches it.
    EXPECT_TRUE(debug->IsClientMove);
}

TEST_F(ClientBindings, ScenePathOfAnObject)
{
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Root");
    Ostrel::SceneObject* child = Ostrel::SceneObject::Create("Child");
    // The path lists the names from the root down, joined by slashes, so this link turns "Child"
    // into "Root/Child".
    child->GetTransform()->SetParent(root->GetTransform());
    LuaStatic::AddSceneObject2Lua(L, child);
    LuaDLL::lua_setglobal(L, "child");
    EXPECT_EQ(Run("assert(OstrelDebugHelper.FormatSceneObjectPath(child) == 'Root/Child')"), "ok");
    EXPECT_THAT(Run("OstrelDebugHelper.FormatSceneObjectPath(nil)"), HasSubstr("destroyed or was never set"));
}

TEST_F(ClientBindings, TimersOfTheWorldComponents)
{
    MakeCallbackRef();
    KTObjectComponent* object = AddToNewObject<KTObjectComponent>("obj");
    KTObjectTimer* timer = AddToNewObject<KTObjectTimer>("timer");
    // The id is kept in a Lua global because the removal happens in a separate chunk, where a
    // local would be gone.
    EXPECT_EQ(Run("id = obj:AddTimer(1.5, true, cb, 0); assert(math.type(id) == 'integer')"), "ok");
    // This is an ASSERT because the next line dereferences the list.
    ASSERT_NE(object->TimerList(), nullptr);
    EXPECT_EQ(object->TimerList()->Count(), 1);
    EXPECT_EQ(Run("obj:RemoveTimer(id)"), "ok");
    EXPECT_EQ(object->TimerList()->Count(), 0);
    EXPECT_THAT(Run("obj:AddTimer(1, true, -1, 0)"), HasSubstr("AddTimer, cb is wrong"));

    EXPECT_EQ(Run(R"(
        assert(timer:GetLuaKTObjectRef() == -2)
        late = timer:AddTimer(1, false, cb, 0, true, true))"),
              "ok");
    // The timer was added with true as its last argument and must land in the late list. The
    // ordinary list is still null afterwards, so adding a late timer does not create it. Removal
    // empties the late list but leaves it in place.
    ASSERT_NE(timer->LateTimerList(), nullptr);
    EXPECT_EQ(timer->LateTimerList()->Count(), 1);
    EXPECT_EQ(timer->TimerList(), nullptr);
    EXPECT_EQ(Run("timer:RemoveTimer(late)"), "ok");
    EXPECT_EQ(timer->LateTimerList()->Count(), 0);
}

} // namespace
