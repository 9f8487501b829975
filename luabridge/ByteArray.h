// ByteArray: a block of bytes that the host hands to Lua as one object
// handle; the script turns it into a Lua array (property bytes) or a Lua
// string (property string) only when it needs to: the members of its
// descriptor, get_bytes (a new Lua array 1..n of integers 0 to 255) and
// get_string (a Lua string of exactly the bytes). A self that is no
// ByteArray fails as a host exception (its text and a Lua traceback). The bytes are given at
// construction and never changed by this class; they are shared, so a
// reader of the handle gets the same array without a copy.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/LuaDLL.h"

#include <memory>

class ByteArray : public HostObject
{
public:
    explicit ByteArray(LuaDLL::Bytes bytes);
    explicit ByteArray(std::shared_ptr<const LuaDLL::Bytes> bytes);

    const LuaDLL::Bytes& bytes() const { return *m_bytes; }
    const std::shared_ptr<const LuaDLL::Bytes>& SharedBytes() const { return m_bytes; }

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<const LuaDLL::Bytes> m_bytes;
};

KT_HOST_TYPE(ByteArray);
