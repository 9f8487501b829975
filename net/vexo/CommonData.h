// CommonData: a protocol whose body is left undecoded, as the stream it
// arrived in, for the scripts to read. The body stream is shared-owned. It
// reaches Lua as a handle without members ("VEXO.CommonData"), which the
// protocol functions of "GameUtil" take.
#pragma once

#include "net/vexo/io/Protocol.h"

namespace VEXO
{

class CommonData : public IO::Protocol
{
public:
    explicit CommonData(std::int32_t iType) : Protocol(iType) {}
    CommonData(std::int32_t iType, std::shared_ptr<Common::OctetsStream> os)
        : Protocol(iType), m_os(std::move(os))
    {
    }

    void SetType(std::int32_t iType) { type = iType; }
    const std::shared_ptr<Common::OctetsStream>& GetData() const { return m_os; }
    void ClearData() { m_os.reset(); }

    // Appends the valid bytes of the body (no length; the frame adds it).
    const HostType& GetHostType() const override;

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    // Keeps os itself as the body; os must be shared-owned.
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    // Always raises "CommonData can't Clone".
    std::shared_ptr<IO::Protocol> Clone() const override;

private:
    friend class IO::Protocol;

    std::shared_ptr<Common::OctetsStream> m_os;
    // In the pool of received protocols (under the pool's lock).
    bool m_pooled = false;
};

} // namespace VEXO

KT_HOST_TYPE(VEXO::CommonData);
