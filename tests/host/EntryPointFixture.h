// Shared set-up of the entry component tests: the engine fixture (manual
// clock, captured log), a game folder of the test's own mounted as package
// layer 0 with the sample game's value-type modules, the application's
// folders below it (with the streaming assets the start-up reads), fresh
// platform service records, a manual process clock and an observed process
// exit, and the player's built-in resources. Lua print lines arrive in the
// log as "LUA: ...", so Trace() gives the calls of the scripts and of the
// hooks in one ordered list.
#pragma once

#include "host/EntryPoint.h"
#include "host/KTGame.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "net/KTGameSession.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/native/PackageFileExports.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FullScreenMoviePlayer.h"
#include "platform/services/ServiceRecorder.h"
#include "resources/AFileWrapper.h"
#include "resources/StreamingAssetHelper.h"
#include "support/LauncherBundle.h"
#include "support/LuaText.h"
#include "update/PlatformConfig.h"
#include "util/KTUtility.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class EntryPointFixture : public EngineTesting::EngineFixture
{
protected:
    // Ticks that print their names, and the start-up globals.
    static constexpr const char* kPrintingGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() print("StartGame") end
function EarlyTickGame(dt) print("EarlyTickGame") end
function TickGame(dt) print("TickGame") end
function LateTickGame(dt) print("LateTickGame") end
function OnApplicationPause(paused) print("OnApplicationPause", paused) end
)";

    // The start-up globals with ticks that do nothing.
    static constexpr const char* kQuietGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() end
function EarlyTickGame() end
function TickGame() end
function LateTickGame() end
)";

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The player's built-in resources, as kthost mounts them.
        MountLauncherBundle();
        KTUtility::SetTimeSource([this] { return m_now; });
        EntryPoint::SetProcessExit([this] { ++m_kills; });
        KTGameSession::GameDataSendFilterList.clear();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kt_entry_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name)
            c = c == '/' ? '_' : c;
        m_root = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Lua");
        std::filesystem::copy(std::filesystem::path(KT_SOURCE_DIR) / "samples/game/Lua/types",
                              m_root / "Lua/types", std::filesystem::copy_options::recursive);
        // The game folder is the assets folder, served as loose files by the
        // development stack.
        Ostrel::Application::SetRootFolder(m_root.string());
        Ostrel::Application::SetPersistentDataPath(m_root.string());
        WriteStreamingAsset(
            "config/local_version.xml",
            R"(<local_version value="100"><description name="1.0.0" content="test"/></local_version>)");
        // No directory server: the update plays offline at once.
        WriteStreamingAsset("config/update_entry.xml", "<update_entry><dir_server/></update_entry>");
        PlatformConfig::ClearCache();
        ServiceRecorder::Clear();
        DeviceServices::Reset();
        FullScreenMoviePlayer::Reset();
        exp_af_RemoveAllPackageLayers();
        ASSERT_NE(exp_af_InitPackageLayer(0, m_root.string().c_str(), 1), 0);
        // The game core mounts the debug layer over it again at start-up.
        AFileWrapper::SetPckDebugDir(m_root.string());
    }

    void TearDown() override
    {
        // As the game stop does: every static-state reset while the state
        // exists.
        StopGameCleaner::ClearAll();
        EngineFixture::TearDown();
        // What the game stop's ClearHLFuncs clears, also when a test dropped
        // the state itself.
        LuaStringToTypeMapper::Clear();
        LuaStatic::Clear();
        wLua::L.reset();
        LuaStatic::SetBaseDir(nullptr);
        KTGame::ClearStaticState();
        AFileWrapper::SetPckDebugDir("");
        exp_af_RemoveAllPackageLayers();
        std::filesystem::remove_all(m_root);
        KTUtility::SetTimeSource(nullptr);
        EntryPoint::SetProcessExit(nullptr);
        KTGameSession::GameDataSendFilterList.clear();
        StreamingAssetHelper::ClearDebugBaseDir();
    }

    // The telemetry step codes reported so far, in order.
    static std::vector<std::string> StepCodes()
    {
        std::vector<std::string> codes;
        for (const ServiceCall& call : ServiceRecorder::Calls("Velmora"))
        {
            if (call.name == "VmLogStepLogReport")
                codes.push_back(call.args.at(0));
        }
        return codes;
    }

    void WriteStreamingAsset(const std::string& relative, std::string_view text) const
    {
        const std::filesystem::path file = m_root / "Data/StreamingAssets" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    void WriteScript(const std::string& relative, std::string_view text) const
    {
        const std::filesystem::path file = m_root / "Lua" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // A preload whose step function requires main and is done at once.
    void WriteGame(std::string_view mainScript) const
    {
        WriteScript("preload.lua", "return function() require 'main' return true end");
        WriteScript("main.lua", mainScript);
    }

    // Creates the entry component (its creation step runs at once).
    EntryPoint* CreateEntry() { return Ostrel::SceneObject::Create("Entry")->AddComponent<EntryPoint>(); }

    // Creates the entry component over mainScript and runs frames until the
    // game is started; the log is cleared afterwards.
    EntryPoint* StartGame(std::string_view mainScript)
    {
        WriteGame(mainScript);
        EntryPoint* entry = CreateEntry();
        for (int i = 0; i < 20 && !entry->IsInited(); ++i)
            RunFrames(1);
        EXPECT_TRUE(entry->IsInited()) << LogText();
        m_logs.clear();
        return entry;
    }

    // The value of a Lua expression as tostring gives it.
    std::string Eval(const std::string& expression) const { return LuaTostring(wLua::L->L(), expression); }

    // Information messages since the last clear, "LUA: " removed.
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
        {
            if (m.type != Ostrel::LogType::Log)
                continue;
            std::string_view text = m.condition;
            if (text.starts_with("LUA: "))
                text.remove_prefix(5);
            lines.emplace_back(text);
        }
        return lines;
    }

    // Every message since the last clear, one a line (failure output).
    std::string LogText() const
    {
        std::string text;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            text += std::to_string(static_cast<int>(m.type)) + ": " + m.condition + "\n";
        return text;
    }

    // Whether a message of the type contains every fragment.
    bool Logged(Ostrel::LogType type, std::initializer_list<std::string_view> fragments) const
    {
        for (const std::string& line : Messages(type))
        {
            bool all = true;
            for (std::string_view fragment : fragments)
                all = all && line.find(fragment) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }

    std::filesystem::path m_root;
    double m_now = 1000.0;
    int m_kills = 0;
};
