// Starts the fault server and reads the port it listens on.
#include "support/HttpFaultServer.h"

#include <stdexcept>

// Runs the Python fault server as a child and blocks until it prints its port, for at most ten
// seconds; Url then builds addresses from that port.
HttpFaultServer::HttpFaultServer()
{
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{KT_PYTHON3, KT_SOURCE_DIR "/tests/support/http_fault_server.py"});
    const std::string line = m_process->ReadLine(10000);
    if (line.empty())
    {
        throw std::runtime_error("the fault server did not start");
    }
    m_port = std::stoi(line);
}

std::string HttpFaultServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}
