// The debug component: the backlog before the Lua state and before
// OnOstrelLog exist, the forwarding of engine messages, a failing
// OnOstrelLog, the Lua traceback switch and the switches' reset.
#include "host/KTDebug.h"

#include "host/EntryPointFixture.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineFixture.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{

// OnOstrelLog that appends "type:text" lines to the global `received`.
constexpr const char* kRecordingHandler = R"(
received = ""
function OnOstrelLog(t, s) received = received .. math.type(t) .. t .. ":" .. s .. "|" end
)";

// Starts each test with no Lua state and an empty backlog, so that the test itself decides when
// the state and the handler appear.
class KTDebugTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The backlog lives for the whole process: hand over what earlier
        // tests left behind.
        StartLua("function OnOstrelLog() end");
        // A forwarded message brings the waiting ones with it, so this one empties the backlog
        // into a handler that ignores everything. The state is then dropped again.
        KTDebug::Log(Ostrel::LogType::Log, "drain");
        wLua::L.reset();
    }

    void TearDown() override
    {
        EngineFixture::TearDown();
        wLua::L.reset();
    }

    // Replaces the whole state, so globals of an earlier chunk are gone. Run keeps the state and
    // is the way to swap only the handler.
    static void StartLua(const std::string& chunk)
    {
        wLua::L = std::make_unique<LuaState>();
        Run(chunk);
    }

    // A failed assertion marks the test as failed but returns only from this helper, so the caller
    // goes on.
    static void Run(const std::string& chunk) { ASSERT_TRUE(wLua::L->DoString(chunk, true)); }

    // Reads a global as text and leaves the Lua stack as it was. Numbers are converted, so a
    // counter of one comes back as "1", and a global that is not set gives "<nil>".
    static std::string Global(const char* name)
    {
        lua_State* L = wLua::L->L();
        LuaDLL::lua_getglobal(L, name);
        KTString text = LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        return text != nullptr ? *text : "<nil>";
    }

    static KTDebug* AddDebug() { return Ostrel::SceneObject::Create("Debug")->AddComponent<KTDebug>(); }
};

TEST_F(KTDebugTest, MessagesBeforeTheLuaStateArriveFirstAndInOrder)
{
    KTDebug::Log(Ostrel::LogType::Error, "first");
    KTDebug::Log(Ostrel::LogType::Warning, "second");
    StartLua(kRecordingHandler);
    EXPECT_EQ(Global("received"), ""); // no flush of its own

    KTDebug::Log(Ostrel::LogType::Log, "third");
    // math.type in the handler shows that the type arrives as a Lua integer and not as a float.
    // The waiting messages come before the one that triggered the delivery.
    EXPECT_EQ(Global("received"), "integer0:first|integer2:second|integer3:third|");
}

TEST_F(KTDebugTest, MessagesWaitUntilOnOstrelLogIsDefined)
{
    // The state exists here but has no handler, so a missing function must keep the messages
    // waiting just as a missing state does.
    StartLua("received = ''");
    KTDebug::Log(Ostrel::LogType::Error, "a");
    KTDebug::Log(Ostrel::LogType::Exception, "b");
    Run(kRecordingHandler);
    // This message delivers "a" and "b" first. The next one must arrive alone, which shows that
    // the backlog was emptied and nothing is sent twice.
    KTDebug::Log(Ostrel::LogType::Warning, "c");
    KTDebug::Log(Ostrel::LogType::Log, "d");
    EXPECT_EQ(Global("received"), "integer0:a|integer4:b|integer2:c|integer3:d|");
}

TEST_F(KTDebugTest, EngineMessagesAreFilteredAndGetTheirStackTrace)
{
    StartLua(kRecordingHandler);
    AddDebug();
    // Only the error keeps its stack trace, joined by a newline. The exception's trace is empty
    // and adds no newline, and those of the warning and the plain log are dropped.
    Ostrel::EngineLog::Write(Ostrel::LogType::Error, "err", "at x");
    Ostrel::EngineLog::Write(Ostrel::LogType::Exception, "exc", "");
    Ostrel::EngineLog::Write(Ostrel::LogType::Warning, "warn", "at y");
    Ostrel::EngineLog::Write(Ostrel::LogType::Log, "log", "at z");
    // This text is held back as a warning only. The same text as a plain log must pass.
    Ostrel::EngineLog::Write(Ostrel::LogType::Warning, "Failed to get pixels of splat texture");
    Ostrel::EngineLog::Write(Ostrel::LogType::Log, "Failed to get pixels of splat texture");
    EXPECT_EQ(Global("received"), "integer0:err\nat x|integer4:exc|integer2:warn|integer3:log|"
                                  "integer3:Failed to get pixels of splat texture|");
}

TEST_F(KTDebugTest, FailingOnOstrelLogDoesNotReenterTheForwarding)
{
    constexpr const char* kFailingHandler =
        "calls = 0 function OnOstrelLog() calls = calls + 1 error('broke') end";
    StartLua(kFailingHandler);
    AddDebug();

    // Called from outside a log delivery, the "LuaError" message of the
    // failed call reaches the handler at once; it waits instead of being
    // forwarded from inside the forward.
    KTDebug::Log(Ostrel::LogType::Warning, "direct");
    // One call means that the handler was not entered again for its own failure.
    EXPECT_EQ(Global("calls"), "1");
    Run(kRecordingHandler);
    KTDebug::Log(Ostrel::LogType::Log, "recovered");
    const std::string received = Global("received");
    // Only the beginning is compared, since Lua adds the position of the error to the text. It
    // also shows that "direct" is not delivered again: a message whose delivery failed is not put
    // back.
    EXPECT_EQ(received.find("integer0:LuaError: "), 0u) << received;
    EXPECT_NE(received.find("broke"), std::string::npos) << received;
    EXPECT_TRUE(received.ends_with("|integer3:recovered|")) << received;

    // Through the engine log the failure's message follows the message and
    // fails once more; that failure goes no further.
    Run(kFailingHandler);
    Ostrel::EngineLog::LogWarning("through the engine");
    // The first call is for the warning, the second for the "LuaError" message that its failure
    // caused.
    EXPECT_EQ(Global("calls"), "2");
}

TEST_F(KTDebugTest, AutoLogLuaTraceAddsTheLuaTraceback)
{
    StartLua(kRecordingHandler);
    KTDebug* debug = AddDebug();
    debug->AutoLogLuaTrace = true;
    KTDebug::Log(Ostrel::LogType::Log, "traced");
    // The traceback follows the message after a newline. The frames below its heading are left
    // unchecked.
    EXPECT_EQ(Global("received").find("integer3:traced\nstack traceback:"), 0u) << Global("received");
}

TEST_F(KTDebugTest, SwitchesStartOffAndTheStopResetTurnsThemOff)
{
    KTDebug* debug = AddDebug();
    EXPECT_FALSE(debug->IsClientMove || debug->AutoLogLuaTrace || debug->LuaRegistryRefTrace ||
                 debug->IsSuppressLog);
    debug->IsClientMove = debug->AutoLogLuaTrace = debug->LuaRegistryRefTrace = true;
    debug->SetSuppressLog(true);
    EXPECT_TRUE(debug->IsSuppressLog);

    // The cleaner is not given the component, so the reset has to reach it through what the
    // component registered or through its static instance.
    StopGameCleaner::ClearAll();
    EXPECT_FALSE(debug->IsClientMove || debug->AutoLogLuaTrace || debug->LuaRegistryRefTrace ||
                 debug->IsSuppressLog);
}

TEST_F(KTDebugTest, InitFailsWithoutTheEntryComponent)
{
    // The exception is caught by hand because its text is checked too. FAIL returns without
    // throwing, so the handler below cannot swallow it.
    try
    {
        KTDebug::init();
        FAIL() << "init succeeded";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "failed to initialize");
    }
}

using KTDebugEntryTest = EntryPointFixture;

TEST_F(KTDebugEntryTest, InitPutsTheOneComponentOnTheEntryObject)
{
    EntryPoint* entry = CreateEntry();
    KTDebug::init();
    KTDebug* debug = KTDebug::Instance();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->GetSceneObject(), entry->GetSceneObject());
    // A second init must find the existing component instead of adding another one.
    KTDebug::init();
    EXPECT_EQ(entry->GetSceneObject()->GetComponents<KTDebug>().size(), 1u);
}

} // namespace
