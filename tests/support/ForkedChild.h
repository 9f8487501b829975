// Runs a piece of a test in a forked child process, for paths that end the
// process (crashes, std::terminate): the child's stdout and stderr are
// captured, and a child that outlives the time limit is killed.
#pragma once

#include <chrono>
#include <functional>
#include <string>

struct ChildResult
{
    bool exited = false; // ended through exit with exitCode
    int exitCode = -1;
    int signal = 0; // the signal that ended it, else 0
    bool timedOut = false;
    std::string output; // stdout and stderr together
};

// The child runs body and exits with status 0 when body returns.
ChildResult RunInChild(const std::function<void()>& body,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
