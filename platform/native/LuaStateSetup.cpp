// The library set-up of a new Lua state: the standard libraries and the
// member-access handlers that createhltable stores in class objects.
#include "platform/native/LuaExtras.h"
#include "platform/native/NativeLog.h"

#include <string>

namespace
{

// hl_index and hlmt_index look a key up in the class table (its metatable
// chain reaches the base classes), then try the accessor "get_" .. key;
// hl_newindex and hlmt_newindex call "set_" .. key. The hl_ forms serve
// userdata of instances (the object is passed to the accessor), the hlmt_
// forms the class object itself (static accessors take no object).
constexpr const char* kAccessHandlers = R"lua(
local type, error, tostring, rawget = type, error, tostring, rawget

local function member(classTable, key)
    local value = classTable[key]
    if value ~= nil or type(key) ~= "string" then
        return value, nil
    end
    return nil, classTable["get_" .. key]
end

local function setter(classTable, classObject, key)
    local set = type(key) == "string" and classTable["set_" .. key] or nil
    if set == nil then
        error("cannot set '" .. tostring(key) .. "' on " .. tostring(rawget(classObject, "name")), 3)
    end
    return set
end

function hl_index(classTable, classObject)
    return function(self, key)
        local value, get = member(classTable, key)
        if get ~= nil then
            return (get(self))
        end
        return value
    end
end

function hl_newindex(classTable, classObject)
    return function(self, key, value)
        setter(classTable, classObject, key)(self, value)
    end
end

function hlmt_index(classTable, classObject)
    return function(_, key)
        local value, get = member(classTable, key)
        if get ~= nil then
            return (get())
        end
        return value
    end
end

function hlmt_newindex(classTable, classObject)
    return function(_, key, value)
        setter(classTable, classObject, key)(value)
    end
end
)lua";

} // namespace

extern "C" void wlua_openlibs(lua_State* L)
{
    luaL_openlibs(L);
    if (luaL_loadbuffer(L, kAccessHandlers, std::char_traits<char>::length(kAccessHandlers), "=hl_access") !=
            LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK)
    {
        const char* message = lua_tostring(L, -1);
        NativeLogWarning(std::string("cannot install the member-access handlers: ") +
                         (message != nullptr ? message : "(no message)"));
        lua_pop(L, 1);
    }
}
