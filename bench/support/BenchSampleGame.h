// The sample game of the benchmarks that bring up the entry component, found
// from any working folder as kthost finds it: samples/game of the working
// folder, else the one of the source tree the benchmark was built from.
#pragma once

#include <filesystem>

namespace BenchSampleGame
{

std::filesystem::path Folder();
// Points the engine's data folder at the sample game and its streaming
// assets at the game's (the entry component reads its configuration there);
// what the run writes as persistent data goes below persistent.
void UseItsFolders(const std::filesystem::path& persistent);

} // namespace BenchSampleGame
