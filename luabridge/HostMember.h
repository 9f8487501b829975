// HostMember: one Lua function of a class table, under its Lua member name,
// with what the reflection path reads of it: which host member it stands for
// (method, accessor, constructor or a hand-written Lua function), whether it
// is static or in its expanded form, whether the class table holds it or it
// is reached by reflection only, and the kinds of its parameters and result.
// The binder (LuaBind.h) fills these from the member's C++ signature.
#pragma once

#include "luabridge/LuaMemberName.h"

#include <lua.hpp>

#include <cstdint>
#include <span>
#include <string_view>

class HostType;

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
};
