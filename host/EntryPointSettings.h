// EntryPointSettings: the start-up settings of the entry component and what
// follows from them without running the game: the entry configuration file
// "entrypoint/standard.xml" (its packaged copy and the override copy under
// "streamingassets" in the assets base folder), the running platform, the
// folders, the prologue decision, the flag files in the assets base folder,
// the evaluation and no-update queries and the build information of
// "buildsvninfo.xml". EntryPoint derives from it. Main thread only.
#pragma once

#include "host/KTLogLevel.h"
#include "update/ResBaseType.h"
#include "util/VersionMode.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EntryPointSettings
{
public:
    enum class LuaCheckLevelEnum
    {
        None = 0,
        Limited = 1,
        Strict = 2,
    };

    using SvnInfoMap = std::map<std::string, std::int32_t>;

    // ---- Settings: the root attributes of the entry configuration ----
    bool m_DevMode = true;
    bool m_CheckoutDevAssets = false;
    std::string m_DevAssetsSVN;
    bool m_NoProgramUpdate = false;
    bool m_NoResourceUpdate = false;
    bool m_EmptyBaseRes = false;
    std::string m_RelativeAssetsPath;
    bool m_ForceGuest = false;
    bool m_ForceEvaluation = false;
    bool m_WriteLogFile = true;
    int m_WriteLogLevel = static_cast<int>(KTLogLevel::Warning);
    bool m_CreateConsole = false;
    bool m_SkipMovie = true;
    bool m_SkipPrologue = true;
    int m_LuaCheckingLevel = static_cast<int>(LuaCheckLevelEnum::Strict);
    int m_SimulatedPlatform = static_cast<int>(VersionMode::Platform::DEFAULT);
    bool m_UsePlatformPatch = false;

    // ---- Configuration ----
    // The configuration file inside the streaming assets; empty: nothing is
    // read.
    const std::string& ConfigFilePath() const { return m_ConfigFilePath; }
    void SetConfigFilePath(std::string path) { m_ConfigFilePath = std::move(path); }
    // Reads the root attributes of the configuration file through the
    // streaming-asset reader. A flag is true only for "True"; a missing
    // attribute resets its setting to false, 0 or empty. RelativeAssetsPath
    // is written only when writeAssetsPath is set. A file that cannot be
    // read or is not well-formed leaves every setting as it was.
    void LoadConfigFromFile(bool writeAssetsPath = true);
    // The files whose settings LoadConfigFromFile applied, each once, in the
    // order first read, as the streaming-asset reader names them.
    const std::vector<std::string>& ConfigFilesRead() const { return m_ConfigFilesRead; }
    // The packaged copy with RelativeAssetsPath, then the override folder
    // set to the assets base folder, then the override copy (or the
    // packaged one again) for every other setting.
    void LoadConfigInTwoStages();
    // Platform from SimulatedPlatform, then SetupAssetsPath and
    // SetupNonAssetsPath.
    void DetermineRuntimeConfig();
    // The 32-bit signed decimal value of text, or defaultValue when it has
    // none.
    static int strToInt(const std::string& text, int defaultValue);

    VersionMode::Platform Platform() const { return m_Platform; }
    const std::string& AssetsPath() const { return m_AssetsPath; }
    const std::string& DevAssetsPath() const { return m_DevAssetsPath; }
    static bool ShowPrologue() { return m_ShowPrologue; }
    static bool UsePrologueRes() { return m_UsePrologueRes; }
    static void SetShowPrologue(bool show) { m_ShowPrologue = show; }
    static void SetUsePrologueRes(bool use) { m_UsePrologueRes = use; }

    // ---- Paths ----
    // The assets base (persistent data path; application data path + "/" +
    // RelativeAssetsPath when that begins with "./" or "../"; else
    // RelativeAssetsPath itself) joined with the resource suffix.
    std::string GetAssetPath(bool bUsePrologueRes, bool previewMode) const;
    std::string GetAssetPath(bool bUsePrologueRes) const;
    std::string GetAssetPath() const { return GetAssetPath(m_UsePrologueRes); }
    // "prologue", "preview" or empty; both at once throw
    // std::invalid_argument.
    static std::string GetResPathSuffix(bool bUsePrologueRes, bool previewMode);
    static std::string GetResPathSuffix();
    static std::string GetResBaseRelativePath(bool bUsePrologueRes);
    static std::string GetResBaseRelativePath() { return GetResBaseRelativePath(m_UsePrologueRes); }
    // Throws std::invalid_argument "invalid resBaseType" for any other type.
    std::string GetResBaseFullPath(ResBaseType resBaseType, bool bUsePrologueRes) const;
    std::string GetResBaseFullPath(ResBaseType resBaseType) const
    {
        return GetResBaseFullPath(resBaseType, m_UsePrologueRes);
    }
    static std::string GetDevAssetFolderName();
    std::string GetRealDevAssetSVN() const;
    std::string GetFlagFilePath(const std::string& flagName) const;
    std::string GetOrvelPrologueStatFilePath() const;
    void SetupAssetsPath();
    void SetupNonAssetsPath();

    // ---- Flag files ----
    // Creates (with its folder) or deletes the empty file of the flag; does
    // nothing when it is already so.
    void SetFileFlag(const std::string& flagName, bool bFlagOn) const;
    bool IsFileFlagOn(const std::string& flagName) const;

    static std::string GetPrologueGameResReadyFlagName() { return "prologuegameresready"; }
    void SetPrologueGameResReadyFlag(bool bFlagOn) const
    {
        SetFileFlag(GetPrologueGameResReadyFlagName(), bFlagOn);
    }
    bool IsPrologueGameResReady() const { return IsFileFlagOn(GetPrologueGameResReadyFlagName()); }

    static std::string GetForceShowPrologueFlagName() { return "forceshowprologue"; }
    void SetForceShowPrologueFlag(bool bFlagOn) const
    {
        SetFileFlag(GetForceShowPrologueFlagName(), bFlagOn);
    }
    bool IsForceShowPrologueEnabled() const { return IsFileFlagOn(GetForceShowPrologueFlagName()); }

    static std::string GetPrologueDevModeFlagName() { return "prologuedevmode"; }
    void SetPrologueDevModeFlag(bool bFlagOn) const { SetFileFlag(GetPrologueDevModeFlagName(), bFlagOn); }
    // Only in development mode.
    bool IsPrologueDevModeEnabled() const { return m_DevMode && IsFileFlagOn(GetPrologueDevModeFlagName()); }

    static std::string GetOrvelFileLoadStatsFlagName() { return "orvelfileloadstats"; }
    void SetOrvelFileLoadStatsFlag(bool bFlagOn) const
    {
        SetFileFlag(GetOrvelFileLoadStatsFlagName(), bFlagOn);
    }
    bool IsOrvelFileLoadStatsEnabled() const { return IsFileFlagOn(GetOrvelFileLoadStatsFlagName()); }

    static std::string GetPrologueResAutoStatFlagName() { return "prologueresautostat"; }
    void SetPrologueResAutoStatFlag(bool bFlagOn) const
    {
        SetFileFlag(GetPrologueResAutoStatFlagName(), bFlagOn);
    }
    bool IsPrologueResAutoStatEnabled() const { return IsFileFlagOn(GetPrologueResAutoStatFlagName()); }

    static std::string GetRunAsNormalVersionOnRWGAFlagName() { return "RunAsNormalVersionOnRWGA"; }
    // Does nothing: the flag file is made outside the client.
    void SetRunAsNormalVersionOnRWGAFlag(bool) const {}
    bool IsRunAsNormalVersionOnRWGA() const { return IsFileFlagOn(GetRunAsNormalVersionOnRWGAFlagName()); }

    static std::string GetGameCGPlayedFlagName() { return "gamecgplayed"; }
    void SetGameCGPlayedFlag(bool bFlagOn) const { SetFileFlag(GetGameCGPlayedFlagName(), bFlagOn); }
    bool IsGameCGPlayed() const { return IsFileFlagOn(GetGameCGPlayedFlagName()); }

    static std::string GetGameRestartedFlagName() { return "gamerestarted"; }
    void SetGameRestartedFlag(bool bFlagOn) const { SetFileFlag(GetGameRestartedFlagName(), bFlagOn); }
    // Whether the flag was on; it is off afterwards.
    bool CheckGameRestartedAndClear() const;

    // ---- Prologue decision and queries ----
    void InitPrologueSettings();
    bool IsNoResourceUpdate() const;
    bool IsEvaluation() const;
    static bool IsEvaluationUpdate();
    bool IsForceGuest() const { return m_ForceGuest; }

    // ---- Build information ----
    // Reads "buildsvninfo.xml" unless the map exists and the repository path
    // is known: integer root attributes into the map, svn_url@path as the
    // repository path. A parse failure logs a warning.
    void GetBuildSvnInfo();
    const SvnInfoMap& GetBuildSvnVersionInfo();
    const std::string& GetBuildSvnUrl();
    // Logs the directory address, the resource version and the build
    // information once the update is done.
    void LogVersionInfoAfterUpdate();
    // The text after the second-to-last "/" of a repository path; the whole
    // path when it has fewer than two.
    static std::string ShortSvnUrl(const std::string& url);

private:
    // The 32-bit signed decimal value of text (surrounding white space and a
    // leading sign allowed), or none.
    static std::optional<std::int32_t> ParseInt32(std::string_view text);

    std::string m_ConfigFilePath = "entrypoint/standard.xml";
    std::vector<std::string> m_ConfigFilesRead;
    VersionMode::Platform m_Platform = VersionMode::Platform::DEFAULT;
    std::string m_AssetsPath;
    std::string m_DevAssetsPath;
    std::optional<SvnInfoMap> m_SvnInfoDic;
    std::string m_BuildSvnUrl;

    static inline bool m_ShowPrologue = false;
    static inline bool m_UsePrologueRes = false;
};
