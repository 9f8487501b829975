-- game/greeting.lua: the host object plays a sound and floats a text over
-- its head when the game starts. Greeting.soundEnded is true once the sound
-- has ended (and gone back to its pool).
local Greeting = {}

local SOUND = "arts/sound.rzbext"

function Greeting.Start()
    local host = package.loaded["Ostrel.SceneObject"].SceneObject("Host")
    GameUtil.AddKTObjectComponent({}, host, true)
    local sound = GameUtil.RequestSound(SOUND, "ui", 10, 0)
    if sound then
        sound:Play(0, false, function(over)
            print(string.format("sample game: the greeting sound ended (played out: %s)", tostring(over)))
            Greeting.soundEnded = true
        end)
    else
        print("sample game: the greeting sound was refused")
    end
    local item = HUDTextItem.HUDTextItem()
    item.text = "Hello"
    item.liftTime = 1.5
    item.canOverlapped = false
    GameUtil.SetHudText(host, item)
    print("sample game: a text floats over the host")
    return host
end

return Greeting
