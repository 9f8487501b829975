// The least client-update state: the patcher bridge object and its version
// text.
#include "host/ClientUpdateState.h"

std::string Patcher::VersionInfo::ToString() const
{
    return m_version < 0 ? std::string("--") : std::to_string(m_version);
}

Patcher& Patcher::instance()
{
    static Patcher s_instance;
    return s_instance;
}
