// MD5 over nettle.
#include "net/vexo/MD5Hash.h"

namespace VEXO::Common::Security
{

// Feeds bytes to a nettle MD5 context that is ready after construction and again after each Final,
// since md5_digest also resets it, so one object can digest several messages in turn.
MD5Hash::MD5Hash() : Security(MD5HASH)
{
    md5_init(&m_context);
}

Octets& MD5Hash::Update(Octets& o)
{
    md5_update(&m_context, static_cast<std::size_t>(o.size()), o.buffer()->data());
    return o;
}

Octets& MD5Hash::Final(Octets& digest)
{
    digest.resize(MD5_DIGEST_SIZE);
    md5_digest(&m_context, MD5_DIGEST_SIZE, digest.buffer()->data());
    return digest;
}

std::shared_ptr<Security> MD5Hash::Clone()
{
    auto copy = std::make_shared<MD5Hash>();
    copy->m_context = m_context;
    return copy;
}

Octets MD5Hash::Digest(const Octets& o)
{
    MD5Hash hash;
    // Update takes a non-const reference, so the const argument needs a local copy.
    Octets input(o);
    hash.Update(input);
    Octets digest;
    return hash.Final(digest);
}

} // namespace VEXO::Common::Security
