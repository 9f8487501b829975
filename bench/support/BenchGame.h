// A game folder for the benchmarks that start the entry component: the
// value modules, a one-step preload, empty ticks and the version records
// the start-up reads, written into a scratch folder and mounted as package
// layer 0 while it lives.
#pragma once

#include <filesystem>
#include <string>

class BenchGame
{
public:
    BenchGame();
    ~BenchGame();
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

private:
    void Write(const std::string& relative, const std::string& text) const;
    void WriteFile(const std::string& relative, const std::string& text) const;

    std::filesystem::path m_root;
};
