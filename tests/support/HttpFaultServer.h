// The tests' own HTTP peer for faults nginx does not make (no length, a
// clean close or a reset mid-body, a delay, a stall, a bad range, garbage,
// an echo of the request): tests/support/http_fault_server.py on loopback.
#pragma once

#include "support/ChildProcess.h"

#include <memory>
#include <string>

class HttpFaultServer
{
public:
    HttpFaultServer();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;

private:
    std::unique_ptr<ChildProcess> m_process;
    int m_port = 0;
};
