// HostType: the descriptor of a host type that Lua can reach, and the one
// declarative registry of them. Each type is described once: its full name
// ("FxMultiParts+HangToInfo": namespace and name joined with ".", "+"
// between an enclosing and a nested type), from which come its short name
// ("HangToInfo") and its Lua name ("FxMultiParts.HangToInfo"); its base
// type; whether it is a value or a reference type; whether it stands in the
// registration list or is reached only by the reflection path; and its
// members.
//
// Declaring a type (in a header, next to the type or in the bridge's header
// for platform types):
//
//     KT_HOST_TYPE(Ostrel::SceneObject);
//
// Describing it (in the .cpp file that holds the type's own code, so that the
// description is linked whenever the type is):
//
//     KT_HOST_TYPE_INFO(Ostrel::SceneObject, Ostrel::Object, "Ostrel.SceneObject", true);
//
// The base must be a C++ base of the type, or HostObject (the root of every
// chain) for types without a described base. Value types are the types that
// are not polymorphic. Descriptors are constant-initialised and live for the
// process; their addresses are the type keys of the bridge's registry tables.
//
// Members: a list of HostMember, passed as the last argument of
// KT_HOST_TYPE_INFO, usually made by the binder (LuaBind.h, KT_BIND_CLASS).
#pragma once

#include "luabridge/HostMember.h"
#include "platform/engine/ComponentType.h"

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

class HostType
{
public:
    enum class Kind
    {
        Reference,
        Value
    };

    constexpr HostType(std::string_view fullName, const HostType* base, Kind kind, bool registered,
                       std::span<const HostMember> members = {})
        : m_fullName(fullName), m_shortName(fullName.substr(fullName.find_last_of(".+") + 1)), m_base(base),
          m_kind(kind), m_registered(registered), m_members(members)
    {
    }
    HostType(const HostType&) = delete;
    HostType& operator=(const HostType&) = delete;

    std::string_view FullName() const { return m_fullName; }
    std::string_view ShortName() const { return m_shortName; }
    // The name under which the class object is published in package.loaded:
    // the full name with "." also between enclosing and nested types.
    std::string LuaName() const;
    // The described base type; null for the root.
    const HostType* Base() const { return m_base; }
    Kind GetKind() const { return m_kind; }
    bool IsValueType() const { return m_kind == Kind::Value; }
    // In the registration list (false: reached by the reflection path only).
    bool IsRegistered() const { return m_registered; }
    std::span<const HostMember> Members() const { return m_members; }

    // True when this type is other or has it in its base chain.
    bool IsSubtypeOf(const HostType& other) const;

    // The key of this type in the bridge's registry tables (a light userdata).
    void* Key() const { return const_cast<HostType*>(this); }

    // Records the descriptor of a polymorphic C++ type, so that the dynamic
    // type of an engine object can be found. Returns true.
    static bool Enrol(const std::type_info& type, const HostType& descriptor);
    // The descriptor recorded for the C++ type; null when there is none.
    static const HostType* Find(const std::type_info& type);
    // The enrolled descriptor of that full name; null when there is none.
    static const HostType* FindByFullName(std::string_view fullName);
    // Records the engine's component type of a described component class.
    static bool EnrolComponentType(const HostType& descriptor, const Ostrel::ComponentType& type);
    // The engine's component type of this descriptor's class; null when it
    // is no component class.
    const Ostrel::ComponentType* GetComponentType() const;

private:
    std::string_view m_fullName;
    std::string_view m_shortName;
    const HostType* m_base;
    Kind m_kind;
    bool m_registered;
    std::span<const HostMember> m_members;
};

// Specialised for every described type by KT_HOST_TYPE.
template <class T> struct HostTypeOf;

// The descriptor of T.
template <class T> const HostType& TypeOf()
{
    return HostTypeOf<std::remove_cv_t<T>>::info;
}

template <class T> constexpr HostType::Kind HostTypeKindOf()
{
    return std::is_polymorphic_v<T> ? HostType::Kind::Reference : HostType::Kind::Value;
}

class HostObject;

// The enrolments of a described C++ type T: its type_info and, for a
// component class, its component type. Returns true.
template <class T> bool EnrolHostType(const HostType& descriptor)
{
    HostType::Enrol(typeid(T), descriptor);
    if constexpr (std::is_base_of_v<Ostrel::Component, T>)
        HostType::EnrolComponentType(descriptor, Ostrel::ComponentType::Of<T>());
    return true;
}

#define KT_HOST_TYPE(...)                                                                                    \
    template <> struct HostTypeOf<__VA_ARGS__>                                                               \
    {                                                                                                        \
        static const HostType info;                                                                          \
    }

#define KT_HOST_TYPE_CONCAT_INNER(a, b) a##b
#define KT_HOST_TYPE_CONCAT(a, b) KT_HOST_TYPE_CONCAT_INNER(a, b)

#define KT_HOST_TYPE_INFO(T, BASE, FULLNAME, REGISTERED, ...)                                                \
    static_assert(std::is_base_of_v<BASE, T> || std::is_same_v<BASE, HostObject>,                            \
                  "the described base must be a C++ base or the root");                                      \
    constinit const HostType HostTypeOf<T>::info{FULLNAME, &HostTypeOf<BASE>::info, HostTypeKindOf<T>(),     \
                                                 REGISTERED __VA_OPT__(, ) __VA_ARGS__};                     \
    [[maybe_unused]] static const bool KT_HOST_TYPE_CONCAT(s_hostTypeEnrolled, __LINE__) =                   \
        EnrolHostType<T>(HostTypeOf<T>::info)
