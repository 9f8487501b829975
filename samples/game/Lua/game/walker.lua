-- game/walker.lua: a point that moves at a constant velocity. Bound as the
-- host's world object, it answers the calls of its world-object component.
local Walker = {}
Walker.__index = Walker

function Walker.new(position, velocity)
    return setmetatable({ position = position, velocity = velocity }, Walker)
end

function Walker:Step(deltaTime)
    self.position = self.position + self.velocity * deltaTime
end

function Walker:Speed()
    local v = self.velocity
    return math.sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
end

function Walker:OnMoveStyleChange(old, new)
end

function Walker:SetDistToHost(distance)
end

return Walker
