// Starts the game server and reads its port and report lines.
#include "support/GameServer.h"

#include <chrono>
#include <stdexcept>

// Launches the Python server script and takes its first output line, awaited for ten seconds, as
// the port number. Later lines stay in the pipe until WaitLine reads them, in order, so those it
// skips are gone for later calls.
GameServer::GameServer(const std::string& host, const std::vector<std::string>& options)
{
    std::vector<std::string> argv{KT_PYTHON3, KT_SOURCE_DIR "/tests/support/game_server.py", "--host", host};
    argv.insert(argv.end(), options.begin(), options.end());
    m_process = std::make_unique<ChildProcess>(argv);
    const std::string line = m_process->ReadLine(10000);
    if (line.empty())
        throw std::runtime_error("the game server did not start");
    m_port = std::stoi(line);
}

std::string GameServer::WaitLine(const std::string& prefix, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count());
        // The time may run out after the loop's check, so at least one millisecond is passed.
        const std::string line = m_process->ReadLine(left > 0 ? left : 1);
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
    return "";
}
