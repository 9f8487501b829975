// The sample game's bundle "launcher.rzbext" (made at build time by the
// pack tool) mounted as the engine's built-in resources, as kthost mounts
// it for the player before the entry component comes up.
#pragma once

#include "resources/BuiltinResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline void MountLauncherBundle()
{
    const std::string path = std::string(KT_BINARY_DIR) + "/game/bundles/launcher.rzbext";
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    ASSERT_TRUE(BuiltinResources::MountBundleBytes(bytes, path)) << path;
}
