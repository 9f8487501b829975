// The sample game's update on loopback for a kthost run folder: nginx
// serving the build's update server tree (resource versions 1 to 3), the
// test directory server telling resource version 3 of it, and the run
// folder's own streaming assets naming that directory server over base
// resources of version 1.
#pragma once

#include "support/GameServer.h"
#include "support/NginxServer.h"

#include <filesystem>
#include <string>

class SampleUpdateServers
{
public:
    // name names nginx's scratch folder; runFolder is kthost's run folder,
    // already made.
    SampleUpdateServers(const std::string& name, const std::filesystem::path& runFolder);

    NginxServer& Nginx() { return m_nginx; }

private:
    NginxServer m_nginx;
    GameServer m_dir;
};
