-- types/vector3.lua: the 3-component vector of the host's value marshalling.
local Vector3 = { __wlua_sp_type = "Vector3" }
Vector3.__index = Vector3

function _Vector3Ctor_(x, y, z)
    return setmetatable({ x = x or 0, y = y or 0, z = z or 0 }, Vector3)
end

function Vector3.__add(a, b)
    return _Vector3Ctor_(a.x + b.x, a.y + b.y, a.z + b.z)
end

function Vector3.__mul(a, s)
    return _Vector3Ctor_(a.x * s, a.y * s, a.z * s)
end

function Vector3.__tostring(v)
    return string.format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z)
end

return Vector3
