// nginx on loopback as the tests' HTTP and HTTPS peer: a generated
// configuration on free ports, its pid and temporary files in a scratch
// folder of the test's TempDir, run in the foreground as the invoking user.
// Locations below the document root "www":
//   /norange/...   ranges ignored (max_ranges 0)
//   /slow/...      sent at 64 KiB/s (limit_rate)
//   /status/500    a 500 reply; /redirect/<x> a 302 to /<x>; /redirect-ftp a
//                  302 to an ftp URL
// The HTTPS server shares the root; its certificate, for 127.0.0.1, is made
// by the openssl command and signed by a CA of its own (CaFile).
#pragma once

#include "support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class NginxServer
{
public:
    explicit NginxServer(const std::string& name);
    ~NginxServer();

    std::string Url(const std::string& path) const;
    std::string TlsUrl(const std::string& path) const;
    int Port() const { return m_port; }
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path CaFile() const { return m_scratch / "ca.pem"; }

    // The content of the served files: bytes i % 251 for i in [from, to).
    static std::string Pattern(std::size_t from, std::size_t to);
    // Writes a file below the document root: Pattern(0, size), with the
    // given modification time (seconds since the epoch).
    void WriteFile(const std::string& path, std::size_t size, long mtime = 1700000000);

    // The requests served since the last call, one "<uri> <status> <range>"
    // line each ("-" for no range), followed by " <method>" for a request
    // other than GET (" HEAD"). nginx logs a request after its reply has
    // gone out, so a client may be done before the line is written: with
    // expected, waits (at most 5 s) until that many lines are there.
    std::vector<std::string> TakeRequests(std::size_t expected = 0);

    // A loopback port that nothing listens on right now.
    static int FreePort();

private:
    void MakeCertificates();
    void WriteConfig();

    std::filesystem::path m_scratch;
    std::filesystem::path m_root;
    int m_port = 0;
    int m_tlsPort = 0;
    std::unique_ptr<ChildProcess> m_process;
};
