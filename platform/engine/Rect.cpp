// Printing of Rect for test messages.
#include "platform/engine/Rect.h"

#include <ostream>

namespace Ostrel
{

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ')';
}

} // namespace Ostrel
