// HostValue: any host value that crosses the Lua boundary without a declared
// type (the general object type): null, a boolean, a number, a text, a native
// pointer, or an object reference (engine object, boxed value or other host
// object). Integers of up to 32 bits, characters and floats become numbers,
// as the marshalling pushes them all as Lua numbers; 64-bit integers, enum
// values and other value types are boxed (Box), as they cross as handles.
//
// HostList and HostMap are the host's lists and hash maps of such values.
// Equality (and the hash of HostMap keys) compares booleans, numbers, texts
// and pointers by value and objects by identity.
#pragma once

#include "luabridge/ObjectRef.h"
#include "util/NullableString.h"

#include <concepts>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

// The C++ types that become Lua numbers.
template <class T>
concept LuaNumberType =
    (std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4) || std::is_same_v<T, double>;

class HostValue
{
public:
    HostValue() = default;
    HostValue(std::nullptr_t) {}
    template <std::same_as<bool> T> HostValue(T value) : m_value(value) {}
    template <LuaNumberType T> HostValue(T value) : m_value(static_cast<double>(value)) {}
    // A null text is the null value.
    HostValue(KTString text);
    HostValue(ObjectRef object);
    template <LuaHostClass T> HostValue(std::shared_ptr<T> object) : HostValue(ObjectRef(std::move(object)))
    {
    }

    static HostValue Pointer(void* pointer);
    // A value of a value type as a new boxed object.
    template <LuaValueType T> static HostValue Box(T value)
    {
        return HostValue(ObjectRef(std::make_shared<Boxed<T>>(std::move(value))));
    }

    // No value, a null text, a null reference or a destroyed engine object.
    bool IsNull() const;
    // The value when it holds a T (bool, double, KTString, void*, ObjectRef).
    template <class T> const T* TryGet() const { return std::get_if<T>(&m_value); }
    // The boxed value when the value is a Boxed<T>.
    template <LuaValueType T> const T* TryGetBoxed() const
    {
        const ObjectRef* object = TryGet<ObjectRef>();
        const auto* boxed =
            object != nullptr ? dynamic_cast<const Boxed<T>*>(object->GetHostObject().get()) : nullptr;
        return boxed != nullptr ? &boxed->Value() : nullptr;
    }

    bool operator==(const HostValue& other) const;

    struct Hash
    {
        std::size_t operator()(const HostValue& value) const;
    };

private:
    std::variant<std::monostate, bool, double, KTString, void*, ObjectRef> m_value;
};

using HostList = std::vector<HostValue>;
using HostMap = std::unordered_map<HostValue, HostValue, HostValue::Hash>;
