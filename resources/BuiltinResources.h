// BuiltinResources: hands bundle files (the client's header, then the
// engine's body) to the engine as its built-in resources (Ostrel::Resources),
// the assets the update needs before the game's own resources are up to
// date. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Ostrel
{
class AssetBundle;
}

class BuiltinResources
{
public:
    // False (after a warning) for bytes that are not a bundle file or a
    // bundle whose name is loaded already.
    static bool MountBundleBytes(std::span<const std::uint8_t> bytes, const std::string& what);
    // A bundle file of the package file system, once (true again while it
    // stays mounted); false when it cannot be read (silently when it does
    // not exist) or mounted.
    static bool MountBundleFile(const std::string& path);

private:
    static Ostrel::AssetBundle* Mount(std::span<const std::uint8_t> bytes, const std::string& what);
};
