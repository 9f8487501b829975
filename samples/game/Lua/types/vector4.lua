-- types/vector4.lua: the 4-component vector of the host's value marshalling.
local Vector4 = { __wlua_sp_type = "Vector4" }
Vector4.__index = Vector4

function _Vector4Ctor_(x, y, z, w)
    return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 0 }, Vector4)
end

function Vector4.__tostring(v)
    return string.format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w)
end

return Vector4
