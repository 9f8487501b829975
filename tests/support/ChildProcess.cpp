// Starting and stopping a peer program of the tests.
#include "support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Spawns a program with two pipes as its standard input and output, and exchanges text with it
// line by line. The constructor keeps the parent's two pipe ends, which ReadLine and WriteLine use
// directly without a buffer. The destructor closes the input first, then signals the child and
// collects it.
extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int in[2];
    int out[2];
    // Close-on-exec keeps these four descriptors out of the child; only the copies made on 0 and 1
    // lose the flag and stay open there.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> args;
    for (const std::string& arg : argv)
    {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int rc = ::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
    if (rc != 0)
    {
        ::close(m_stdin);
        ::close(m_stdout);
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess()
{
    ::close(m_stdin);
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    // Zero means the child still runs; its pid or an error ends the loop.
    while (::waitpid(m_pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(m_stdout);
}

std::string ChildProcess::ReadLine(int timeoutMs)
{
    std::string line;
    // The limit covers the whole line, not each byte, and a part read before it passes is dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{m_stdout, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        {
            return "";
        }
        char c = 0;
        // Reading single bytes leaves whatever follows the line break in the pipe for the next
        // call.
        if (::read(m_stdout, &c, 1) != 1)
        {
            return "";
        }
        if (c == '\n')
        {
            return line;
        }
        line += c;
    }
}

bool ChildProcess::WriteLine(const std::string& text)
{
    const std::string line = text + "\n";
    std::size_t at = 0;
    while (at < line.size())
    {
        // A pipe may take only part of the line, so the loop resumes from the bytes already
        // accepted.
        const ssize_t written = ::write(m_stdin, line.data() + at, line.size() - at);
        if (written <= 0)
            return false;
        at += static_cast<std::size_t>(written);
    }
    return true;
}

bool ChildProcess::IsRunning()
{
    int status = 0;
    // Once the child has ended, this call also collects its exit status.
    return ::waitpid(m_pid, &status, WNOHANG) == 0;
}
