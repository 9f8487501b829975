// The loopback stand-in of the native Lua profiler: refused ports, a
// listener bound to 127.0.0.1 only, one line per frame update to each
// client, a second listen on the same port keeping its clients, a client
// that went away dropped, and the shutdown closing the listener.
#include "platform/native/LuaQProfilerExports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class LuaQProfilerExportsTest : public ::testing::Test
{
protected:
    void SetUp() override { NativeProfilerReset(); }
    void TearDown() override
    {
        for (int fd : m_fds)
            ::close(fd);
        NativeProfilerReset();
    }

    // A blocking client connected to 127.0.0.1:port; -1 when refused.
    int Connect(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        {
            ::close(fd);
            return -1;
        }
        m_fds.push_back(fd);
        return fd;
    }

    // One line from the client (blocking).
    static std::string ReadLine(int fd)
    {
        std::string line;
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line += c;
        return line;
    }

    // The local address of the listening TCP socket on port, as
    // /proc/net/tcp writes it ("0100007F" for 127.0.0.1); empty when none.
    static std::string ListeningAddress(int port)
    {
        std::ifstream tcp("/proc/net/tcp");
        std::string line;
        char wanted[8];
        std::snprintf(wanted, sizeof wanted, ":%04X", port);
        while (std::getline(tcp, line))
        {
            const std::size_t colon = line.find(':', line.find(':') + 1);
            if (colon == std::string::npos || line.compare(colon, 5, wanted) != 0)
                continue;
            if (line.find(" 0A ") != std::string::npos) // state LISTEN
            {
                const std::size_t start = line.find_first_not_of(' ', line.find(':') + 1);
                return line.substr(start, colon - start);
            }
        }
        return {};
    }

    std::vector<int> m_fds;
};

TEST_F(LuaQProfilerExportsTest, RefusesPortsOutOfRange)
{
    for (int port : {-1, 65536, 70000})
        EXPECT_FALSE(exp_lua_qprofiler_listen(port)) << port;
    EXPECT_FALSE(NativeProfilerGetStatus().listening);
}

TEST_F(LuaQProfilerExportsTest, ListensOnLoopbackOnlyAndSendsOneLinePerUpdate)
{
    ASSERT_TRUE(exp_lua_qprofiler_listen(0));
    const int port = NativeProfilerGetStatus().port;
    ASSERT_NE(port, 0);
    EXPECT_EQ(ListeningAddress(port), "0100007F");

    const int client = Connect(port);
    ASSERT_GE(client, 0);
    exp_lua_qprofiler_update(7, 0.5f);
    exp_lua_qprofiler_update(8, 0.25f);
    EXPECT_EQ(ReadLine(client), "frame 7 0.500000");
    EXPECT_EQ(ReadLine(client), "frame 8 0.250000");
    EXPECT_EQ(NativeProfilerGetStatus().clients, 1);

    EXPECT_TRUE(exp_lua_qprofiler_listen(0)) << "listening again on the requested port";
    exp_lua_qprofiler_update(9, 0.0f);
    EXPECT_EQ(ReadLine(client), "frame 9 0.000000") << "the client is kept";
}

TEST_F(LuaQProfilerExportsTest, DropsAClientThatWentAwayAndShutdownCloses)
{
    ASSERT_TRUE(exp_lua_qprofiler_listen(0));
    const int port = NativeProfilerGetStatus().port;
    const int client = Connect(port);
    ASSERT_GE(client, 0);
    exp_lua_qprofiler_update(1, 0.0f);
    EXPECT_EQ(ReadLine(client), "frame 1 0.000000");
    ::close(client);
    m_fds.clear();
    for (int frame = 2; frame < 6 && NativeProfilerGetStatus().clients > 0; ++frame)
        exp_lua_qprofiler_update(frame, 0.0f);
    EXPECT_EQ(NativeProfilerGetStatus().clients, 0);

    exp_lua_periodprofiler_update(12);
    EXPECT_EQ(NativeProfilerGetStatus().periodUpdates, 1);
    EXPECT_EQ(NativeProfilerGetStatus().lastFrame, 12);

    exp_lua_qprofiler_shudown();
    EXPECT_FALSE(NativeProfilerGetStatus().listening);
    EXPECT_EQ(Connect(port), -1) << "the listener is closed";
}

} // namespace
