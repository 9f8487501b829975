-- game/clock.lua: game time summed from the frames' delta times, with a
-- callback at every whole second.
local Clock = {}
Clock.__index = Clock

function Clock.new(onSecond)
    return setmetatable({ time = 0, frames = 0, nextSecond = 1, onSecond = onSecond }, Clock)
end

function Clock:Advance(deltaTime)
    self.time = self.time + deltaTime
    self.frames = self.frames + 1
    while self.time >= self.nextSecond do
        self.onSecond(self.nextSecond)
        self.nextSecond = self.nextSecond + 1
    end
end

return Clock
