// GameUpdateManager: the start-up's client update. Only the least is here so
// far: the background dialog under the UI root, and an update routine that
// finds no update server and lets the client play offline. The directory
// server, the version decision, the expansion files and the patcher come
// with the client-update work. Its reset, registered with StopGameCleaner,
// destroys the dialog and forgets the instance. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"

#include <atomic>
#include <memory>

class GameUpdateManager
{
public:
    static GameUpdateManager& Instance();
    // The dialog "UI_Update_Background" under the UI root.
    void CreateBackgroundDialog();
    void DestroyBackgroundDialog();
    // Ends when the client may go on to the game.
    Ostrel::Routine UpdateRoutine();
    static void ClearStaticState();

    // The mobile-data confirmation, from any thread. With an answer stored:
    // canDownload = the answer, result false. Otherwise canDownload = true
    // and the result says whether the device is on a carrier network (never,
    // while the platform reports no network type).
    static bool NeedConfirmWirelessDownloading(bool& canDownload);
    static void SetConfirmWirelessDownloadingResult(bool canDownload);
    // Within 4 s after the process came back from the background.
    static bool IsProcessJustResumed();

    Ostrel::Handle<Ostrel::SceneObject> m_gameUpdatebackgroundDialog;

private:
    static inline std::unique_ptr<GameUpdateManager> m_instance;
    // The stored confirmation: -1 none, 0 declined, 1 accepted.
    static inline std::atomic<int> s_confirmWirelessAnswer{-1};
};
