// Protocols with an undecoded body.
#include "net/vexo/CommonData.h"

#include <stdexcept>

namespace VEXO
{

const HostType& CommonData::GetHostType() const
{
    return TypeOf<CommonData>();
}

Common::OctetsStream& CommonData::marshal(Common::OctetsStream& os) const
{
    // A body that was never set, or was dropped by ClearData, adds no bytes.
    if (m_os != nullptr)
        os.push_bytes(m_os->Bytes());
    return os;
}

Common::OctetsStream& CommonData::unmarshal(Common::OctetsStream& os)
{
    // No bytes are copied: the caller's stream and this body are one object, so a later change to
    // either shows in both.
    m_os = std::static_pointer_cast<Common::OctetsStream>(os.shared_from_this());
    return os;
}

std::shared_ptr<IO::Protocol> CommonData::Clone() const
{
    throw std::logic_error("CommonData can't Clone");
}

} // namespace VEXO

using VEXO::CommonData;

KT_HOST_TYPE_INFO(CommonData, HostObject, "VEXO.CommonData", false);
