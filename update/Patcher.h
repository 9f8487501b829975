// Patcher: the bridge to the native resource patcher. Only the local resource
// version that the start-up and the version log read and the server version
// that the download reports read are here so far; the
// patcher itself comes with the client-update work.
#pragma once

#include <atomic>
#include <string>

class Patcher
{
public:
    struct VersionInfo
    {
        int m_version = -1;
        // Decimal text, or "--" when the version is negative.
        std::string ToString() const;
    };

    static Patcher& instance();
    // The native patcher's local resource version; negative while it has
    // none.
    int loadLocalVersion() const { return m_localVersion; }
    // The local resource version, or when that is 0 the "value" of the
    // packaged "res_base/res_base_version.xml" (0 when it cannot be read).
    int getLocalVersionNumber() const;
    // Set by the patcher once it knows the local version.
    void SetLocalVersion(int version) { m_localVersion = version; }
    // The server's resource version as the patcher last read it; negative
    // while it has none.
    int getServerVersion() const { return m_serverVersion.load(); }
    void SetServerVersion(int version) { m_serverVersion.store(version); }

private:
    int m_localVersion = -1;
    // Read by the download reports of worker threads.
    std::atomic<int> m_serverVersion{-1};
};
