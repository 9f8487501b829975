// Gives the native patcher a local resource version for tests that read it:
// a resource folder below the test's TempDir with the patcher's record of
// the installed version, and the bridge configured for it.
#pragma once

#include "platform/native/PatcherEngine.h"
#include "update/Patcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A version of 0 or more is recorded; a negative one leaves no record, so
// the patcher knows no local version.
inline void SetPatcherLocalVersion(int version)
{
    // One folder per test process, since tests run side by side.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("kt_patcher_local_version_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "patcher");
    if (version >= 0)
        std::ofstream(dir / PatcherEngine::kStateFile) << "ktpatch 1\nversion " << version << "\n";
    PatcherSpace::PatcherConfig config;
    config.resourcePath = MakeKTString(dir.string());
    PatcherSpace::Patcher::instance().Init(config);
}
