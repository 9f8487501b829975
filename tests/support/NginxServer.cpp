// Generates the nginx configuration and certificates, and starts nginx.
#include "support/NginxServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace
{

bool CanConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The command goes through the shell, so redirections in it work. Any status other than 0 becomes
// an exception that carries the whole command line, which matters because MakeCertificates
// discards what openssl prints.
void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
    {
        throw std::runtime_error("failed: " + command);
    }
}

} // namespace

// Binds a socket to port 0 so that the kernel picks an unused port, then reads the choice back
// with getsockname. The socket is closed before the return, so the port is not reserved: a caller
// has to bind it soon and cope with losing it to another process.
int NginxServer::FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Value-initialised, so sin_port is 0 and bind chooses the port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// The steps build on each other: folders, then certificates, then ports, the configuration that
// names them, and the process. Certificates do not depend on the ports, so they are made once,
// while each attempt takes new ports and rewrites the configuration.
NginxServer::NginxServer(const std::string& name)
{
    // The process id keeps test processes that run side by side apart; remove_all clears what an
    // earlier process with the same id may have left.
    m_scratch =
        std::filesystem::path(::testing::TempDir()) / ("kt_nginx_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_scratch);
    m_root = m_scratch / "www";
    std::filesystem::create_directories(m_root);
    // nginx creates only the last folder of each temporary path in the configuration, so their
    // common parent has to exist before it starts.
    std::filesystem::create_directories(m_scratch / "temp");
    MakeCertificates();
    // A port taken between FreePort and nginx's bind makes nginx exit; try again.
    for (int attempt = 0; attempt < 3 && !m_process; ++attempt)
    {
        m_port = FreePort();
        m_tlsPort = FreePort();
        WriteConfig();
        // With "daemon off" and "master_process off" nginx stays one foreground process, so this
        // handle stands for the whole server. "-e stderr" covers errors raised before the
        // configuration is read.
        auto process = std::make_unique<ChildProcess>(std::vector<std::string>{
            KT_NGINX, "-p", m_scratch.string(), "-c", (m_scratch / "nginx.conf").string(), "-e", "stderr",
            "-g", "daemon off; master_process off;"});
        // An nginx that exits, as on a taken port, ends the wait at once and leads to the next
        // attempt. One that runs without answering uses up its 10 seconds, so three attempts take
        // about 30 seconds at worst.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (process->IsRunning() && std::chrono::steady_clock::now() < deadline)
        {
            // Both listeners must answer, since a test may start with either Url or TlsUrl.
            if (CanConnect(m_port) && CanConnect(m_tlsPort))
            {
                // The move also ends the outer loop, whose condition tests m_process.
                m_process = std::move(process);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!m_process)
    {
        throw std::runtime_error("nginx did not start");
    }
}

NginxServer::~NginxServer()
{
    // The process goes before its folder, so that nginx is not left running over deleted files.
    // The error_code overload below keeps a failed removal from throwing out of the destructor.
    m_process.reset();
    std::error_code error;
    std::filesystem::remove_all(m_scratch, error);
}

// Each pass reads the whole log afresh until enough lines are there or 5 seconds are over. With
// expected 0 the first pass is enough. A timeout is not an error: the lines found so far are
// returned, so callers have to check the count.
std::vector<std::string> NginxServer::TakeRequests(std::size_t expected)
{
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        lines.clear();
        std::ifstream log(m_scratch / "access.log");
        for (std::string line; std::getline(log, line);)
        {
            lines.push_back(line);
        }
        if (lines.size() >= expected || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Emptying the log is what makes the next call start from here. The file is truncated rather
    // than removed because nginx keeps it open; it appends, so its next line lands at the new end.
    std::ofstream(m_scratch / "access.log", std::ios::trunc).flush();
    return lines;
}

std::string NginxServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxServer::TlsUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_tlsPort) + path;
}

void NginxServer::WriteFile(const std::string& path, std::size_t size, long mtime)
{
    const std::filesystem::path file = m_root / path;
    std::filesystem::create_directories(file.parent_path());
    // In blocks, so a large file costs no memory of its own.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::size_t written = 0; written < size;)
    {
        // Pattern takes offsets in the whole file, so the blocks join without a seam. A size of
        // 100000 gives [0, 65536) and [65536, 100000), the second starting with byte 65536 % 251 =
        // 25.
        const std::string block = Pattern(written, std::min<std::size_t>(size, written + 65536));
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    // Closed before the time is set, since flushing the remaining bytes later would change the
    // modification time again.
    out.close();
    const utimbuf times{mtime, mtime};
    ::utime(file.c_str(), &times);
}

// The period 251 is no divisor of power-of-two block sizes, so data shifted by such a block does
// not match. Pattern(250, 253) gives the bytes 250, 0, 1.
std::string NginxServer::Pattern(std::size_t from, std::size_t to)
{
    std::string bytes;
    // An empty or reversed range reserves nothing; the unsigned subtraction would otherwise wrap
    // to a huge size.
    bytes.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i)
        bytes += static_cast<char>(i % 251);
    return bytes;
}

// Makes a self-signed CA, then a server key with a signing request, then has the CA sign that
// request. Each command reads files the one before it wrote, so the order is fixed.
void NginxServer::MakeCertificates()
{
    const std::string dir = m_scratch.string();
    const std::string openssl = std::string(KT_OPENSSL) + " ";
    const std::string quiet = " >/dev/null 2>&1";
    Run(openssl +
        "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=kt-test-ca" +
        " -keyout " + dir + "/ca.key -out " + dir + "/ca.pem" + quiet);
    Run(openssl + "req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1" +
        " -keyout " + dir + "/server.key -out " + dir + "/server.csr" + quiet);
    // Clients match an address in a URL against an IP entry in subjectAltName. The temporary
    // stream closes at the end of this statement, so the file is complete before openssl reads it.
    std::ofstream(m_scratch / "server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    Run(openssl + "x509 -req -in " + dir + "/server.csr -CA " + dir + "/ca.pem -CAkey " + dir +
        "/ca.key -CAcreateserial -days 2 -extfile " + dir + "/server.ext -out " + dir + "/server.pem" +
        quiet);
}

// Reads m_port and m_tlsPort, so both must be set first. The stream closes on return, which puts
// the whole file on disk before nginx is started.
void NginxServer::WriteConfig()
{
    const std::string dir = m_scratch.string();
    std::ofstream conf(m_scratch / "nginx.conf", std::ios::trunc);
    if (::geteuid() == 0)
    {
        // As root nginx would otherwise switch to an unprivileged user.
        conf << "user root;\n";
    }
    // $method_mark brings its own leading space and is empty for GET, and nginx logs a missing
    // Range header as "-". A plain GET of /a thus logs "/a 200 -", and a HEAD "/a 200 - HEAD".
    conf << "pid " << dir << "/nginx.pid;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  map $request_method $method_mark { GET \"\"; default \" $request_method\"; }\n"
         << "  log_format requests '$request_uri $status $http_range$method_mark';\n"
         << "  access_log " << dir << "/access.log requests;\n"
         << "  log_not_found off;\n"
         << "  default_type application/octet-stream;\n"
         << "  client_body_temp_path " << dir << "/temp/body;\n"
         << "  proxy_temp_path " << dir << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << dir << "/temp/fastcgi;\n"
         << "  uwsgi_temp_path " << dir << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << dir << "/temp/scgi;\n"
         << "  root " << dir << "/www;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_port << ";\n"
         << "    listen 127.0.0.1:" << m_tlsPort << " ssl;\n"
         << "    ssl_certificate " << dir << "/server.pem;\n"
         << "    ssl_certificate_key " << dir << "/server.key;\n"
         << "    location /norange/ { max_ranges 0; }\n"
         << "    location /slow/ { limit_rate 64k; }\n"
         << "    location = /status/500 { return 500; }\n"
         << "    location /redirect/ { rewrite ^/redirect/(.*)$ /$1 redirect; }\n"
         << "    location = /redirect-ftp { return 302 ftp://127.0.0.1/file; }\n"
         << "  }\n"
         << "}\n";
}
