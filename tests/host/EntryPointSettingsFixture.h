// Shared set-up of the entry settings tests: the engine fixture (captured
// log) with the application folders under a fresh temporary root, helpers
// that write streaming assets and override copies, and the static state of
// the settings restored afterwards.
#pragma once

#include "host/EntryPointSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "resources/StreamingAssetHelper.h"
#include "support/PatcherLocalVersion.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class EntryPointSettingsFixture : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("kt_settings_") + test->test_suite_name() + "_" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_root = (std::filesystem::path(::testing::TempDir()) / name).string();
        std::filesystem::remove_all(m_root);
        Ostrel::Application::SetRootFolder(m_root);
        ResetStatics();
    }

    void TearDown() override
    {
        ResetStatics();
        std::filesystem::remove_all(m_root);
        EngineFixture::TearDown();
    }

    static void ResetStatics()
    {
        StreamingAssetHelper::ClearDebugBaseDir();
        EntryPointSettings::SetShowPrologue(false);
        EntryPointSettings::SetUsePrologueRes(false);
        ProgramUpdate::m_isEvaluation = false;
        ProgramUpdate::m_isEvaluationUpdate = false;
        PlatformConfig::ClearCache();
        PlatformConfig::SetResourceUpdateConfig({});
    }

    static void WriteFile(const std::filesystem::path& path, std::string_view text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A file of the packaged streaming assets.
    static void WriteStreamingAsset(const std::string& relative, std::string_view text)
    {
        WriteFile(std::filesystem::path(Ostrel::Application::StreamingAssetsPath()) / relative, text);
    }

    // The packaged entry configuration with the given root attributes.
    static void WriteConfig(std::string_view attributes)
    {
        WriteStreamingAsset("entrypoint/standard.xml", "<config " + std::string(attributes) + "/>");
    }

    bool Logged(Ostrel::LogType type, std::string_view text) const
    {
        return std::any_of(m_logs.begin(), m_logs.end(),
                           [&](const EngineTesting::LoggedMessage& m)
                           { return m.type == type && m.condition == text; });
    }

    std::string m_root;
};
