// HMAC_MD5Hash: HMAC-MD5 (RFC 2104, 64-byte blocks) of the bytes passed
// through the filter under the key of SetParameter; a key longer than 64
// bytes is first replaced by its MD5. Meant for one key, one message and one
// Final. Without a key the empty key is used.
#pragma once

#include "net/vexo/Security.h"

#include <nettle/hmac.h>

namespace VEXO::Common::Security
{

class HMAC_MD5Hash final : public Security
{
public:
    HMAC_MD5Hash();
    void SetParameter(const Octets& key) override;
    // Feeds o's bytes to the inner hash; o is left unchanged.
    Octets& Update(Octets& o) override;
    // Replaces digest's contents by the 16-byte HMAC.
    Octets& Final(Octets& digest) override;
    std::shared_ptr<Security> Clone() override;

private:
    // The inner and outer padded-key states and the inner hash so far.
    hmac_md5_ctx m_md5hash;
};

} // namespace VEXO::Common::Security
