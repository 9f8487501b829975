// BundleFileInfo: how a bundle was created: the bytes of bundle data behind
// the client's header, whether the engine read it straight from the real
// file, and the stream window the engine reads it from (none unless it was
// created from a stream). Whoever keeps the bundle keeps the window until
// the bundle is unloaded and then disposes it.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <memory>

struct BundleFileInfo
{
    std::int32_t fileLength = 0;
    bool createFromFile = false;
    std::shared_ptr<Stream> sourceStream;
};
