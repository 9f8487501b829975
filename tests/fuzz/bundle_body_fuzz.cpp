// Fuzz target for the engine stand-in's bundle body reader: arbitrary bytes
// read as a body, and a body that reads is written and read back the same.
// Every outcome must be a body or the reader's own error, with no
// allocation larger than the bytes given.
#include "platform/engine/AssetBundleFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ostrel::BundleBody body;
    try
    {
        body = Ostrel::AssetBundleFormat::Read(std::span(data, size));
    }
    catch (const Ostrel::BundleFormatError&)
    {
        return 0;
    }
    const auto written = Ostrel::AssetBundleFormat::Write(body);
    const Ostrel::BundleBody again = Ostrel::AssetBundleFormat::Read(written);
    if (again.name != body.name || again.assets.size() != body.assets.size() ||
        again.streamedScene != body.streamedScene)
        std::abort();
    return 0;
}
