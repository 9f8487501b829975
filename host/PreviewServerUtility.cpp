// The preview flag file test.
#include "host/PreviewServerUtility.h"

#include "host/EntryPointParam.h"
#include "luabridge/LuaBind.h"
#include "util/PathCombine.h"

#include <filesystem>
#include <string>
#include <system_error>

bool PreviewServerUtility::HasPreviewModeFlag()
{
    if (!m_hasPreviewModeFlag)
    {
        const std::string& assetsPath = EntryPointParam::AssetsPath();
        if (assetsPath.empty())
            return false;
        std::error_code error;
        m_hasPreviewModeFlag = std::filesystem::exists(PathCombine(assetsPath, "preview_mode.flag"), error);
    }
    return *m_hasPreviewModeFlag;
}

KT_BIND_CLASS(PreviewServerUtility, HostObject, "PreviewServerUtility", true,
              LuaBind::StaticMethod<&PreviewServerUtility::GetPreviewMode>("GetPreviewMode"),
              LuaBind::StaticMethod<&PreviewServerUtility::HasPreviewModeFlag>("HasPreviewModeFlag"));
