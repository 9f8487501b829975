// The process's memory from /proc/self/status.
#include "bench/support/BenchMemory.h"

#include <fstream>
#include <string>

namespace BenchMemory
{

// Scans the lines for the key followed directly by a colon, so a key that is just the start of a
// longer name does not match.
double StatusKiB(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
    {
        // The number parser skips the leading blanks and stops at the unit: "VmRSS:  5120 kB"
        // gives 5120.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':')
            return std::stod(line.substr(key.size() + 1));
    }
    return 0.0;
}

} // namespace BenchMemory
