// The host type descriptors: derived names, base-chain tests and the
// enrolment of polymorphic C++ types for dynamic type look-ups.
#include "luabridge/HostType.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

namespace
{

// Filled during static initialisation and never destroyed, so that a look-up
// made while other statics go away still works.
std::unordered_map<std::type_index, const HostType*>& EnrolledTypes()
{
    static auto* s_types = new std::unordered_map<std::type_index, const HostType*>();
    return *s_types;
}

std::unordered_map<const HostType*, const Ostrel::ComponentType*>& EnrolledComponentTypes()
{
    static auto* s_types = new std::unordered_map<const HostType*, const Ostrel::ComponentType*>();
    return *s_types;
}

} // namespace

std::string HostType::LuaName() const
{
    std::string name(m_fullName);
    std::replace(name.begin(), name.end(), '+', '.');
    return name;
}

bool HostType::IsSubtypeOf(const HostType& other) const
{
    for (const HostType* type = this; type != nullptr; type = type->m_base)
    {
        if (type == &other)
            return true;
    }
    return false;
}

bool HostType::Enrol(const std::type_info& type, const HostType& descriptor)
{
    EnrolledTypes().emplace(std::type_index(type), &descriptor);
    return true;
}

const HostType* HostType::Find(const std::type_info& type)
{
    const auto& types = EnrolledTypes();
    const auto found = types.find(std::type_index(type));
    return found != types.end() ? found->second : nullptr;
}

bool HostType::EnrolComponentType(const HostType& descriptor, const Ostrel::ComponentType& type)
{
    EnrolledComponentTypes().emplace(&descriptor, &type);
    return true;
}

const Ostrel::ComponentType* HostType::GetComponentType() const
{
    const auto& types = EnrolledComponentTypes();
    const auto found = types.find(this);
    return found != types.end() ? found->second : nullptr;
}

const HostType* HostType::FindByFullName(std::string_view fullName)
{
    for (const auto& [type, descriptor] : EnrolledTypes())
    {
        if (descriptor->FullName() == fullName)
            return descriptor;
    }
    return nullptr;
}
