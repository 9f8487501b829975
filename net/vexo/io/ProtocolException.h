// ProtocolException: a received frame that cannot be accepted; the session
// ends the connection.
#pragma once

#include <stdexcept>

namespace VEXO::IO
{

class ProtocolException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace VEXO::IO
