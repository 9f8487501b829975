-- types/color.lua: the float colour of the host's value marshalling.
local Color = { __wlua_sp_type = "Color" }
Color.__index = Color

function _ColorCtor_(r, g, b, a)
    return setmetatable({ r = r or 0, g = g or 0, b = b or 0, a = a or 1 }, Color)
end

function Color.__tostring(c)
    return string.format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a)
end

return Color
