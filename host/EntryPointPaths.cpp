// The folders of the entry settings: assets base and assets folders, the
// base-resource folders and the development-assets folder.
#include "host/EntryPointSettings.h"

#include "host/EntryPointParam.h"
#include "host/PreviewServerUtility.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "util/PathCombine.h"

#include <stdexcept>

// Derives the folders of the entry settings from one assets base, chosen by the form of
// RelativeAssetsPath, with the resource suffix joined on last. Flag files, the statistics file and
// the development folder ask for the base with both switches off, so their location does not move
// with the prologue or preview mode. The two setup methods store their results, so
// m_UsePrologueRes must be settled before they run; a later change of the switch does not alter
// the stored paths.
std::string EntryPointSettings::GetAssetPath(bool bUsePrologueRes, bool previewMode) const
{
    std::string base;
    if (m_RelativeAssetsPath.empty())
        base = Ostrel::Application::PersistentDataPath();
    else if (m_RelativeAssetsPath.starts_with("./") || m_RelativeAssetsPath.starts_with("../"))
        base = Ostrel::Application::DataPath() + "/" + m_RelativeAssetsPath;
    else
        base = m_RelativeAssetsPath;
    return PathCombine(base, GetResPathSuffix(bUsePrologueRes, previewMode));
}

std::string EntryPointSettings::GetAssetPath(bool bUsePrologueRes) const
{
    return GetAssetPath(bUsePrologueRes, PreviewServerUtility::GetPreviewMode());
}

std::string EntryPointSettings::GetResPathSuffix(bool bUsePrologueRes, bool previewMode)
{
    if (bUsePrologueRes && previewMode)
        throw std::invalid_argument("bUsePrologueRes and previewMode can not be set at the same time");
    if (bUsePrologueRes)
        return "prologue";
    if (previewMode)
        return "preview";
    return {};
}

std::string EntryPointSettings::GetResPathSuffix()
{
    // Inherits the exception of the two-argument form when prologue resources are in use while the
    // preview mode is on.
    return GetResPathSuffix(m_UsePrologueRes, PreviewServerUtility::GetPreviewMode());
}

std::string EntryPointSettings::GetResBaseRelativePath(bool bUsePrologueRes)
{
    return bUsePrologueRes ? PathCombine("res_base", "prologue") : std::string("res_base");
}

std::string EntryPointSettings::GetResBaseFullPath(ResBaseType resBaseType, bool bUsePrologueRes) const
{
    switch (resBaseType)
    {
    case ResBaseType::Assets:
        // The prologue part enters twice, once as the suffix of the assets folder and once below
        // res_base: a base of /data gives /data/prologue/res_base/prologue. Preview is passed as
        // false, so the combination that throws cannot arise.
        return PathCombine(GetAssetPath(bUsePrologueRes, false), GetResBaseRelativePath(bUsePrologueRes));
    case ResBaseType::SteamingAssets:
        return "assets://" + GetResBaseRelativePath(bUsePrologueRes);
    }
    // Reached only by a value that matches neither case above.
    throw std::invalid_argument("invalid resBaseType");
}

std::string EntryPointSettings::GetDevAssetFolderName()
{
    return m_UsePrologueRes ? "devassets_prologue" : "devassets";
}

std::string EntryPointSettings::GetRealDevAssetSVN() const
{
    if (!(m_DevMode && m_UsePrologueRes))
        return m_DevAssetsSVN;
    const std::size_t last = m_DevAssetsSVN.rfind("/assets");
    // Without an assets folder there is no prologue variant to name.
    if (last == std::string::npos)
        return m_DevAssetsSVN;
    // Everything from the last "/assets" on is replaced: "repo/trunk/assets" becomes
    // "repo/trunk_prologue/assets".
    return m_DevAssetsSVN.substr(0, last) + "_prologue/assets";
}

std::string EntryPointSettings::GetFlagFilePath(const std::string& flagName) const
{
    // Flags stay in the unsuffixed base because InitPrologueSettings reads them to decide whether
    // the prologue suffix applies at all.
    return PathCombine(GetAssetPath(false, false), flagName + ".flag");
}

std::string EntryPointSettings::GetOrvelPrologueStatFilePath() const
{
    return PathCombine(GetAssetPath(false, false), "prologueloadedrespaths.txt");
}

void EntryPointSettings::SetupAssetsPath()
{
    // The preview mode is left out of the stored path; the preview flag read below is only logged.
    m_AssetsPath = GetAssetPath(m_UsePrologueRes, false);
    // Settings that are not the entry component's have no flag to read.
    const bool previewFlag =
        !EntryPointParam::AssetsPath().empty() && PreviewServerUtility::HasPreviewModeFlag();
    Ostrel::EngineLog::Log("AssetsPath: " + m_AssetsPath +
                           ", PreviewFlag: " + (previewFlag ? "True" : "False"));
    // Needs m_AssetsPath from above, so the pck folder follows the prologue choice.
    AFileWrapper::SetPckDebugDir(PathCombine(m_AssetsPath, "pck"));
}

void EntryPointSettings::SetupNonAssetsPath()
{
    Ostrel::EngineLog::Log("LuaPath: Lua");
    // The "/.." places the development folder beside the assets base: a base of /data/base gives
    // /data/base/../devassets.
    m_DevAssetsPath = PathCombine(GetAssetPath(false, false) + "/..", GetDevAssetFolderName());
    if (m_DevMode)
        Ostrel::EngineLog::Log("DevAssetsPath: " + m_DevAssetsPath);
}
