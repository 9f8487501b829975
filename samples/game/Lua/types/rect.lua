-- types/rect.lua: the 2D rectangle of the host's value marshalling.
local Rect = { __wlua_sp_type = "Rect" }
Rect.__index = Rect

function _RectCtor_(x, y, width, height)
    return setmetatable({ x = x or 0, y = y or 0, width = width or 0, height = height or 0 }, Rect)
end

function Rect.__tostring(r)
    return string.format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height)
end

return Rect
