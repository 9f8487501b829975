// ObbHelper: the Android expansion files. Only the start-up's calls are here
// so far, with no expansion file configured: the initialisation routine ends
// at once and there are no layers to mount or remove. The configuration, the
// storage permission and the mounting come with the client-update work.
#pragma once

#include "platform/engine/Routine.h"

class ObbHelper
{
public:
    // Reads the configuration and prepares the expansion folder.
    static Ostrel::Routine Init();
    // Mounts expansion file i as asset-wrapper layer i + 1; true when every
    // configured file was mounted.
    static bool SetupAssetFILEWrapper();
    // Removes those layers again.
    static void ClearAssetFILEWrapper();
};
