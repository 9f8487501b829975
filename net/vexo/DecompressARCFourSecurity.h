// DecompressARCFourSecurity: RC4 over the received stream, then MPPC
// decompression; the key is the RC4 key.
#pragma once

#include "net/vexo/ARCFourSecurity.h"
#include "net/vexo/Decompress.h"
#include "net/vexo/Security.h"

#include <memory>

namespace VEXO::Common::Security
{

// Both stages carry state from call to call, so pieces must be passed in the order received,
// though they may be cut anywhere. A DecompressError comes after the cipher has already moved past
// that piece.
class DecompressARCFourSecurity final : public Security
{
public:
    DecompressARCFourSecurity()
        : Security(DECOMPRESSARCFOURSECURITY), m_arc4(std::make_shared<ARCFourSecurity>())
    {
    }
    void SetParameter(const Octets& key) override { m_arc4->SetParameter(key); }
    Octets& Update(Octets& o) override { return m_decompress.Update(m_arc4->Update(o)); }
    void SetOutputLimit(std::int64_t limit) override { m_decompress.SetOutputLimit(limit); }
    std::shared_ptr<Security> Clone() override
    {
        auto copy = std::make_shared<DecompressARCFourSecurity>();
        copy->m_arc4 = std::static_pointer_cast<ARCFourSecurity>(m_arc4->Clone());
        // This takes over the history, undecoded input, output limit and failed state, while the
        // cloned cipher starts with both indexes 0.
        copy->m_decompress = m_decompress;
        return copy;
    }

private:
    std::shared_ptr<ARCFourSecurity> m_arc4;
    Decompress m_decompress;
};

} // namespace VEXO::Common::Security
