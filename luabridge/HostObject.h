// HostObject: the root of the host objects that are not engine objects
// (boxed values, byte arrays, registry references, events, ...). Lua holds
// them through object handles with shared ownership: an object lives at least
// until the userdata of its handle is collected. Each subclass reports its
// own descriptor. A destructor may run inside Lua's collector (when the
// bridge forgets a handle) or on any thread that drops the last owner: it
// must not call Lua or the bridge.
//
// Boxed<T>: a value of a value type T held as a host object, as when a
// value crosses to Lua as a handle. Each boxing makes a new object.
//
// The root descriptor, "Core.Object", is the base of every descriptor chain,
// also of the engine's base object and of the value types.
#pragma once

#include "luabridge/HostType.h"

#include <utility>

class HostObject
{
public:
    virtual ~HostObject() = default;

    // The descriptor of the object's own type.
    virtual const HostType& GetHostType() const;

protected:
    HostObject() = default;
    HostObject(const HostObject&) = default;
    HostObject& operator=(const HostObject&) = default;
};

KT_HOST_TYPE(HostObject);

template <class T> class Boxed final : public HostObject
{
public:
    static_assert(!std::is_polymorphic_v<T>, "only values of value types are boxed");

    explicit Boxed(T value) : m_value(std::move(value)) {}

    const T& Value() const { return m_value; }
    T& Value() { return m_value; }

    const HostType& GetHostType() const override { return TypeOf<T>(); }

private:
    T m_value;
};
