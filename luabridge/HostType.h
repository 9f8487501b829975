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
//
// Enumerations are described with KT_HOST_ENUM_INFO and their values. The
// reflection path also makes types at run time from described ones: the
// by-reference type of a parameter ("Core.Int32&"), array types
// ("Core.Int32[]"), list and map types; each is made once and lives for the
// process, so equal derived types are the same descriptor.
#pragma once

#include "luabridge/HostMember.h"
#include "platform/engine/ComponentType.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

class HostObject;

// The values of a described enumeration and the boxing of one of them.
struct HostEnumInfo
{
    // Ascending, compared as unsigned.
    std::span<const std::int64_t> values;
    // A new boxed value of the enumeration.
    std::shared_ptr<HostObject> (*box)(std::int64_t value) = nullptr;
    // The number of a boxed value of the enumeration.
    std::int64_t (*unbox)(const HostObject& boxed) = nullptr;
};

class HostType
{
public:
    enum class Kind
    {
        Reference,
        Value
    };
    // How a type made at run time derives from its element type.
    enum class Derivation
    {
        None,
        ByRef,
        Array,
        List,
        Map
    };

    constexpr HostType(std::string_view fullName, const HostType* base, Kind kind, bool registered,
                       std::span<const HostMember> members = {})
        : m_fullName(fullName), m_shortName(fullName.substr(fullName.find_last_of(".+") + 1)), m_base(base),
          m_kind(kind), m_registered(registered), m_members(members)
    {
    }
    // An enumeration (a value type).
    constexpr HostType(std::string_view fullName, const HostType* base, const HostEnumInfo* enumInfo)
        : HostType(fullName, base, Kind::Value, false)
    {
        m_enum = enumInfo;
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

    // The module that defines the type: "Core" (the base library, "Core."
    // names and the types derived from its types), "Ostrel" (the engine) or
    // "App" (the application's own code).
    std::string_view Module() const;
    const HostEnumInfo* EnumInfo() const { return m_enum; }
    bool IsEnum() const { return m_enum != nullptr; }
    Derivation GetDerivation() const { return m_derivation; }
    bool IsByRef() const { return m_derivation == Derivation::ByRef; }
    // The element type of a derived type (the value type of a map); null
    // for a described type.
    const HostType* ElementType() const { return m_element; }
    // The key type of a map type.
    const HostType* KeyType() const { return m_key; }

    // The derived types, made once each: "T&" (no base: by-reference types
    // match only themselves), "T[]", "Core.List<T>" and
    // "Core.Dictionary<K,V>" (bases "Core.Array", "Core.List" and
    // "Core.Dictionary"). MakeByRefType of a
    // by-reference type is the type itself.
    static const HostType& MakeByRefType(const HostType& element);
    static const HostType& MakeArrayType(const HostType& element);
    static const HostType& MakeListType(const HostType& element);
    static const HostType& MakeMapType(const HostType& key, const HostType& value);
    // The by-reference type stripped (the type itself otherwise).
    const HostType& WithoutByRef() const { return IsByRef() ? *m_element : *this; }

    // The described or already derived type of that full name; "T&" and
    // "T[]" are made from a described T. Null when there is none.
    static const HostType* FindByFullName(std::string_view fullName);

    // The key of this type in the bridge's registry tables (a light userdata).
    void* Key() const { return const_cast<HostType*>(this); }

    // Records the descriptor of a polymorphic C++ type, so that the dynamic
    // type of an engine object can be found. Returns true.
    static bool Enrol(const std::type_info& type, const HostType& descriptor);
    // The descriptor recorded for the C++ type; null when there is none.
    static const HostType* Find(const std::type_info& type);
    // Records the engine's component type of a described component class.
    static bool EnrolComponentType(const HostType& descriptor, const Ostrel::ComponentType& type);
    // The engine's component type of this descriptor's class; null when it
    // is no component class.
    const Ostrel::ComponentType* GetComponentType() const;

private:
    struct DerivedStore;
    HostType(std::string_view fullName, const HostType* base, Derivation derivation, const HostType* element,
             const HostType* key);

    std::string_view m_fullName;
    std::string_view m_shortName;
    const HostType* m_base;
    Kind m_kind;
    bool m_registered;
    std::span<const HostMember> m_members;
    const HostEnumInfo* m_enum = nullptr;
    Derivation m_derivation = Derivation::None;
    const HostType* m_element = nullptr;
    const HostType* m_key = nullptr;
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

// Describes the enumeration E with its values (ascending as unsigned).
#define KT_HOST_ENUM_INFO(E, FULLNAME, ...)                                                                  \
    static constexpr std::int64_t KT_HOST_TYPE_CONCAT(s_hostEnumValues, __LINE__)[] = {__VA_ARGS__};         \
    static constexpr HostEnumInfo KT_HOST_TYPE_CONCAT(s_hostEnumInfo, __LINE__){                             \
        KT_HOST_TYPE_CONCAT(s_hostEnumValues, __LINE__),                                                     \
        [](std::int64_t value) -> std::shared_ptr<HostObject>                                                \
        { return std::make_shared<Boxed<E>>(static_cast<E>(value)); },                                       \
        [](const HostObject& boxed)                                                                          \
        { return static_cast<std::int64_t>(static_cast<const Boxed<E>&>(boxed).Value()); }};                 \
    constinit const HostType HostTypeOf<E>::info{FULLNAME, &HostTypeOf<HostObject>::info,                    \
                                                 &KT_HOST_TYPE_CONCAT(s_hostEnumInfo, __LINE__)};            \
    [[maybe_unused]] static const bool KT_HOST_TYPE_CONCAT(s_hostTypeEnrolled, __LINE__) =                   \
        HostType::Enrol(typeid(E), HostTypeOf<E>::info)
