// PublisherSdk: the stand-in of the publishing firm's mobile SDK, the
// Android class "com.mirabel.qsdk.api.QGPlatform". The host calls it through
// AndroidJavaBridge, which records the calls; Calls reads them back. The
// SDK answers with five messages, each an XML element whose children carry
// the values as element text, delivered through the engine's message
// delivery to the listener object "ProgramUpdateNHB". Tests send them with
// the Send* members (or any text with Send). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PublisherSdk
{
public:
    static constexpr const char* kClassName = "com.mirabel.qsdk.api.QGPlatform";
    static constexpr const char* kListenerObject = "ProgramUpdateNHB";

    struct UpdateInfo
    {
        std::int64_t newApkSize = 0;
        std::string newFeature;
        std::int64_t patchSize = 0;
        std::int32_t status = 0;
        std::string updateDownloadUrl;
        std::int32_t updateMethod = 0;
    };

    // The host's calls of the class since the recorder was cleared, one a
    // line: "QGCheckNeedUpdate()", "QGStartSaveUpdate(true)".
    static std::vector<std::string> Calls();

    // The messages; each says whether a receiver took it.
    static bool SendCheckNeedUpdateInfo(const UpdateInfo& info);
    static bool SendDownloadAppProgressChanged(std::int64_t receiveDataLen, std::int64_t totalDataLen);
    static bool SendDownloadAppStateChanged(std::int32_t state, std::int32_t errorCode,
                                            const std::string& errorMsg);
    static bool SendDownloadNHBProgressChanged(const std::string& url, std::int64_t receiveDataLen,
                                               std::int64_t totalDataLen);
    static bool SendDownloadNHBStateChanged(const std::string& url, std::int32_t state,
                                            std::int32_t errorCode, const std::string& errorMsg);
    // Any text as the message method.
    static bool Send(const std::string& method, const std::string& text);
};
