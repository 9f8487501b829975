// The sample game's update servers on loopback and the run folder's
// streaming assets that name them.
#include "support/SampleUpdateServers.h"

#include "support/ReadWholeFile.h"

#include <fstream>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// nginx with the build's update server tree below its root.
NginxServer& WithUpdateTree(NginxServer& nginx)
{
    fs::copy(fs::path(KT_BINARY_DIR) / "game/update-server", nginx.Root(), fs::copy_options::recursive);
    return nginx;
}

// The directory server's options: the version description pointing at
// nginx, and the tree's version list.
std::vector<std::string> DirectoryOptions(NginxServer& nginx)
{
    const std::string versionXml =
        R"(<version value="100" compatible_version="100" minimum_resource_version="1">)"
        R"(<update method="msg"/><description name="0.1.0" content="sample"/>)"
        R"(<resource_update packprefix="sample" packext=".png" project="sample"><address url=")" +
        WithUpdateTree(nginx).Url("") + R"("/></resource_update></version>)";
    return {"--mode",         "dir",
            "--version-text", versionXml,
            "--version-list", ReadWholeFile(nginx.Root() / "sample/version.txt")};
}

} // namespace

SampleUpdateServers::SampleUpdateServers(const std::string& name, const fs::path& runFolder)
    : m_nginx(name), m_dir("127.0.0.1", DirectoryOptions(m_nginx))
{
    fs::create_directories(runFolder / "streamingassets/config");
    fs::create_directories(runFolder / "streamingassets/res_base");
    std::ofstream(runFolder / "streamingassets/config/update_entry.xml")
        << R"(<update_entry><dir_server><address host="127.0.0.1" port=")" << m_dir.Port()
        << R"("/></dir_server></update_entry>)";
    std::ofstream(runFolder / "streamingassets/res_base/res_base_version.xml")
        << R"(<res_base_version value="1"/>)";
}
