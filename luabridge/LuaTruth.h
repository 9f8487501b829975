// LuaTruth: a boolean parameter of a bound member that the Lua path reads as
// Lua truth (nil, a missing argument and false are false; any other value,
// 0 and "" included, is true) where the plain bool takes a boolean only. On
// the reflection path it is a "Core.Boolean" like bool.
#pragma once

struct LuaTruth
{
    constexpr LuaTruth(bool v = false) : value(v) {}
    constexpr operator bool() const { return value; }

    bool value;
};
