// Runs a shell command line to its end and returns its exit status and its
// output, stderr joined to stdout. For tests of the project's programs.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct RunResult
{
    int status = -1;
    std::string output; // stdout and stderr
};

inline RunResult RunCommand(const std::string& commandLine)
{
    const std::string command = commandLine + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), read);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
