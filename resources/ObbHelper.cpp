// The expansion files, none configured.
#include "resources/ObbHelper.h"

Ostrel::Routine ObbHelper::Init()
{
    co_return;
}

Ostrel::Routine ObbHelper::DownloadObbCoroutine(Ostrel::SceneObject* /*updatePanel*/)
{
    co_return;
}

bool ObbHelper::SetupAssetFILEWrapper()
{
    return true;
}

void ObbHelper::ClearAssetFILEWrapper() {}
