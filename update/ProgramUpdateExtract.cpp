// The extraction of the packaged base resources into the assets folder, with
// its worker thread and progress display.
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "resources/AFileWrapper.h"
#include "resources/StreamingAssetHelper.h"
#include "update/ObbHelper.h"
#include "update/ProgramUpdate.h"
#include "update/UIPanelUpdate.h"
#include "update/UpdateHost.h"
#include "util/PathCombine.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace
{

// Replaces the extracted base resources with the packaged ones when the package holds a newer
// version. The coroutine runs on the main thread: it checks versions, expansion files and disk
// space, then starts a worker that copies the packs. The two share only three atomics for
// progress, success and completion, which the coroutine polls once per frame. The version file is
// written after all packs are in place, so its presence marks a complete copy.
constexpr const char* kVersionFile = "res_base_version.xml";

// The folder must exist already, as opening the stream does not create it. Closing before the test
// matters: a write that fails only when the buffer is flushed then still yields false.
bool WriteVersionFile(const std::string& destDir, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(destDir) / kVersionFile;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

} // namespace

// Ends through onFinish on success, on a failed copy and on an exception, since the coroutine
// waits for that call. Files copied before a failure stay in the destination.
void ProgramUpdate::ExtractResBaseWorker(const std::vector<PackageFileInfo>& list,
                                         const std::string& sourceDir, const std::string& destDir,
                                         const std::function<void(float)>& onProgressChanged,
                                         const std::function<void(bool)>& onFinish)
{
    try
    {
        const std::int64_t total = CalcPackageFileListTotalSize(list);
        std::int64_t copied = 0;
        onProgressChanged(0.0f);
        for (const PackageFileInfo& info : list)
        {
            const std::string destination = PathCombine(destDir, info.filePath);
            std::error_code ec;
            // A folder that already exists is no error here.
            std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), ec);
            if (ec || !AFileWrapper::exp_CopyPackageFile(PathCombine(sourceDir, info.filePath), destination))
            {
                Ostrel::EngineLog::LogError("Failed to copy package file '" + info.filePath +
                                            "' to: " + destination);
                onFinish(false);
                return;
            }
            // Progress moves only after a whole file: sizes 30 and 70 report 0.3 and then 1.0.
            copied += info.fileSize;
            // Files that are all empty would divide by zero; the final report of 1.0 covers them.
            if (total > 0)
                onProgressChanged(
                    static_cast<float>(static_cast<double>(copied) / static_cast<double>(total)));
        }
        onProgressChanged(1.0f);
        onFinish(true);
    }
    catch (const std::exception& error)
    {
        // An exception that left the thread function would end the process through std::terminate.
        Ostrel::EngineLog::LogError(std::string("ExtractResBaseWorker: ") + error.what());
        onFinish(false);
    }
}

Ostrel::Routine
ProgramUpdate::ExtractResBaseCoroutine(VersionParam versionParam, Ostrel::SceneObject* updatePanel,
                                       std::shared_ptr<GameUpdateManager::ProgramResult> result)
{
    const Ostrel::Handle<Ostrel::SceneObject> panel(updatePanel);
    // Stands for every early return that sets nothing else, which here means the expansion files
    // could not be made ready.
    result->value_0 = ProgramUpdateRetcode::NotSuccess;
    GameUpdateManager& manager = GameUpdateManager::Instance();
    if (!versionParam.extractResBase)
    {
        result->value_0 = ProgramUpdateRetcode::Success;
        co_return;
    }
    const int extracted = LoadResBaseVersion(ResBaseType::Assets, false);
    const int packaged = LoadResBaseVersion(ResBaseType::SteamingAssets, false);
    // Equal versions need no copy. A copy without a version file counts as 0, so an interrupted
    // extraction is redone whenever the packaged version is above 0.
    if (packaged <= extracted)
    {
        result->value_0 = ProgramUpdateRetcode::Success;
        co_return;
    }
    const UpdateHost& host = UpdateHost::Get();
    const std::string source = host.ResBaseFullPath(ResBaseType::SteamingAssets, false);
    const std::string destination = host.ResBaseFullPath(ResBaseType::Assets, false);
    std::error_code ec;
    if (std::filesystem::exists(destination, ec))
    {
        // The old folder goes as a whole, so packs of two versions do not mix. Its version file
        // goes too, and the space it took counts as free in the disk check further down.
        std::filesystem::remove_all(destination, ec);
        if (ec)
            Ostrel::EngineLog::LogError("Failed to delete " + destination + ": " + ec.message());
    }

    if (!ObbHelper::IsLocalFilesReady())
    {
        const double obbSize = static_cast<double>(ObbHelper::TotalObbSize());
        const double packageSize =
            static_cast<double>(CalcPackageFileListTotalSize(CollectPackageFileList(false)));
        // Expansion files of 600 beside packs of 400 give 0.6, so nothing is downloaded or
        // extracted and the stage counts as done. With 300 and 700 the share is 0.3 and they are
        // fetched.
        if (obbSize / (obbSize + packageSize) >= 0.5)
        {
            result->value_0 = ProgramUpdateRetcode::Success;
            co_return;
        }
        co_yield ObbHelper::DownloadObbCoroutine(panel.Get());
    }
    // Readiness is tested again because the download may have ended without the files. The mount
    // is attempted only when they are there.
    if (!ObbHelper::IsLocalFilesReady() || !ObbHelper::SetupAssetFILEWrapper())
        co_return;

    // Collected only after the mount, so that packs held in the expansion files can be listed as
    // well.
    const std::vector<PackageFileInfo> list = CollectPackageFileList(false);
    co_yield EnsureDiskSpaceWithExtraSpaceCoroutine(CalcPackageFileListTotalSize(list));

    // A fresh state for every extraction.
    s_ExtractResBaseCoroutine_bFinished = false;
    // The reset has to precede the thread: a finished flag left from an earlier run would end the
    // polling loop at once.
    s_ExtractResBaseCoroutine_bSuccess = false;
    s_ExtractResBaseCoroutine_progress = 0.0f;
    // The worker gets its own copies of the list and paths. The jthread joins when it is
    // destroyed, so leaving the routine early blocks until the copying has ended.
    const std::jthread worker(
        [list, source, destination]
        {
            ExtractResBaseWorker(
                list, source, destination,
                [](float progress) { s_ExtractResBaseCoroutine_progress = progress; },
                [](bool success)
                {
                    // Success is stored before the finished flag, so once the coroutine sees the
                    // flag, it reads the matching result.
                    s_ExtractResBaseCoroutine_bSuccess = success;
                    s_ExtractResBaseCoroutine_bFinished = true;
                });
        });
    const std::string format = manager.GetString("extracting res base, {0}% finished");
    while (!s_ExtractResBaseCoroutine_bFinished)
    {
        // Read once, so the bar and the text show the same value within a frame.
        const float progress = s_ExtractResBaseCoroutine_progress;
        // The percentage is cut, not rounded: 0.459 shows as 45.
        const std::string status =
            ProgramUpdate::FormatText(format, {std::to_string(static_cast<int>(progress * 100.0f))});
        if (Ostrel::SceneObject* shown = panel.Get())
        {
            if (auto* view = shown->GetComponent<UIPanelUpdate>())
            {
                view->SetProgress(progress);
                view->SetStatusText(status);
                view->SetProgressText("");
            }
        }
        manager.OnSetStatus(status);
        manager.OnSetProgress("");
        co_yield nullptr;
    }

    if (!s_ExtractResBaseCoroutine_bSuccess)
    {
        result->value_0 = ProgramUpdateRetcode::Fail;
        co_return;
    }
    // The version text comes from the package itself, so the finished copy carries the same
    // version and the next comparison finds nothing to do.
    const std::optional<std::string> versionText =
        StreamingAssetHelper::ReadFileText(PathCombine(host.ResBaseRelativePath(false), kVersionFile));
    if (!versionText || !WriteVersionFile(destination, *versionText))
    {
        Ostrel::EngineLog::LogError("Failed to write " + PathCombine(destination, kVersionFile));
        // The packs are complete at this point, but without a version file the copy would read as
        // version 0, so the extraction counts as failed.
        result->value_0 = ProgramUpdateRetcode::Fail;
        co_return;
    }
    result->value_0 = ProgramUpdateRetcode::Success;
}
