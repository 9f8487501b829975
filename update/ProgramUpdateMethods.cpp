// The update methods of the version description: the installer, a web page,
// the store's flows and a plain message.
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "update/Launcher.h"
#include "update/ProgramUpdate.h"
#include "update/ProgramUpdateNHB.h"
#include "update/UpdateDialogs.h"
#include "update/UpdateHost.h"
#include "update/UpdateStop.h"
#include "util/PathCombine.h"

#include <stdexcept>

namespace
{

using MessageBoxType = UpdateDialogs::MessageBoxType;

// Carries out the update method named by the version description and reports through a shared
// result. UpdateProgram picks the branch; InstallCoroutine checks platform and disk space, starts
// the Launcher and mirrors its figures to the panel and the manager until it is idle. The panel is
// kept as a handle and looked up at each use, since it may be destroyed while a routine is
// suspended.
void ShowStatus(const Ostrel::Handle<Ostrel::SceneObject>& panel, const std::string& text)
{
    if (Ostrel::SceneObject* shown = panel.Get())
        UpdateDialogs::Get().SetPanelStatus(*shown, text);
    GameUpdateManager::Instance().OnSetStatus(text);
}

} // namespace

std::string ProgramUpdate::makeLauncherTempDir()
{
    // Only the path is built; no folder is created here.
    return PathCombine(UpdateHost::Get().AssetsPath(), "temp/launcher");
}

Ostrel::Routine ProgramUpdate::UpdateProgram(VersionParam versionParam, Ostrel::SceneObject* updatePanel,
                                             std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    // Set first, so a branch that just waits, or one that throws, leaves NotSuccess. The result
    // pointer must not be null.
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    // The reference stays good across the yields because versionParam is a copy in the routine's
    // frame.
    const std::string& method = versionParam.updateMethod;
    GameUpdateManager& manager = GameUpdateManager::Instance();
    if (method == "install")
    {
        co_yield InstallCoroutine(versionParam, updatePanel, result);
    }
    else if (method == "open_url")
    {
        if (!OpenUrl(versionParam.updateUrl))
        {
            // A refused address is the one case where this branch reports Fail; an opened page
            // goes on to the waiting message with NotSuccess.
            result->value_0 = ProgramUpdateRetcode::Fail;
            co_return;
        }
        co_yield UpdateStop::WaitForever(manager.GetString("waiting for finish update"));
    }
    else if (method == "nhb")
    {
        co_yield ProgramUpdateNHB::UpdateCoroutine(versionParam, updatePanel, result);
    }
    else if (method == "pop_nhb")
    {
        co_yield ProgramUpdateNHB::PopNHBCoroutine(versionParam, updatePanel, result);
    }
    else if (method == "msg")
    {
        // For this method updateUrl holds the message text to show, not an address.
        co_yield UpdateStop::WaitForever(versionParam.updateUrl);
    }
    else
    {
        throw std::runtime_error("unsupported program_update method: " + method);
    }
}

Ostrel::Routine ProgramUpdate::InstallCoroutine(VersionParam versionParam, Ostrel::SceneObject* updatePanel,
                                                std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    GameUpdateManager& manager = GameUpdateManager::Instance();
    UpdateDialogs& dialogs = UpdateDialogs::Get();
    const Ostrel::Handle<Ostrel::SceneObject> panel(updatePanel);
    const Ostrel::RuntimePlatform platform = Ostrel::Application::Platform();
    // Elsewhere, for example on iOS, the user is told to update by hand and the result is Fail,
    // before any launcher work.
    if (platform != Ostrel::RuntimePlatform::WindowsPlayer &&
        platform != Ostrel::RuntimePlatform::WindowsEditor && platform != Ostrel::RuntimePlatform::Android)
    {
        ShowStatus(panel, manager.GetString("auto update not supported"));
        co_yield dialogs.Pop(manager.GetString("auto update not supported, please update manually"),
                             MessageBoxType::OK, std::make_shared<UpdateDialogs::MessageBoxAnswer>());
        result->value_0 = ProgramUpdateRetcode::Fail;
        co_return;
    }
    co_yield nullptr;

    // A size below 1 means there is nothing to measure against, so the disk check is skipped.
    // Otherwise the routine stays in that check until there is room.
    if (versionParam.updateSize >= 1)
        co_yield EnsureDiskSpaceWithExtraSpaceCoroutine(versionParam.updateSize);

    PatcherSpace::Launcher& launcher = PatcherSpace::Launcher::instance();
    // The configuration must be in place before startInstall. MakeDownloadFullUrls may give an
    // empty list here when it refuses the address.
    launcher.init(PatcherSpace::LauncherConfig{UpdateHost::Get().AssetsPath(), manager.GetStringTable(),
                                               versionParam.newestVersion,
                                               MakeDownloadFullUrls(versionParam.updateUrl),
                                               versionParam.updateMd5.value_or(""), makeLauncherTempDir()});
    // This handler only logs. What the user sees of the outcome comes from getErrorCode after the
    // loop. The last catch keeps an exception of another type from leaving the handler.
    launcher.startInstall(
        [](std::exception_ptr error)
        {
            try
            {
                std::rethrow_exception(error);
            }
            catch (const std::exception& e)
            {
                Ostrel::EngineLog::LogException(e.what());
            }
            catch (...)
            {
                Ostrel::EngineLog::LogError("The installer ended with an unknown exception");
            }
        });

    // The thread's last figures are shown before the routine goes on, at the
    // second poll after it ended.
    for (int pollsAfterEnd = 0;;)
    {
        // The short circuit keeps the count still while the launcher is busy. If it is first idle
        // at poll 5, the count becomes 1 and the figures are drawn once more; poll 6 makes it 2
        // and leaves.
        if (!launcher.isBusy() && ++pollsAfterEnd >= 2)
            break;
        const std::int64_t totalSize = launcher.getUpdateTotalSize();
        const double progress = launcher.getTotalProgress();
        // Progress is a fraction of the total: 0.25 of 4194304 bytes reads "1.00 MB/4.00 MB".
        // While the total is unknown the text stays empty.
        const std::string progressText =
            totalSize < 1
                ? std::string()
                : FormatFileSize(static_cast<std::int64_t>(progress * static_cast<double>(totalSize))) + "/" +
                      FormatFileSize(totalSize);
        if (Ostrel::SceneObject* shown = panel.Get())
            dialogs.SetPanelProgress(*shown, static_cast<float>(progress), progressText);
        ShowStatus(panel, launcher.getStatusText());
        manager.OnSetProgress(progressText);
        co_yield nullptr;
    }

    // Set before the switch, so it holds for each error code. Failure and lack of space are told
    // to the user by the waiting message, not by the result, and Cancel ends the routine at once.
    result->value_0 = ProgramUpdateRetcode::Success;
    switch (launcher.getErrorCode())
    {
    case PatcherSpace::Launcher::ErrorCode::OK:
        // The system's installer has the package now.
        co_yield UpdateStop::WaitForever(manager.GetString("waiting for finish install"));
        break;
    case PatcherSpace::Launcher::ErrorCode::Fail:
        co_yield UpdateStop::WaitForever(manager.GetString("update failed"));
        break;
    case PatcherSpace::Launcher::ErrorCode::NoSpace:
        co_yield UpdateStop::WaitForever(manager.GetString("no disk space"));
        break;
    case PatcherSpace::Launcher::ErrorCode::Cancel:
        break;
    }
}
