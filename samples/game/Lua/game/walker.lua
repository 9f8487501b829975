-- game/walker.lua: a point that moves at a constant velocity.
local Walker = {}
Walker.__index = Walker

function Walker.new(position, velocity)
    return setmetatable({ position = position, velocity = velocity }, Walker)
end

function Walker:Step(deltaTime)
    self.position = self.position + self.velocity * deltaTime
end

return Walker
