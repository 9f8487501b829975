// ObbHelper: the Android expansion files. Only the start-up's and the
// update's calls are here so far, with no expansion file configured: the
// initialisation routine ends at once, the local files are always ready,
// the download routine has nothing to fetch and there are no layers to
// mount or remove. The configuration, the storage permission, the download
// and the mounting come with the expansion-file work.
#pragma once

#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"

class ObbHelper
{
public:
    // Reads the configuration and prepares the expansion folder.
    static Ostrel::Routine Init();
    // Whether every configured expansion file is in the expansion folder.
    static bool IsLocalFilesReady() { return true; }
    // Ends when every configured file is there, showing its progress on the
    // update panel.
    static Ostrel::Routine DownloadObbCoroutine(Ostrel::SceneObject* updatePanel);
    // Mounts expansion file i as asset-wrapper layer i + 1; true when every
    // configured file was mounted.
    static bool SetupAssetFILEWrapper();
    // Removes those layers again.
    static void ClearAssetFILEWrapper();
};
