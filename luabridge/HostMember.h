// HostMember: one Lua function of a class table, under its Lua member name,
// with what the reflection path reads of it: which host member it stands for
// (method, accessor, constructor or a hand-written Lua function), whether it
// is static or in its expanded form, whether the class table holds it or it
// is reached by reflection only, and the kinds of its parameters and result.
// The binder (LuaBind.h) fills these from the member's C++ signature, and
// gives each method, accessor and constructor a reflection invoker of its
// own: the host call over host values, apart from its Lua function.
#pragma once

#include "luabridge/LuaMemberName.h"

#include <lua.hpp>

#include <cstdint>
#include <span>
#include <string_view>

class HostType;
class HostValue;

// The reflection invoker of a member: calls it with the object (null for a
// static member and a constructor) and one host value per declared
// parameter, in the forms the reflection path's conversion gives (an
// output parameter's slot is not read). Afterwards each by-reference and
// output parameter's slot holds its value. Returns the result (the new
// object of a constructor; null for none). Throws when the object or an
// argument does not fit.
using HostInvoker = HostValue (*)(const HostValue& self, std::span<HostValue> args);

enum class HostMemberKind : std::uint8_t
{
    Function, // a hand-written Lua function
    Method,
    Getter, // of a property or field
    Setter,
    Constructor,
    Metamethod, // a hand-written Lua function of the userdata metatable ("__mul")
};

// What a parameter or result is, as far as conversions from and to Lua go.
enum class HostValueKind : std::uint8_t
{
    Void,
    Bool,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    Enum,
    String,
    Vector2,
    Vector3,
    Vector4,
    Rect,
    Color,
    Quaternion,
    Object, // an engine or host object of `type`
    Value,  // a boxed value of `type`
    List,
    Map,
    Any, // any host value
};

enum class HostParamMode : std::uint8_t
{
    In,
    Ref,
    Out,
};

struct HostParam
{
    HostValueKind kind = HostValueKind::Void;
    // The described type for objects and values; null otherwise.
    const HostType* type = nullptr;
    HostParamMode mode = HostParamMode::In;
    // The parameter's full type (without the by-reference of Ref and Out;
    // array, list and map types are made at run time); null for Void.
    const HostType& (*typeOf)() = nullptr;
};

struct HostSignature
{
    HostParam result;
    std::span<const HostParam> params;
};

struct HostMember
{
    LuaMemberName name;
    lua_CFunction function = nullptr;
    HostMemberKind kind = HostMemberKind::Function;
    // The host member's own name ("color" for "get_color", "Next" for
    // "Next_2"); empty for hand-written functions.
    std::string_view memberName{};
    bool isStatic = false;
    bool expanded = false;
    // False: not in the class table; reached by the reflection path only.
    bool registered = true;
    // Null for hand-written functions.
    const HostSignature* signature = nullptr;
    // Null for hand-written functions and extensions (the methods of other
    // classes, which the reflection path does not list under this one).
    HostInvoker invoke = nullptr;
};
