// A pack of bundles for the resource benchmarks: written into a scratch
// folder and mounted as package layer 0 of a reset engine with a manual
// clock and the task queue ready; all of it undone when it goes.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class BenchPack
{
public:
    // Each pair is a bundle's path in the pack and its description text.
    explicit BenchPack(const std::vector<std::pair<std::string, std::string>>& bundles);
    ~BenchPack();
    BenchPack(const BenchPack&) = delete;
    BenchPack& operator=(const BenchPack&) = delete;

    bool Ok() const { return m_ok; }

private:
    std::filesystem::path m_root;
    bool m_ok = false;
};
