// A program the tests start as a peer (a server), with its standard input
// and output on pipes. Stopped (SIGTERM, then SIGKILL) when destroyed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of the child's output without its line break; "" when it
    // ends its output or prints nothing within the time.
    std::string ReadLine(int timeoutMs);
    // Writes text and a line break to the child's input; false when the
    // child no longer reads it.
    bool WriteLine(const std::string& text);
    // True while the child runs.
    bool IsRunning();

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
};
