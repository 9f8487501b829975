// Shared set-up of the expansion-file and extraction tests: the update
// fixture with nginx on loopback serving "bin/obb/...", settable download
// addresses, plenty of free disk space unless a test says otherwise, the
// expansion configuration written as a streaming asset, and a runner that
// drives a routine frame by frame until it ends or a bound is reached.
#pragma once

#include "host/KTRuntime.h"
#include "platform/native/AssetFileLayers.h"
#include "platform/services/AndroidJavaObject.h"
#include "resources/MD5Helper.h"
#include "support/NginxServer.h"
#include "support/ReadWholeFile.h"
#include "update/ObbHelper.h"
#include "update/PlatformConfig.h"
#include "update/UpdateFixture.h"
#include "util/MainThreadTask.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <span>
#include <thread>

namespace UpdateTesting
{

class ObbFixture : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        MainThreadTask::Init();
        m_nginx = std::make_unique<NginxServer>("obb");
        ProgramUpdate::m_diskFreeSpaceSource = [] { return std::int64_t(1) << 40; };
        AndroidJavaObject::ClearAnswers();
    }

    void TearDown() override
    {
        for (int layer = 0; layer <= 3; ++layer)
            AssetFileLayers::Instance().RemoveLayer(layer);
        ObbHelper::ClearStaticState();
        PlatformConfig::SetResourceUpdateConfig(pugi::xml_node());
        ProgramUpdate::m_diskFreeSpaceSource = nullptr;
        AndroidJavaObject::ClearAnswers();
        KTRuntime::ClearStaticState();
        m_nginx.reset();
        UpdateFixture::TearDown();
    }

    // The download addresses of version.xml.
    void SetAddresses(const std::vector<std::string>& urls)
    {
        std::string text = "<resource_update>";
        for (const std::string& url : urls)
            text += "<address url=\"" + url + "\"/>";
        text += "</resource_update>";
        ASSERT_TRUE(m_addresses.load_string(text.c_str()));
        PlatformConfig::SetResourceUpdateConfig(m_addresses.document_element());
    }

    // The nginx root as the one address, with a closed port before it when
    // failover is asked for.
    void ServeFromNginx(bool closedPortFirst = false)
    {
        std::vector<std::string> urls;
        if (closedPortFirst)
            urls.push_back("http://127.0.0.1:" + std::to_string(NginxServer::FreePort()));
        urls.push_back(m_nginx->Url(""));
        SetAddresses(urls);
    }

    struct ConfiguredFile
    {
        int versionCode;
        std::string content;
    };

    // Writes config/obb_config.xml for the files, with their MD5 and size.
    void WriteObbConfig(const std::vector<ConfiguredFile>& files, bool googlePlay = false) const
    {
        std::string text = std::string("<obb_config isGooglePlayStorePackage=\"") +
                           (googlePlay ? "true" : "false") + "\">\n";
        for (const ConfiguredFile& file : files)
            text += "<obb_file versionCode=\"" + std::to_string(file.versionCode) + "\" md5=\"" +
                    Md5(file.content) + "\" size=\"" + std::to_string(file.content.size()) + "\"/>\n";
        WriteStreamingAsset("config/obb_config.xml", text + "</obb_config>");
    }

    // Serves content as the remote file of expansion file i.
    void Serve(int i, const std::string& content) const
    {
        WriteFile(m_nginx->Root() / "bin/obb" / ObbHelper::GetObbRemoteFileName(i), content);
    }

    static std::string Md5(const std::string& content)
    {
        return MD5Helper::CalcMD5(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    }

    std::filesystem::path ObbDir() const { return m_root / "assets/obb"; }

    // Starts the routine; returns the flag that turns true when it ended.
    std::shared_ptr<bool> Start(Ostrel::Routine routine)
    {
        auto ended = std::make_shared<bool>(false);
        KTRuntime::Instance().StartRoutine(
            [](Ostrel::Routine inner, std::shared_ptr<bool> done) -> Ostrel::Routine
            {
                co_yield std::move(inner);
                *done = true;
            }(std::move(routine), ended));
        return ended;
    }

    // Frames until done() holds, at most a bound of them (the worker threads
    // get a moment between frames); whether it held.
    template <class Done> bool RunUntil(Done done, int maxFrames = 20000)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            if (done())
                return true;
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    bool Logged(const std::string& text) const
    {
        for (const EngineTesting::LoggedMessage& message : m_logs)
            if (message.condition.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<NginxServer> m_nginx;
    pugi::xml_document m_addresses;
};

} // namespace UpdateTesting
