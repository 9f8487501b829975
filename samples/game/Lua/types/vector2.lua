-- types/vector2.lua: the 2-component vector of the host's value marshalling.
local Vector2 = { __wlua_sp_type = "Vector2" }
Vector2.__index = Vector2

function _Vector2Ctor_(x, y)
    return setmetatable({ x = x or 0, y = y or 0 }, Vector2)
end

function Vector2.__tostring(v)
    return string.format("(%.2f, %.2f)", v.x, v.y)
end

return Vector2
