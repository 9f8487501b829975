// PreviewServerUtility: whether this run uses the preview directory server
// and the preview package layer, and the switch that the next run reads:
// the empty flag file "preview_mode.flag" in the assets folder. The flag's
// presence is looked up once per process and kept (changed only by
// SetPreviewModeFlagImmediate), so a run keeps the mode it started with.
// Main thread only.
#pragma once

#include "luabridge/HostType.h"

#include <cstdint>
#include <string>

class PreviewServerUtility
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~PreviewServerUtility() = default;

    // The assets folder joined with "preview_mode.flag"; throws
    // std::runtime_error "AssetsPath not set when GetPreviewModeFlagPath"
    // without an assets folder.
    static std::string GetPreviewModeFlagPath();
    // True makes the flag file (and its folder), false deletes it; a failure
    // is logged as a warning and otherwise ignored. The cache stays.
    static void SetPreviewModeForNextRun(bool value);
    // Whether the flag file exists now.
    static bool GetPreviewModeForNextRun();
    // Whether the flag file existed at the first call of the process (or the
    // value SetPreviewModeFlagImmediate set since).
    static bool HasPreviewModeFlag();
    // SetPreviewModeForNextRun(value), and the cache holds value.
    static void SetPreviewModeFlagImmediate(bool value);
    // Whether the update knows a preview directory server.
    static bool SupportPreview();
    // Whether the update's version parameters name a preview version other
    // than 0 that version has reached.
    static bool IsProgramVersionPreviewSpecified(std::int32_t version);
    // The same for the current program version, and only with resource
    // update on.
    static bool IsCurrentVersionPreviewSpecified();
    static bool CanTurnOffPreviewMode() { return !IsCurrentVersionPreviewSpecified(); }
    // Off without resource update or without a preview server; else on when
    // the current version is preview-specified; else the cached flag.
    static bool GetPreviewMode();

    // Forgets the cached flag.
    static void InitStaticFields();
    // The game-stop reset: the cache lives for the whole process, across
    // restarts, so it does nothing.
    static void ClearStaticState() {}

private:
    static inline bool s_previewModeFlagLoaded = false;
    static inline bool s_hasPreviewModeFlag = false;
};

KT_HOST_TYPE(PreviewServerUtility);
