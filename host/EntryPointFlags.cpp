// The flag files of the assets base folder, the prologue decision and the
// update and evaluation queries.
#include "host/EntryPointSettings.h"

#include "platform/engine/EngineLog.h"
#include "update/ProgramUpdate.h"

#include <filesystem>
#include <fstream>
#include <system_error>

// Represents each flag by the mere presence of a file and derives the prologue and update
// decisions from those files, the loaded settings and the static state of ProgramUpdate.
// InitPrologueSettings needs the configuration to be read first and writes the two static switches
// that the path methods use as defaults. A presence check that fails reads as flag off, while a
// failed creation or deletion logs a warning.
void EntryPointSettings::SetFileFlag(const std::string& flagName, bool bFlagOn) const
{
    const std::filesystem::path path = GetFlagFilePath(flagName);
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (bFlagOn && !exists)
    {
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), error);
        // A folder that could not be created also shows up here as a failed open, so its own error
        // is not tested.
        std::ofstream created(path, std::ios::binary);
        if (!created)
            Ostrel::EngineLog::LogWarning("Could not create the flag file " + path.string());
    }
    else if (!bFlagOn && exists)
    {
        if (!std::filesystem::remove(path, error))
            Ostrel::EngineLog::LogWarning("Could not delete the flag file " + path.string() + ": " +
                                          error.message());
    }
}

bool EntryPointSettings::IsFileFlagOn(const std::string& flagName) const
{
    std::error_code error;
    return std::filesystem::exists(GetFlagFilePath(flagName), error);
}

bool EntryPointSettings::CheckGameRestartedAndClear() const
{
    const bool restarted = IsFileFlagOn(GetGameRestartedFlagName());
    if (restarted)
        SetGameRestartedFlag(false);
    return restarted;
}

void EntryPointSettings::InitPrologueSettings()
{
    m_ShowPrologue = !(m_DevMode || m_NoResourceUpdate || m_SkipPrologue) && !IsPrologueGameResReady();
    if (IsForceShowPrologueEnabled())
        m_ShowPrologue = true;
    // Taken after the forced case, so a forced prologue uses the prologue resources too; the two
    // tests below can only withdraw them.
    m_UsePrologueRes = m_ShowPrologue;
    if (IsPrologueDevModeEnabled())
    {
        m_ShowPrologue = true;
        m_UsePrologueRes = false;
    }
    if (m_ShowPrologue && IsOrvelFileLoadStatsEnabled())
        m_UsePrologueRes = false;
    if (m_UsePrologueRes)
        Ostrel::EngineLog::Log("prologue res mode enabled");
}

bool EntryPointSettings::IsNoResourceUpdate() const
{
    if (m_NoResourceUpdate || m_DevMode)
        return true;
    // An evaluation build updates its resources only when the evaluation update is on.
    if (IsEvaluation())
        return !IsEvaluationUpdate();
    return false;
}

bool EntryPointSettings::IsEvaluation() const
{
    return m_ForceEvaluation || ProgramUpdate::m_isEvaluation;
}

bool EntryPointSettings::IsEvaluationUpdate()
{
    return ProgramUpdate::m_isEvaluationUpdate;
}
