// UpdateHost: what the client update reads and writes of the layers above
// it (the entry component's settings and folders, the game core's packs and
// package layer, the preview flag, the log file, the resume marks and the
// engine-log filter). The top layer installs the host's implementation with
// the rest of the wiring; tests install their own.
// Main thread only, except IsJustResumed, which the patcher's download
// threads ask too.
#pragma once

#include "platform/engine/EngineLog.h"
#include "update/ResBaseType.h"

#include <memory>
#include <string>
#include <vector>

class UpdateHost
{
public:
    virtual ~UpdateHost() = default;

    // ---- The entry configuration ----
    // Development mode: no update at all.
    virtual bool DevMode() const = 0;
    virtual bool NoProgramUpdate() const = 0;
    // The console switch: the update error tip is shown.
    virtual bool CreateConsole() const = 0;
    // The prologue is to be shown: the resource stage is skipped.
    virtual bool ShowPrologue() const = 0;
    // The entry component's answer: no resource update in this run.
    virtual bool IsNoResourceUpdate() const = 0;
    // The writable assets folder.
    virtual std::string AssetsPath() const = 0;
    // The assets folder of the prologue choice and preview mode in use now.
    virtual std::string CurrentAssetPath() const { return AssetsPath(); }
    // The prologue set of the base resources is the one in use.
    virtual bool UsePrologueRes() const = 0;
    // The folder of a base-resource copy of the set: the packaged one
    // ("assets://..."), or the one in the assets folder.
    virtual std::string ResBaseFullPath(ResBaseType type, bool prologue) const = 0;
    // The set's folder relative to the streaming assets.
    virtual std::string ResBaseRelativePath(bool prologue) const = 0;

    // ---- The game core ----
    // Its pack files, relative to a base-resource copy.
    virtual std::vector<std::string> PackageFiles() const = 0;
    // The package layer of the resource packs; -1 while none is open.
    virtual int ResourcePackageLayer() const = 0;
    // Offline play: neither the program nor the resources are updated.
    virtual void SetNoUpdates() = 0;

    // ---- The preview flag file of the assets folder ----
    virtual bool HasPreviewModeFlag() = 0;
    virtual bool GetPreviewMode() = 0;
    virtual void SetPreviewModeFlagImmediate(bool value) = 0;

    // ---- Logging and the process ----
    // One line in the log file, "[type] message".
    virtual void LogFile(const std::string& message, const std::string& type) = 0;
    // False for an engine message on the ignore list.
    virtual bool PreprocessLog(std::string& condition, std::string& stackTrace, Ostrel::LogType& type) = 0;
    // Within a few seconds of a resume of the application.
    virtual bool IsJustResumed() const = 0;

    // The installed implementation; throws std::logic_error while none is.
    static UpdateHost& Get();
    // The installed implementation or null.
    static UpdateHost* Find() { return s_host.get(); }
    // Replaces it (null removes it) and returns the one it replaced.
    static std::shared_ptr<UpdateHost> Install(std::shared_ptr<UpdateHost> host);

private:
    static inline std::shared_ptr<UpdateHost> s_host;
};
