// The host's thin layers over the platform services the start-up calls: the
// telemetry wrapper's texts, the native runtime's log callback, the crash
// agent's preprocessor, and the version records of the program and the
// patcher.
#include "host/ANativeRuntime.h"
#include "host/ProgramUpdate.h"
#include "host/VantixAgent.h"
#include "host/Velmora.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/services/NativeRuntimeExports.h"
#include "platform/services/ServiceRecorder.h"
#include "resources/StreamingAssetHelper.h"
#include "support/PatcherLocalVersion.h"
#include "update/Patcher.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using ::testing::ElementsAre;

namespace
{

// Checks small host layers by calling them directly and looking at what comes out on the other
// side: calls kept by the service recorder, engine messages collected by the fixture, strings
// rewritten in place, or version numbers read from XML files. The version tests work on a
// temporary folder that stands in as the streaming assets path. The program's version is cached in
// static state, so those tests depend on the reset in their set-up and tear-down.
TEST(VelmoraTest, NullTextsReachTheReporterAsEmptyTexts)
{
    EXPECT_EQ(VM::Velmora::ToZeroEndUTF8Bytes(nullptr), std::vector<char>{'\0'});
    EXPECT_EQ(VM::Velmora::ToZeroEndUTF8Bytes("ab"), (std::vector<char>{'a', 'b', '\0'}));
    ServiceRecorder::Clear();
    VM::Velmora::LogStepLogReport("20240", nullptr, "x");
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("Velmora");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "VmLogStepLogReport");
    EXPECT_THAT(calls[0].args, ElementsAre("20240", "", "x"));
    EXPECT_TRUE(VM::Velmora::LogDeviceActive("1", nullptr, nullptr));
    EXPECT_EQ(ServiceRecorder::Calls("Velmora").size(), 1u) << "the device activation sends nothing";
}

class NativeLogTest : public EngineTesting::EngineFixture
{
};

TEST_F(NativeLogTest, TypesMapToEngineMessages)
{
    // The native numbers are not the engine's own order: 2 becomes a warning, 3 a log and 1 an
    // error. Numbers outside the known ones, here 5 and -1, are dropped without a message, and a
    // null text is replaced by a placeholder.
    ANativeRuntime::OstrelLog(2, "native warning");
    ANativeRuntime::OstrelLog(3, nullptr);
    ANativeRuntime::OstrelLog(1, "native assert");
    ANativeRuntime::OstrelLog(5, "ignored");
    ANativeRuntime::OstrelLog(-1, "ignored too");
    ANativeRuntime::OstrelException("native exception");
    std::vector<std::pair<Ostrel::LogType, std::string>> logged;
    for (const EngineTesting::LoggedMessage& m : m_logs)
        logged.emplace_back(m.type, m.condition);
    EXPECT_THAT(logged, ElementsAre(std::pair(Ostrel::LogType::Warning, std::string("native warning")),
                                    std::pair(Ostrel::LogType::Log, std::string("<log is null>")),
                                    std::pair(Ostrel::LogType::Error, std::string("native assert")),
                                    std::pair(Ostrel::LogType::Error, std::string("native exception"))));
}

TEST_F(NativeLogTest, TheNativeSideHoldsTheHostsCallbacks)
{
    ANativeRuntime::InitEncodingConvertor();
    // Both pointers are called below, so a missing one must end the test here instead of crashing
    // the whole run.
    ASSERT_NE(NativeRuntimeLogCallback(), nullptr);
    ASSERT_NE(NativeRuntimeExceptionCallback(), nullptr);
    NativeRuntimeLogCallback()(2, "native log through the callback");
    NativeRuntimeExceptionCallback()("native exception through the callback");
    std::vector<std::pair<Ostrel::LogType, std::string>> logged;
    for (const EngineTesting::LoggedMessage& m : m_logs)
        logged.emplace_back(m.type, m.condition);
    EXPECT_THAT(
        logged,
        ElementsAre(std::pair(Ostrel::LogType::Warning, std::string("native log through the callback")),
                    std::pair(Ostrel::LogType::Error, std::string("native exception through the callback"))));
}

TEST(VantixLogPreprocessTest, LuaFailuresMoveTheirTracebackAndGetAName)
{
    struct Case
    {
        Ostrel::LogType type;
        const char* condition;
        const char* text;  // after
        const char* stack; // begins with
        const char* name;
    };
    // A traceback is cut out of the message and put in front of the host's stack, while the line
    // break before it stays with the message. The name of an error code ends at the comma, so
    // "LuaErrorCode: 7,bad thing" gives "LuaErrorCode: 7"; without a comma just "LuaErrorCode" is
    // left.
    const Case cases[] = {
        {Ostrel::LogType::Error, "LuaError: boom\nstack traceback:\n\tmain.lua:3", "LuaError: boom\n",
         "stack traceback:\n\tmain.lua:3\nhost", "LuaError"},
        {Ostrel::LogType::Warning, "LuaErrorCode: 7,bad thing\nstack traceback:\n\tx",
         "LuaErrorCode: 7,bad thing\n", "stack traceback:", "LuaErrorCode: 7"},
        {Ostrel::LogType::Warning, "LuaErrorCode:nocomma", "LuaErrorCode:nocomma", "host", "LuaErrorCode"},
        {Ostrel::LogType::Warning, "plain warning", "plain warning", "host", ""},
    };
    for (const Case& c : cases)
    {
        std::string condition = c.condition;
        std::string stack = "host";
        Ostrel::LogType type = c.type;
        std::string name;
        // The arguments are rewritten in place, hence fresh copies for each case. The result is
        // true even for a plain warning, which passes through unchanged and unnamed.
        EXPECT_TRUE(VantixLogPreprocess::PreprocessLog(condition, stack, type, name)) << c.condition;
        EXPECT_EQ(condition, c.text);
        EXPECT_TRUE(stack.starts_with(c.stack)) << stack;
        EXPECT_EQ(name, c.name);
    }
}

class VersionRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per test: the tests of a suite may run at once.
        m_dir = std::filesystem::path(::testing::TempDir()) /
                (std::string("kt_version_record_") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run that ended before its TearDown would otherwise be read as
        // this test's records.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "config");
        std::filesystem::create_directories(m_dir / "res_base");
        Ostrel::Application::SetStreamingAssetsPath(m_dir.string());
        StreamingAssetHelper::ClearDebugBaseDir();
        // A version cached by an earlier test in this process would be returned without a look at
        // this test's file.
        ProgramUpdate::ClearStaticState();
    }
    void TearDown() override
    {
        ProgramUpdate::ClearStaticState();
        PatcherSpace::Patcher::instance().Release();
        Ostrel::Application::SetRootFolder(".");
        std::filesystem::remove_all(m_dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it. It replaces an existing file but creates no folders, which is why SetUp
    // makes both of them.
    void Write(const char* relative, const char* text) const { std::ofstream(m_dir / relative) << text; }

    std::filesystem::path m_dir;
};

TEST_F(VersionRecordTest, ProgramVersionIsReadOnceUntilTheReset)
{
    Write("config/local_version.xml", R"(<v value="42"><description name="4.2" content="c"/></v>)");
    const ProgramVersionInfo& info = ProgramUpdate::GetProgramCurrentVersionInfo();
    EXPECT_EQ(info.version, 42);
    EXPECT_EQ(info.descriptionName, "4.2");
    EXPECT_EQ(info.descriptionContent, "c");
    Write("config/local_version.xml", R"(<v value="43"><description name="4.3" content="c"/></v>)");
    // The file already says 43; the cached 42 shows that no second read took place.
    EXPECT_EQ(ProgramUpdate::GetProgramCurrentVersion(), 42) << "cached";
    ProgramUpdate::ClearStaticState();
    EXPECT_EQ(ProgramUpdate::GetProgramCurrentVersion(), 43);
}

TEST_F(VersionRecordTest, ProgramVersionWithoutValueOrDescriptionThrows)
{
    // In order: no value, no description, a value that is not a number, and malformed XML. There
    // is no reset between them, so a failed read must not leave a cached record behind, or the
    // next text would not throw.
    for (const char* text : {R"(<v><description name="n" content="c"/></v>)", R"(<v value="1"/>)",
                             R"(<v value="x"><description/></v>)", "<broken"})
    {
        Write("config/local_version.xml", text);
        EXPECT_THROW(ProgramUpdate::GetProgramCurrentVersionInfo(), std::runtime_error) << text;
    }
    std::filesystem::remove(m_dir / "config/local_version.xml");
    EXPECT_THROW(ProgramUpdate::GetProgramCurrentVersionInfo(), std::runtime_error);
}

TEST_F(VersionRecordTest, LocalVersionNumberFallsBackToTheBaseResourceVersionOnlyForZero)
{
    Write("res_base/res_base_version.xml", R"(<res_base value="321"/>)");
    // After -1 the number comes from the base resource file, 321; after 17 it is returned as set
    // and the file plays no part.
    SetPatcherLocalVersion(-1);
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 321);
    SetPatcherLocalVersion(17);
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 17);
    SetPatcherLocalVersion(-1);
    // An unreadable value and, below, a missing file both give 0 here, whereas the program's
    // version record throws in the same situations.
    Write("res_base/res_base_version.xml", R"(<res_base value="x"/>)");
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 0);
    std::filesystem::remove(m_dir / "res_base/res_base_version.xml");
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 0);
}

} // namespace
