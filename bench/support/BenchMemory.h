// The process's memory as the benchmarks report it: a line of
// /proc/self/status in KiB ("VmRSS": the resident set, "VmHWM": its peak).
#pragma once

#include <string_view>

namespace BenchMemory
{

// 0 when the line is not there.
double StatusKiB(std::string_view key);

} // namespace BenchMemory
