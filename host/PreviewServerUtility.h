// The least form of the preview-server queries that the entry settings
// read, until the preview server support is built: preview mode is not
// supported, and the preview flag file is looked up in the assets folder.
#pragma once

#include "luabridge/HostType.h"

#include <optional>

class PreviewServerUtility
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~PreviewServerUtility() = default;

    // False: preview mode is not supported yet.
    static bool GetPreviewMode() { return false; }
    // Whether "preview_mode.flag" exists in the assets folder; tested once
    // per run (once the assets folder is known) and kept.
    static bool HasPreviewModeFlag();

private:
    static inline std::optional<bool> m_hasPreviewModeFlag;
};

KT_HOST_TYPE(PreviewServerUtility);
