// DecompressSecurity: MPPC decompression of the received stream; the key is
// ignored.
#pragma once

#include "net/vexo/Decompress.h"
#include "net/vexo/Security.h"

namespace VEXO::Common::Security
{

class DecompressSecurity final : public Security
{
public:
    DecompressSecurity() : Security(DECOMPRESSSECURITY) {}
    Octets& Update(Octets& o) override { return m_decompress.Update(o); }
    void SetOutputLimit(std::int64_t limit) override { m_decompress.SetOutputLimit(limit); }
    std::shared_ptr<Security> Clone() override { return std::make_shared<DecompressSecurity>(*this); }

private:
    Decompress m_decompress;
};

} // namespace VEXO::Common::Security
