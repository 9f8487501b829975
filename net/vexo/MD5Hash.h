// MD5Hash: the MD5 digest (RFC 1321) of every byte passed through the filter
// since the last Final; the bytes themselves pass unchanged.
#pragma once

#include "net/vexo/Security.h"

#include <nettle/md5.h>

namespace VEXO::Common::Security
{

class MD5Hash final : public Security
{
public:
    MD5Hash();
    // Feeds o's bytes to the digest; o is left unchanged.
    Octets& Update(Octets& o) override;
    // Replaces digest's contents by the 16-byte MD5 of the bytes fed since
    // the last Final and starts a new digest.
    Octets& Final(Octets& digest) override;
    std::shared_ptr<Security> Clone() override;

    // The 16-byte MD5 of o's bytes.
    static Octets Digest(const Octets& o);

private:
    // The digest state of the bytes fed so far.
    md5_ctx m_context;
};

} // namespace VEXO::Common::Security
