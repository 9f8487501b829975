// Fuzz target for the bodies a server sends before and around the login,
// through the clients: the first byte picks the body, the rest is it. A
// Challenge and a KeyExchange go to the game session's login steps (not
// connected, so nothing is sent); a directory reply is decoded as a frame of
// type 7101, stored by the directory client and its three texts inflated.
// Every outcome must be a result, a refused step or a MarshalException.
#include "net/KTGameSession.h"
#include "net/vexo/DirClient.h"
#include "net/vexo/common/MarshalException.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/ProtocolException.h"
#include "net/vexo/io/Stream.h"
#include "platform/engine/EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VEXO;
    static const bool s_quiet = (Ostrel::EngineLog::SetEchoToStderr(false), true);
    (void)s_quiet;
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    const std::shared_ptr<KTGameSession> session = KTGameSession::Instance();
    switch (data[0] % 3)
    {
    case 0:
    {
        Common::OctetsStream os;
        os.push_bytes(body);
        session->OnPrtc_Challenge(os);
        break;
    }
    case 1:
    {
        Common::OctetsStream os;
        os.push_bytes(body);
        try
        {
            session->OnPrtc_KeyExchange(os);
        }
        catch (const Common::MarshalException&)
        {
        }
        break;
    }
    default:
    {
        IO::Stream frame(nullptr);
        frame.compact_uint32(7101);
        frame.compact_sint32(static_cast<std::int32_t>(body.size()));
        frame.push_bytes(body);
        try
        {
            if (auto info = IO::Protocol::Decode(frame))
            {
                DirClient::GetInstance()->OnRecvProtocol(nullptr, info);
                DirClient::GetServerList();
                DirClient::GetVersion();
                DirClient::GetVersionList();
            }
        }
        catch (const IO::ProtocolException&)
        {
        }
        DirClient::ClearInfo();
        break;
    }
    }
    return 0;
}
