// The update manager's mobile-data confirmation and resume query, which the
// native patcher reaches from its stage thread.
#include "update/GameUpdateManager.h"
#include "update/UpdateHostHooks.h"

bool GameUpdateManager::NeedConfirmWirelessDownloading(bool& canDownload)
{
    const int answer = s_confirmWirelessAnswer.load();
    if (answer >= 0)
    {
        canDownload = answer == 1;
        return false;
    }
    canDownload = true;
    return false;
}

void GameUpdateManager::SetConfirmWirelessDownloadingResult(bool canDownload)
{
    s_confirmWirelessAnswer.store(canDownload ? 1 : 0);
}

bool GameUpdateManager::IsProcessJustResumed()
{
    return UpdateHostHooks::IsProcessJustResumed();
}
