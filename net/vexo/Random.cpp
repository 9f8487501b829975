// Random bytes from getrandom(2).
#include "net/vexo/Random.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/random.h>

namespace VEXO::Common::Security
{

// Fills the buffer up to its capacity, not its size, looping because getrandom may deliver fewer
// bytes than asked or be interrupted; other failures throw, leaving the buffer partly filled.
Octets& Random::Update(Octets& o)
{
    std::uint8_t* at = o.buffer()->data();
    std::size_t left = static_cast<std::size_t>(o.capacity());
    while (left > 0)
    {
        const ssize_t got = getrandom(at, left, 0);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            throw std::runtime_error(std::string("Random: getrandom failed: ") + std::strerror(errno));
        }
        at += got;
        left -= static_cast<std::size_t>(got);
    }
    return o;
}

} // namespace VEXO::Common::Security
