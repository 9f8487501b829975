// HMAC-MD5 over nettle.
#include "net/vexo/HMAC_MD5Hash.h"

namespace VEXO::Common::Security
{

// Wraps a nettle HMAC-MD5 context that the constructor keys with zero bytes, so that it is usable
// at once; SetParameter must come before the first Update, because setting a key discards what was
// hashed so far.
HMAC_MD5Hash::HMAC_MD5Hash() : Security(HMAC_MD5HASH)
{
    static const std::uint8_t noKey = 0;
    hmac_md5_set_key(&m_md5hash, 0, &noKey);
}

void HMAC_MD5Hash::SetParameter(const Octets& key)
{
    hmac_md5_set_key(&m_md5hash, static_cast<std::size_t>(key.size()), key.buffer()->data());
}

Octets& HMAC_MD5Hash::Update(Octets& o)
{
    hmac_md5_update(&m_md5hash, static_cast<std::size_t>(o.size()), o.buffer()->data());
    return o;
}

Octets& HMAC_MD5Hash::Final(Octets& digest)
{
    digest.resize(MD5_DIGEST_SIZE);
    hmac_md5_digest(&m_md5hash, MD5_DIGEST_SIZE, digest.buffer()->data());
    return digest;
}

std::shared_ptr<Security> HMAC_MD5Hash::Clone()
{
    auto copy = std::make_shared<HMAC_MD5Hash>();
    // The context is a plain struct, so this assignment carries both the key state and the bytes
    // hashed so far.
    copy->m_md5hash = m_md5hash;
    return copy;
}

} // namespace VEXO::Common::Security
