// MarshalException: a read of the marshalling stream that would pass the end
// of the valid bytes. It carries no message of its own.
#pragma once

#include <exception>

namespace VEXO::Common
{

class MarshalException : public std::exception
{
public:
    const char* what() const noexcept override { return "VEXO.Common.MarshalException"; }
};

} // namespace VEXO::Common
