// Printing of Color for test messages.
#include "platform/engine/Color.h"

#include <ostream>

namespace Ostrel
{

std::ostream& operator<<(std::ostream& os, const Color& c)
{
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

} // namespace Ostrel
