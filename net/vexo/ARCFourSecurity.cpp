// RC4 over nettle's arcfour.
#include "net/vexo/ARCFourSecurity.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace VEXO::Common::Security
{

ARCFourSecurity::ARCFourSecurity() : Security(ARCFOURSECURITY)
{
    std::memset(&m_perm, 0, sizeof m_perm);
}

void ARCFourSecurity::SetParameter(const Octets& key)
{
    if (key.size() <= 0)
    {
        throw std::invalid_argument("ARCFourSecurity: the key is empty");
    }
    // The schedule reads key[i mod length] for i below 256 only, so a longer
    // key schedules exactly as its first 256 bytes.
    const int length = std::min(key.size(), static_cast<int>(ARCFOUR_MAX_KEY_SIZE));
    arcfour_set_key(&m_perm, static_cast<std::size_t>(length), key.buffer()->data());
}

Octets& ARCFourSecurity::Update(Octets& o)
{
    if (o.size() > 0)
    {
        arcfour_crypt(&m_perm, static_cast<std::size_t>(o.size()), o.buffer()->data(), o.buffer()->data());
    }
    return o;
}

std::shared_ptr<Security> ARCFourSecurity::Clone()
{
    auto copy = std::make_shared<ARCFourSecurity>();
    copy->m_perm = m_perm;
    copy->m_perm.i = 0;
    copy->m_perm.j = 0;
    return copy;
}

} // namespace VEXO::Common::Security
