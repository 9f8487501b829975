// Construction, null test, equality and hash of host values.
#include "luabridge/HostValue.h"

#include <functional>
#include <string>

HostValue::HostValue(KTString text)
{
    // A null text leaves the variant empty, so a held text is never null here, and the equality
    // and the hash can dereference it without a test.
    if (text != nullptr)
        m_value = std::move(text);
}

HostValue::HostValue(ObjectRef object) : m_value(std::move(object)) {}

HostValue HostValue::Pointer(void* pointer)
{
    HostValue value;
    value.m_value = pointer;
    return value;
}

bool HostValue::IsNull() const
{
    if (const ObjectRef* object = TryGet<ObjectRef>())
        return object->IsNull();
    // A null native pointer still holds the void* alternative, so it does not count as null.
    return std::holds_alternative<std::monostate>(m_value);
}

bool HostValue::operator==(const HostValue& other) const
{
    // A null reference and the empty value both answer true to IsNull, yet they differ here
    // because they are different alternatives.
    if (m_value.index() != other.m_value.index())
        return false;
    if (const KTString* text = TryGet<KTString>())
        return **text == **other.TryGet<KTString>();
    return m_value == other.m_value;
}

std::size_t HostValue::Hash::operator()(const HostValue& value) const
{
    // Equal values must hash alike for HostMap, so a text is hashed by its characters, just as
    // operator== compares it.
    return std::visit(
        [](const auto& held) -> std::size_t
        {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<Held, KTString>)
                return std::hash<std::string>{}(*held);
            else if constexpr (std::is_same_v<Held, ObjectRef>)
                return std::hash<ObjectRef::Key>{}(held.GetKey());
            else
                return std::hash<Held>{}(held);
        },
        value.m_value);
}
