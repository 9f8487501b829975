// The tests' own game and directory server, tests/support/game_server.py,
// on a loopback address; its report lines are read back by the tests.
#pragma once

#include "support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

class GameServer
{
public:
    // host is "127.0.0.1" or "::1"; options are further arguments.
    explicit GameServer(const std::string& host, const std::vector<std::string>& options = {});

    int Port() const { return m_port; }
    // The next report line that starts with prefix, skipping others; "" when
    // none comes within the time.
    std::string WaitLine(const std::string& prefix, int timeoutMs = 5000);

private:
    std::unique_ptr<ChildProcess> m_process;
    int m_port = 0;
};
