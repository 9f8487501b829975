// ARCFourSecurity: the RC4 stream cipher. The key schedule runs on
// SetParameter; the cipher state runs on across Update calls, so the stream
// may be cut anywhere.
#pragma once

#include "net/vexo/Security.h"

#include <nettle/arcfour.h>

namespace VEXO::Common::Security
{

class ARCFourSecurity final : public Security
{
public:
    ARCFourSecurity();
    // The RC4 key schedule over any non-empty key; bytes past the 256th take
    // no part in it. Throws std::invalid_argument for an empty key.
    void SetParameter(const Octets& key) override;
    Octets& Update(Octets& o) override;
    // A new filter with this one's permutation and both indexes 0.
    std::shared_ptr<Security> Clone() override;

private:
    // The permutation and the two indexes.
    arcfour_ctx m_perm;
};

} // namespace VEXO::Common::Security
