// The forked child of a test.
#include "support/ForkedChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

// Forks, runs body in the child with both output streams on one pipe, and gathers that pipe in the
// parent until it closes or time runs out. The parent then waits for the child and records its
// exit code or signal; a failed pipe or fork returns the default result.
ChildResult RunInChild(const std::function<void()>& body, std::chrono::milliseconds timeout)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    // Text still buffered here would be copied by the fork and printed by both processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        body();
        std::cout.flush();
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors inherited from the test program.
        _exit(0);
    }
    // While the parent held this end, read would never report the end of output.
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
    {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        result.signal = WTERMSIG(status);
    }
    return result;
}
