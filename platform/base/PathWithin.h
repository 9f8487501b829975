// PathWithin: whether a path lies strictly below a root folder once both are
// resolved (symbolic links of the existing part followed, "." and ".."
// removed), as the patcher checks every path it writes or deletes.
#pragma once

#include <filesystem>

// False when either cannot be resolved, and for the root itself.
bool IsPathStrictlyWithin(const std::filesystem::path& root, const std::filesystem::path& path);
