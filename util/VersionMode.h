// VersionMode: the running platform and the version switches that the
// post-update routine settles and the version display reads.
#pragma once

class VersionMode
{
public:
    enum class Platform
    {
        DEFAULT = 0,
        WINDOWS = 1,
        IOS = 2,
        ANDROID = 3,
    };

    // A platform other than DEFAULT unchanged; for DEFAULT the engine's
    // running platform: WINDOWS for the Windows player, IOS for the iPhone
    // player, ANDROID for every other one.
    static Platform DeterminRuntimPlatform(Platform platform);

    static inline bool ForceEvaluationMode = false;
    static inline Platform ForcedPlatform = Platform::DEFAULT;
};
