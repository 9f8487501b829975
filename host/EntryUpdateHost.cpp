// The client update's view of the host.
#include "host/EntryUpdateHost.h"

#include "host/EntryPoint.h"
#include "host/EntryPointCache.h"
#include "host/KTGame.h"
#include "host/KTLogFile.h"
#include "host/PreviewServerUtility.h"
#include "util/KTOstrelHelper.h"

// Answers the client update's questions by forwarding each to the part of the host that knows.
// Settings are read anew on each call and nothing is stored here, so a change such as the one
// SetNoUpdates makes is seen by the next query.
bool EntryUpdateHost::DevMode() const
{
    return KTGame::EntrySettings().m_DevMode;
}

bool EntryUpdateHost::NoProgramUpdate() const
{
    return KTGame::EntrySettings().m_NoProgramUpdate;
}

bool EntryUpdateHost::CreateConsole() const
{
    return KTGame::EntrySettings().m_CreateConsole;
}

bool EntryUpdateHost::ShowPrologue() const
{
    return EntryPointSettings::ShowPrologue();
}

bool EntryUpdateHost::IsNoResourceUpdate() const
{
    return KTGame::EntrySettings().IsNoResourceUpdate();
}

std::string EntryUpdateHost::AssetsPath() const
{
    return KTGame::EntrySettings().AssetsPath();
}

std::string EntryUpdateHost::AssetPath(bool usePrologueRes, bool previewMode) const
{
    return KTGame::EntrySettings().GetAssetPath(usePrologueRes, previewMode);
}

bool EntryUpdateHost::EmptyBaseRes() const
{
    return KTGame::EntrySettings().m_EmptyBaseRes;
}

bool EntryUpdateHost::IsEvaluation() const
{
    return KTGame::EntrySettings().IsEvaluation();
}

std::string EntryUpdateHost::CurrentAssetPath() const
{
    // Leaves both choices to the defaults of GetAssetPath, where AssetPath passes them explicitly.
    return KTGame::EntrySettings().GetAssetPath();
}

bool EntryUpdateHost::UsePrologueRes() const
{
    return EntryPointSettings::UsePrologueRes();
}

std::string EntryUpdateHost::ResBaseFullPath(ResBaseType type, bool prologue) const
{
    return KTGame::EntrySettings().GetResBaseFullPath(type, prologue);
}

std::string EntryUpdateHost::ResBaseRelativePath(bool prologue) const
{
    return EntryPointSettings::GetResBaseRelativePath(prologue);
}

std::vector<std::string> EntryUpdateHost::PackageFiles() const
{
    std::vector<std::string> files;
    // Takes the file name of each pair and drops the folder, in the order of the table.
    for (const auto& [folder, file] : KTGame::g_szPckDir)
        files.emplace_back(file);
    return files;
}

int EntryUpdateHost::ResourcePackageLayer() const
{
    return KTGame::Instance().ResourcePackageLayer;
}

void EntryUpdateHost::SetNoUpdates()
{
    // Writes to the live component, so NoProgramUpdate answers true afterwards. Without a
    // component the request is dropped and not remembered for a later one.
    if (EntryPoint* entry = EntryPoint::Instance())
    {
        entry->m_NoResourceUpdate = true;
        entry->m_NoProgramUpdate = true;
    }
}

bool EntryUpdateHost::HasPreviewModeFlag()
{
    return PreviewServerUtility::HasPreviewModeFlag();
}

bool EntryUpdateHost::GetPreviewMode()
{
    return PreviewServerUtility::GetPreviewMode();
}

void EntryUpdateHost::SetPreviewModeFlagImmediate(bool value)
{
    PreviewServerUtility::SetPreviewModeFlagImmediate(value);
}

void EntryUpdateHost::LogFile(const std::string& message, const std::string& type)
{
    // Messages are dropped while there is no log file.
    if (KTLogFile* logFile = KTLogFile::Instance())
        logFile->Log(message, type);
}

bool EntryUpdateHost::PreprocessLog(std::string& condition, std::string& stackTrace, Ostrel::LogType& type)
{
    // The arguments are references, so the filter can rewrite the text, the stack trace and the
    // type in place.
    return KTOstrelHelper::PreprocessLog(condition, stackTrace, type);
}

bool EntryUpdateHost::IsJustResumed() const
{
    // Rests on the marks that EntryPoint::Init seeds with a resume ten seconds back, so a fresh
    // start is not taken for a resume.
    return EntryPointCache::IsJustResumed();
}
