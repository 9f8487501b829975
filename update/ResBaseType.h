// ResBaseType: which copy of the base resources a path names.
#pragma once

enum class ResBaseType
{
    SteamingAssets = 0, // the packaged copy
    Assets = 1,         // the copy in the assets folder
};
