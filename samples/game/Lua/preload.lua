-- preload.lua: the game's preload. Returns the step function that the host
-- calls once per frame until it returns true; each call loads one module.
local modules = { "game.clock", "game.walker", "main" }
local loaded = 0

return function()
    loaded = loaded + 1
    require(modules[loaded])
    print("preload: loaded " .. modules[loaded])
    return loaded == #modules
end
