// The directory stage: the directory servers tried in turn, the debug files
// in their place, offline play and the version description.
#include "update/ProgramUpdate.h"

#include "net/vexo/DirClient.h"
#include "platform/base/WholeFile.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "update/PlatformConfig.h"
#include "update/UpdateHost.h"
#include "update/Velmora.h"
#include "util/PathCombine.h"
#include "util/WholeNumber.h"

#include <filesystem>
#include <limits>
#include <vector>

namespace
{

// Tries per address, and their time-outs in seconds of real time.
constexpr int kTriesPerAddress = 2;
constexpr double kFirstTryTimeout = 6.0;
// An address that never answers costs 6 + 3 = 9 seconds, so two such addresses hold the pass for
// about 18.
constexpr double kSecondTryTimeout = 3.0;
// The probes after a time-out and after the success.
constexpr int kTimeoutPingCount = 30;
constexpr int kSuccessPingCount = 5;
// In milliseconds, unlike the time-outs of the tries above.
constexpr int kProbeTimeoutMs = 3000;

struct DirAddress
{
    std::string host;
    std::int32_t port = 0;
};

// Reads the servers in document order. As a side effect it records whether a preview section
// exists, so HasPreviewDirServer only tells something after a pass has begun.
std::vector<DirAddress> ReadDirAddresses(bool previewMode)
{
    pugi::xml_node dirServer = PlatformConfig::GetUpdateEntryConfig("dir_server");
    const pugi::xml_node preview = dirServer.child("preview");
    ProgramUpdate::m_hasPreviewDirServer = static_cast<bool>(preview);
    // Preview mode without a preview section falls back to the normal servers.
    if (previewMode && preview)
        dirServer = preview;
    std::vector<DirAddress> addresses;
    for (const pugi::xml_node address : dirServer.children("address"))
    {
        const char* portText = address.attribute("port").value();
        const std::optional<std::int32_t> port = ParseWholeNumber<std::int32_t>(portText);
        // One bad port rejects the whole list before any server is contacted.
        if (!port)
            throw std::invalid_argument(std::string("config/update_entry.xml: the port \"") + portText +
                                        "\" is not a number");
        addresses.push_back({address.attribute("host").value(), *port});
    }
    return addresses;
}

void ReportStep(const char* code, const DirAddress& address)
{
    // Kept in a local so that the pointer passed below stays valid during the call.
    const std::string port = std::to_string(address.port);
    VM::Velmora::LogStepLogReport(code, address.host.c_str(), port.c_str());
}

bool HasGotInfo()
{
    return VEXO::DirClient::GetInstance()->HasGotInfo();
}

} // namespace

// The files are read again on every call, so a changed debug file takes effect with the next pass.
void ProgramUpdate::LoadDebugDirInfo(bool previewMode)
{
    std::filesystem::path folder = PathCombine(UpdateHost::Get().AssetsPath(), "dir");
    if (previewMode)
        folder /= "preview";
    VEXO::DirClient::OverrideInfo(TryReadWholeFile(folder / "version.xml"),
                                  TryReadWholeFile(folder / "version.txt"),
                                  TryReadWholeFile(folder / "serverlist.xml"));
}

// Ends in the same way whether a server answered or all tries ran out. The caller has to ask the
// directory client whether information arrived.
Ostrel::Routine ProgramUpdate::GetDirInfoOnceCoroutine(bool verboseLog, bool previewMode, bool vmLog)
{
    LoadDebugDirInfo(previewMode);
    const std::vector<DirAddress> addresses = ReadDirAddresses(previewMode);
    const int tries = kTriesPerAddress * static_cast<int>(addresses.size());
    for (int tryIndex = 0; tryIndex < tries; ++tryIndex)
    {
        // Tries 0 and 1 go to the first address, 2 and 3 to the second. An empty list gives no
        // tries, so this index stays in range.
        const DirAddress& address = addresses[tryIndex / kTriesPerAddress];
        const std::string endpoint = address.host + ":" + std::to_string(address.port);
        if (verboseLog)
            Ostrel::EngineLog::Log("Connenting to dir server " + endpoint);
        Ostrel::EngineLog::LogWarning("[dir] Connecting to dir server " + endpoint +
                                      ",tryTime:" + std::to_string(tryIndex + 1));
        const auto session = VEXO::DirClient::RequestInfo(address.host, address.port);
        const double start = Ostrel::Time::RealtimeSinceStartupAsDouble();
        // Odd indexes are the second try of an address and get the shorter time-out.
        const double timeout = tryIndex % 2 == 1 ? kSecondTryTimeout : kFirstTryTimeout;
        // The information is tested before the clock, so no frame is spent waiting when it is
        // already there.
        while (!HasGotInfo() && Ostrel::Time::RealtimeSinceStartupAsDouble() - start <= timeout)
            co_yield nullptr;
        if (!HasGotInfo())
        {
            // The timed-out request is given up before the next try opens another one.
            VEXO::DirClient::AbortRequest(session);
            Ostrel::EngineLog::LogWarning("[dir] get dir info time out" + address.host);
            UpdateHost::Get().LogFile("get dir info time out", "DIR");
            if (vmLog)
            {
                ReportStep(VM::VelmoraLog::STEP_DIR_CONNECT_TIMEOUT, address);
                VM::Velmora::LogPing(address.host, kTimeoutPingCount, kProbeTimeoutMs);
                VM::Velmora::LogTracert(address.host, kProbeTimeoutMs);
            }
            // Tested again because information may be there by now. The try then counts as
            // connected, and telemetry gets both the time-out and the success.
            if (!HasGotInfo())
                continue;
        }
        if (vmLog)
        {
            ReportStep(VM::VelmoraLog::STEP_DIR_CONNECTED, address);
            VM::Velmora::LogPing(address.host, kSuccessPingCount, kProbeTimeoutMs);
        }
        co_return;
    }
}

// A plain function and not a coroutine: the flag file is consulted at the call, not when the
// returned routine first runs.
Ostrel::Routine ProgramUpdate::GetDirInfoOnceCoroutine(bool verboseLog, bool vmLog)
{
    return GetDirInfoOnceCoroutine(verboseLog, UpdateHost::Get().HasPreviewModeFlag(), vmLog);
}

Ostrel::Routine ProgramUpdate::GetDirInfoCoroutine(std::shared_ptr<GameUpdateManager::IUpdateView> view,
                                                   bool previewMode)
{
    // Must come before the debug files and the pass. Information left from an earlier pass would
    // otherwise end the first wait at once, and clearing later would drop what the debug files
    // supplied.
    VEXO::DirClient::ClearInfo();
    LoadDebugDirInfo(previewMode);
    view->OnUIEvent(GameUpdateManager::UpdateViewEventType::DirRefreshStart);
    co_yield GetDirInfoOnceCoroutine(true, previewMode, true);

    UpdateHost& host = UpdateHost::Get();
    if (!HasGotInfo())
    {
        // Offline play leaves the parameters and flags of any earlier description in place and
        // sends no DirRefreshFinish.
        GameUpdateManager::Instance().SetbOfflinePlay(true);
        host.SetNoUpdates();
        co_return;
    }

    const std::string text = VEXO::DirClient::GetVersion().value_or("");
    host.LogFile(text, "versionxml");
    // C++ does not allow co_yield inside a catch handler, so the handler only sets this flag and
    // the message box follows after it.
    bool formatError = false;
    try
    {
        // Everything is read into a local first, so a description that fails to parse changes none
        // of the statics. Only VersionFormatError is handled below; an error from the program's
        // own version record passes through to whoever runs the routine.
        VersionDescription description =
            ReadVersionDescription(text, PlatformConfig::GetSpecialRegion(), GetProgramCurrentVersion());
        m_versionParam = std::move(description.param);
        m_isEvaluation = description.isEvaluation;
        m_isEvaluationUpdate = description.isEvaluationUpdate;
        m_velmoraEnabled = description.velmoraEnabled;
        // The node is only a handle into its document. The configuration gets the new node before
        // the next line releases the previous document, so it does not point into freed memory in
        // between.
        PlatformConfig::SetResourceUpdateConfig(description.resourceUpdate);
        s_versionDocument = std::move(description.document);
    }
    catch (const VersionFormatError& error)
    {
        Ostrel::EngineLog::LogWarning("version.xml has format error");
        Ostrel::EngineLog::LogException(error.what());
        formatError = true;
    }
    if (formatError)
    {
        co_yield UpdateDialogs::Get().Pop(GameUpdateManager::Instance().GetString("update server has error"),
                                          UpdateDialogs::MessageBoxType::None, nullptr);
        // Never returning keeps the start-up from going on without a usable description. The
        // longest wait is still finite, hence the loop.
        for (;;)
            co_yield Ostrel::WaitSeconds{std::numeric_limits<float>::max()};
    }
    view->OnUIEvent(GameUpdateManager::UpdateViewEventType::DirRefreshFinish);
}

Ostrel::Routine ProgramUpdate::GetDirInfoCoroutine(std::shared_ptr<GameUpdateManager::IUpdateView> view)
{
    return GetDirInfoCoroutine(std::move(view), UpdateHost::Get().HasPreviewModeFlag());
}

// The view keeps a handle to the panel, so it may outlive it.
std::shared_ptr<ProgramUpdate::DirRefreshView>
ProgramUpdate::CreateDirRefreshView(Ostrel::SceneObject* updatePanel)
{
    return std::make_shared<DirRefreshView>(updatePanel);
}

void ProgramUpdate::DirRefreshView::OnUIEvent(GameUpdateManager::UpdateViewEventType e)
{
    if (e != GameUpdateManager::UpdateViewEventType::DirRefreshStart)
        return;
    GameUpdateManager& manager = GameUpdateManager::Instance();
    const std::string text = manager.GetString("checking for update");
    if (Ostrel::SceneObject* panel = m_updatePanel.Get())
        UpdateDialogs::Get().SetPanelStatus(*panel, text);
    // Set even when the panel is gone, so the manager's status does not depend on it.
    manager.OnSetStatus(text);
}

Ostrel::Routine
ProgramUpdate::DirRefreshView::PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                             std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result)
{
    return UpdateDialogs::Get().Pop(std::move(message), type, std::move(result));
}
