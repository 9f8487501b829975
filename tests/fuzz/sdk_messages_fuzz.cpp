// Fuzz target for the store update's SDK messages: the first byte picks one
// of the five methods, the rest is the message text, delivered to the store
// update's object with every handler set. A text is either read whole or
// dropped; nothing may escape, and a delivered check answer sent again in
// the SDK's own form must read back the same.
#include "platform/engine/EngineLog.h"
#include "platform/services/PublisherSdk.h"
#include "update/ProgramUpdateNHB.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{

struct Received
{
    std::optional<PublisherSdk::UpdateInfo> info;
    int calls = 0;
};

Received& Setup()
{
    static Received s_received;
    static const bool s_ready = []
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        ProgramUpdateNHB& nhb = ProgramUpdateNHB::Instance();
        nhb.m_OnCheckNeedUpdateInfoEvent = [](std::int64_t apk, const std::string& feature,
                                              std::int64_t patch, std::int32_t status, const std::string& url,
                                              std::int32_t method)
        {
            ++s_received.calls;
            s_received.info = PublisherSdk::UpdateInfo{apk, feature, patch, status, url, method};
        };
        nhb.m_OnDownloadAppProgressChangedEvent = [](std::int64_t, std::int64_t) { ++s_received.calls; };
        nhb.m_OnDownloadAppStateChangedEvent = [](std::int32_t, std::int32_t, const std::string&)
        { ++s_received.calls; };
        nhb.m_OnDownloadNHBProgressChangedEvent = [](const std::string&, std::int64_t, std::int64_t)
        { ++s_received.calls; };
        nhb.m_OnDownloadNHBStateChangedEvent = [](const std::string&, std::int32_t, std::int32_t,
                                                  const std::string&) { ++s_received.calls; };
        return true;
    }();
    (void)s_ready;
    return s_received;
}

bool SameNumbers(const PublisherSdk::UpdateInfo& a, const PublisherSdk::UpdateInfo& b)
{
    return a.newApkSize == b.newApkSize && a.patchSize == b.patchSize && a.status == b.status &&
           a.updateMethod == b.updateMethod;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const kMethods[] = {"OnCheckNeedUpdateInfo", "OnDownloadAppProgressChanged",
                                           "OnDownloadAppStateChanged", "OnDownloadNHBProgressChanged",
                                           "OnDownloadNHBStateChanged"};
    if (size == 0)
        return 0;
    Received& received = Setup();
    received = {};
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* method = kMethods[data[0] % 5];
    if (!PublisherSdk::Send(method, text) || received.calls > 1)
        std::abort();
    if (received.info)
    {
        const PublisherSdk::UpdateInfo first = *received.info;
        received = {};
        PublisherSdk::SendCheckNeedUpdateInfo(first);
        if (!received.info || !SameNumbers(first, *received.info))
            std::abort();
    }
    return 0;
}
