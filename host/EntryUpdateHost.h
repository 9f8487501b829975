// EntryUpdateHost: the client update's view of the host, over the running
// entry component (or the default settings while there is none), the game
// core, the preview flag utility, the log file, the resume marks and the engine-log
// filter. The wiring of the top layer installs it. Main thread only.
#pragma once

#include "update/UpdateHost.h"

class EntryUpdateHost final : public UpdateHost
{
public:
    bool DevMode() const override;
    bool NoProgramUpdate() const override;
    bool CreateConsole() const override;
    bool ShowPrologue() const override;
    bool IsNoResourceUpdate() const override;
    std::string AssetsPath() const override;
    std::string CurrentAssetPath() const override;
    bool UsePrologueRes() const override;
    std::string ResBaseFullPath(ResBaseType type, bool prologue) const override;
    std::string ResBaseRelativePath(bool prologue) const override;
    std::vector<std::string> PackageFiles() const override;
    int ResourcePackageLayer() const override;
    // Only with an entry component.
    void SetNoUpdates() override;

    bool HasPreviewModeFlag() override;
    bool GetPreviewMode() override;
    void SetPreviewModeFlagImmediate(bool value) override;

    void LogFile(const std::string& message, const std::string& type) override;
    bool PreprocessLog(std::string& condition, std::string& stackTrace, Ostrel::LogType& type) override;
    bool IsJustResumed() const override;
};
