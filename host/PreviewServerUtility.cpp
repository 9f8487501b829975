// The preview mode of this run and the preview flag file of the next.
#include "host/PreviewServerUtility.h"

#include "host/EntryPointParam.h"
#include "host/EntryPointSettings.h"
#include "host/KTGame.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "update/ProgramUpdate.h"
#include "util/PathCombine.h"
#include "util/StopGameCleaner.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace
{

// The initializer runs only for its side effect, registering the game-stop reset during static
// initialization; nothing reads the bool.
[[maybe_unused]] const bool s_resetRegistered =
    StopGameCleaner::Register(&PreviewServerUtility::ClearStaticState);

bool IsNoResourceUpdate()
{
    return KTGame::EntrySettings().IsNoResourceUpdate();
}

} // namespace

std::string PreviewServerUtility::GetPreviewModeFlagPath()
{
    const std::string& assetsPath = EntryPointParam::AssetsPath();
    // Every reader and writer of the flag builds its path here, so before the assets folder is
    // known they all throw instead of reporting "no flag".
    if (assetsPath.empty())
        throw std::runtime_error("AssetsPath not set when GetPreviewModeFlagPath");
    return PathCombine(assetsPath, "preview_mode.flag");
}

void PreviewServerUtility::SetPreviewModeForNextRun(bool value)
{
    const std::filesystem::path path = GetPreviewModeFlagPath();
    std::error_code error;
    if (value)
    {
        // The error of this call is not examined: if the folder cannot be made, the open below
        // fails too, and that is the failure that gets logged.
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            Ostrel::EngineLog::LogWarning("cannot create the preview flag file " + path.string());
        return;
    }
    // A flag file that is already missing is no error for remove, so switching the flag off twice
    // logs nothing.
    std::filesystem::remove(path, error);
    if (error)
        Ostrel::EngineLog::LogWarning("cannot delete the preview flag file " + path.string() + ": " +
                                      error.message());
}

bool PreviewServerUtility::GetPreviewModeForNextRun()
{
    std::error_code error;
    // With the error_code overload a failed lookup reads as "no flag" instead of throwing; only a
    // missing assets path still throws.
    return std::filesystem::exists(GetPreviewModeFlagPath(), error);
}

bool PreviewServerUtility::HasPreviewModeFlag()
{
    if (!s_previewModeFlagLoaded)
    {
        // The loaded mark is set after the lookup, so when the path throws, the cache stays
        // unloaded and the next call tries again.
        s_hasPreviewModeFlag = GetPreviewModeForNextRun();
        s_previewModeFlagLoaded = true;
    }
    return s_hasPreviewModeFlag;
}

void PreviewServerUtility::SetPreviewModeFlagImmediate(bool value)
{
    // The file goes first: if the path throws, the cache keeps its old value. A failed write is
    // only logged, so the cache then holds the new value although the disk does not.
    SetPreviewModeForNextRun(value);
    s_hasPreviewModeFlag = value;
    s_previewModeFlagLoaded = true;
}

bool PreviewServerUtility::SupportPreview()
{
    return ProgramUpdate::m_hasPreviewDirServer;
}

bool PreviewServerUtility::IsProgramVersionPreviewSpecified(std::int32_t version)
{
    return ProgramUpdate::IsProgramVersionPreviewSpecified(version);
}

bool PreviewServerUtility::IsCurrentVersionPreviewSpecified()
{
    // The resource-update test must stay on the left: with it off, the version record, whose
    // loading can throw, is not touched.
    return !IsNoResourceUpdate() &&
           IsProgramVersionPreviewSpecified(ProgramUpdate::GetProgramCurrentVersion());
}

bool PreviewServerUtility::GetPreviewMode()
{
    if (IsNoResourceUpdate() || !SupportPreview())
        return false;
    // A preview-specified version wins over the flag, which is then not even looked up. With the
    // flag off and such a version the mode is still on, which is why CanTurnOffPreviewMode is
    // false in that case.
    return IsCurrentVersionPreviewSpecified() || HasPreviewModeFlag();
}

void PreviewServerUtility::InitStaticFields()
{
    // The next HasPreviewModeFlag reads the disk again, so a SetPreviewModeForNextRun made earlier
    // in this run takes effect from then on.
    s_previewModeFlagLoaded = false;
    s_hasPreviewModeFlag = false;
}

using LuaBind::StaticMethod;

KT_BIND_CLASS(
    PreviewServerUtility, HostObject, "PreviewServerUtility", true,
    StaticMethod<&PreviewServerUtility::GetPreviewModeFlagPath>("GetPreviewModeFlagPath"),
    StaticMethod<&PreviewServerUtility::SetPreviewModeForNextRun>("SetPreviewModeForNextRun"),
    StaticMethod<&PreviewServerUtility::GetPreviewModeForNextRun>("GetPreviewModeForNextRun"),
    StaticMethod<&PreviewServerUtility::HasPreviewModeFlag>("HasPreviewModeFlag"),
    StaticMethod<&PreviewServerUtility::SetPreviewModeFlagImmediate>("SetPreviewModeFlagImmediate"),
    StaticMethod<&PreviewServerUtility::SupportPreview>("SupportPreview"),
    StaticMethod<&PreviewServerUtility::IsProgramVersionPreviewSpecified>("IsProgramVersionPreviewSpecified"),
    StaticMethod<&PreviewServerUtility::IsCurrentVersionPreviewSpecified>("IsCurrentVersionPreviewSpecified"),
    StaticMethod<&PreviewServerUtility::CanTurnOffPreviewMode>("CanTurnOffPreviewMode"),
    StaticMethod<&PreviewServerUtility::GetPreviewMode>("GetPreviewMode"),
    StaticMethod<&PreviewServerUtility::InitStaticFields>("InitStaticFields"),
    StaticMethod<&PreviewServerUtility::ClearStaticState>("ClearStaticState"));
