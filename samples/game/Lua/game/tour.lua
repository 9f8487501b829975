-- game/tour.lua: the sample game's tour of the host, a line for each thing
-- it did, each starting "sample game tour:". Within the first seconds of
-- game time: its bundles loaded, the walker (a world object) over the
-- level's colliders, an effect and a sound played and given back to their
-- pools and the next ones taken from them, a head-up text, a CJK and a rich
-- text laid out, a list of rows made from a template and scrolled by a
-- simulated finger (through the input facade and the input controller's
-- drags), the hero's blend tree, its position tween, a spring bone
-- swinging, a chat command read by a pattern, a screenshot written as PNG,
-- and at the end the quit.
local Input = require "game.input"
local Greeting = require "game.greeting"

local Tour = {}
Tour.__index = Tour

local UI_BUNDLE = "arts/tour.rzbext"
local CJK_TEXT = "你好，世界！欢迎来到游戏"
local PLAIN_TEXT = "金币 x 3"
local RICH_TEXT = "<color=#ffcc00>金币</color> x 3"
local ROW_COUNT = 10
local ROW_WIDTH = 100
-- The finger: where it begins, and its steps to the left, one a frame.
local FINGER_START = _Vector2Ctor_(900, 360)
local FINGER_STEP = 50
local FINGER_STEPS = 7
local SCROLL_AT = 0.6

local SPARK_EFFECT = "arts/spark.rzbext"
local SOUND = "arts/sound.rzbext"
-- A sound type of the tour's own, so that the greeting (type "ui") keeps
-- playing.
local SOUND_TYPE = "tour"
local SCREENSHOT = "tour/screenshot.png"
local SCREENSHOT_SIZE = 64
-- Game time of the later steps, in seconds. Steps that wait for something
-- (the list, the end of the greeting sound, the hero's states) come at their
-- time or once it has come, whichever is later, since slow frames may hold
-- the loads back.
local WALK_CHECK_AT = 1
local SPRING_AT = 0.3
local SPRING_STEPS = 10
-- A chat command, and the pattern that reads its name, count and item.
local COMMAND_AT = 0.4
local COMMAND = "/give 3 coin"
local COMMAND_PATTERN = "^/(%a+)%s+(%d+)%s+(%w+)$"
local SCREENSHOT_AT = 1.5
-- The pools are used once the greeting sound has gone back to its pool,
-- and again a while after (a clip is given out again only some real time
-- after its last use).
local POOLS_AT = 0.7
local REUSE_AFTER = 0.5
-- The hero's Speed rises past its move threshold once it is idle after its
-- jump; the blend tree's weights are read a while after it entered Move.
local MOVE_SPEED = 0.75
local BLEND_CHECK_AFTER = 0.3

local function say(format, ...)
    print("sample game tour: " .. string.format(format, ...))
end

-- The tour of a game whose scripts are of resourceVersion and whose world
-- object is walker.
function Tour.new(resourceVersion, walker)
    say("started after the update, resources at version %d", resourceVersion)
    local self = setmetatable({ walker = walker, time = 0, bundles = {}, shown = {}, dragged = 0 }, Tour)
    local function after(seconds, key)
        return function()
            return self[key] ~= nil and self.time >= self[key] + seconds
        end
    end
    -- The later steps: the time (or a test of whether it has come), and the
    -- step; each runs once.
    self.steps = {
        { SPRING_AT, Tour.SwingSpringBone },
        { COMMAND_AT, Tour.ReadCommand },
        { function() return self.time >= SCROLL_AT and self.scroll ~= nil end, Tour.StartFinger },
        { function() return self.time >= POOLS_AT and Greeting.soundEnded end, Tour.UsePools },
        { WALK_CHECK_AT, Tour.CheckWalker },
        { after(REUSE_AFTER, "pooledAt"), Tour.ReusePools },
        { SCREENSHOT_AT, Tour.TakeScreenshot },
        { after(BLEND_CHECK_AFTER, "movedAt"), Tour.CheckBlend },
    }
    return self
end

-- The tour's UI bundle; BundleLoaded is told when it has come.
function Tour:LoadUI(total)
    GameUtil.AsyncLoad(UI_BUNDLE, function(ui)
        if not ui then
            say("could not load %s", UI_BUNDLE)
            return
        end
        self:BundleLoaded(UI_BUNDLE, total)
        self:BuildUI(ui)
    end)
end

function Tour:BuildUI(template)
    local ui = package.loaded["Ostrel.Object"].Instantiate(template)
    self.ui = ui
    local Text = "Ostrel.UI.Text"
    local cjk = ui.transform:Find("Cjk"):GetComponent(Text)
    cjk.text = CJK_TEXT
    say("laid out the CJK text %q in %s at %d px: %.1f x %.1f", CJK_TEXT, cjk.font.name, cjk.fontSize,
        cjk.preferredWidth, cjk.preferredHeight)
    local rich = ui.transform:Find("Rich"):GetComponent(Text)
    rich.text = PLAIN_TEXT
    local plainWidth = rich.preferredWidth
    rich.text = RICH_TEXT
    say("laid out the rich text %q: %.1f wide, %s", RICH_TEXT, rich.preferredWidth,
        math.abs(rich.preferredWidth - plainWidth) < 0.01 and "its tags take no room" or "its tags take room")
    self:MakeRows(ui.transform:Find("List"))
end

-- The list's rows, placed side by side, each a placeholder that shows a
-- cell while it is in view.
function Tour:MakeRows(list)
    local controller = list:GetComponent("ScrollRectController")
    local content = list:Find("Viewport/Content")
    for i = 0, ROW_COUNT - 1 do
        local row = controller:RequestScrollElement("Row")
        row.transform:SetParent(content, false)
        row.transform.anchoredPosition = _Vector2Ctor_(ROW_WIDTH * i, 0)
        local element = row:GetComponent("Ostrel.UI.ScrollLayoutElement")
        element:SetOnShowFunction(function() self.shown[i] = true end)
        element:SetOnHideFunction(function() self.shown[i] = nil end)
        row:SetActive(true)
    end
    controller:UpdateScrollElementVisibility()
    self.scroll = list:GetComponent("Ostrel.UI.ScrollRect")
    self.scrollRange = content.sizeDelta.x - list.sizeDelta.x
    say("a list of %d rows from the template Row shows rows %s", ROW_COUNT, self:ShownRows())
end

-- The rows in view, as "first to last".
function Tour:ShownRows()
    local first, last
    for i = 0, ROW_COUNT - 1 do
        if self.shown[i] then
            first = first or i
            last = i
        end
    end
    return first and string.format("%d to %d", first, last) or "none"
end

-- A drag the input controller reported: the list follows the finger.
function Tour:Dragged(dx, ended)
    self.dragged = self.dragged + dx
    self.scroll.horizontalNormalizedPosition = math.max(0, math.min(1, self.dragged / self.scrollRange))
    if ended then
        Input.dragListener = nil
        say("a simulated finger dragged the list %d px to the left: it shows rows %s", math.floor(self.dragged),
            self:ShownRows())
    end
end

-- The simulated fingers, handed to the input facade as an array.
local function SetFingers(touches)
    local R = ReflectionUtils
    local array = R.NewArray("SimuTouch", #touches)
    local set = R.GetMethodInfo(R.MakeArrayType("SimuTouch"), "SetValue")
    for i, touch in ipairs(touches) do
        set:Invoke(array, touch, i - 1)
    end
    InputEx.SetSimuTouches(array)
end

-- The finger begins on the list; its drags scroll the list.
function Tour:StartFinger()
    Input.dragListener = function(dx, ended)
        self:Dragged(dx, ended)
    end
    self.fingerFrame = 0
end

-- One frame of the simulated finger: it begins, moves, ends, and is gone.
function Tour:MoveFinger()
    local frame = self.fingerFrame
    self.fingerFrame = frame + 1
    if frame > FINGER_STEPS + 1 then
        SetFingers({})
        self.fingerFrame = nil
        return
    end
    local touch = SimuTouch.SimuTouch()
    touch.fingerId = 0
    touch.position = _Vector2Ctor_(FINGER_START.x - FINGER_STEP * math.min(frame, FINGER_STEPS), FINGER_START.y)
    touch.phase = frame == 0 and 0 or (frame <= FINGER_STEPS and 1 or 3) -- Began, Moved, Ended
    SetFingers({ touch })
end

-- The session is logged in to the game server; told once a frame, the
-- line comes once.
function Tour:LoggedIn(address)
    if not self.loggedIn then
        self.loggedIn = true
        say("logged in to the game server at %s", address)
    end
end

-- Each bundle the game needs at start; one line once all have come.
function Tour:BundleLoaded(path, total)
    self.bundles[#self.bundles + 1] = path
    if #self.bundles == total then
        table.sort(self.bundles)
        say("loaded the bundles %s", table.concat(self.bundles, ", "))
    end
end

function Tour:SetHeroAnimator(animator)
    self.heroAnimator = animator
end

-- Back in Idle after its jump, the hero's Speed passes the threshold of
-- its move: its animator goes to its blend-tree state.
function Tour:AnimatorEntered(state)
    if state == "Jump" then
        self.jumped = true
    elseif state == "Idle" and self.jumped and self.heroAnimator then
        self.heroAnimator:SetFloat("Speed", MOVE_SPEED)
    elseif state == "Move" then
        self.movedAt = self.time
        say("the hero entered Move, whose blend tree mixes its clips by Speed")
    end
end

-- The weights the blend tree gave the hero's idle and walk clips at
-- MOVE_SPEED.
function Tour:CheckBlend()
    local clips = self.heroAnimator and self.heroAnimator.animation
    if not clips then
        say("the hero has no clips to blend")
        return
    end
    local idle, walk = clips:get_Item("hero_idle"), clips:get_Item("hero_walk")
    say("the hero's blend tree weighs hero_idle %.2f and hero_walk %.2f at Speed %.2f", idle.weight, walk.weight,
        MOVE_SPEED)
end

function Tour:TweenDone(position)
    say("a position tween moved the hero to %.2f, %.2f, %.2f", position.x, position.y, position.z)
end

-- The head-up text over the walker, shown by its world-object component.
function Tour:ShowHeadText(object)
    local item = HUDTextItem.HUDTextItem()
    item.text = "Tour"
    item.liftTime = 1
    GameUtil.SetHudText(object, item)
    local pate = object:GetComponent("KTPateTextComponent")
    say("a head-up text %q floats over %s%s", item.text, object.name, pate and "" or " (no head text component)")
end

-- A bone whose tip hangs one unit out along x: a small downward force
-- swings it down.
function Tour:MakeSpringBone()
    local V = _Vector3Ctor_
    local SceneObject = package.loaded["Ostrel.SceneObject"].SceneObject
    local arm = SceneObject("Spring Arm")
    local tip = SceneObject("Spring Tip")
    tip.transform:SetParent(arm.transform, false)
    tip.transform.localPosition = V(1, 0, 0)
    local bone = arm:AddComponent("Motion.SpringBone")
    bone.child = tip.transform
    bone.boneAxis = V(1, 0, 0)
    bone.stiffnessForce = 0
    bone.dragForce = 0.1
    bone.springForce = V(0, -0.002, 0)
    self.spring = bone
end

function Tour:SwingSpringBone()
    local bone = self.spring
    local before = bone.currTipPos
    for _ = 1, SPRING_STEPS do
        bone:UpdateSpring()
    end
    local after = bone.currTipPos
    say("a spring bone's tip swung from %.2f, %.2f to %.2f, %.2f in %d steps", before.x, before.y, after.x,
        after.y, SPRING_STEPS)
end

-- The chat command read by a pattern into its name, count and item.
function Tour:ReadCommand()
    local name, count, item = COMMAND:match(COMMAND_PATTERN)
    if not name then
        say("the pattern did not match the command %q", COMMAND)
        return
    end
    say("a pattern read the command %q: %s, %d, %s", COMMAND, name, tonumber(count), item)
end

-- Plays one effect and one sound and gives both back to their pools.
function Tour:UsePools()
    local V = _Vector3Ctor_
    local fx = GameUtil.PlayFx(SPARK_EFFECT, nil, V(0, 0, 0), Quaternion.identity, 1, 0, 10, 0)
    local sound = GameUtil.RequestSound(SOUND, SOUND_TYPE, 10, 0)
    if not fx or not sound then
        say("the effect or the sound was refused")
        return
    end
    sound:Play(0, false, nil)
    -- The effect comes as its scene object, the sound as its component.
    local fxId, soundId = fx:GetInstanceID(), sound.sceneObject:GetInstanceID()
    FxCacheMan.Instance:GiveBack(fx:GetComponent("FxOne"))
    SoundCacheMan.Instance:GiveBack(sound)
    self.pooled = { fx = fxId, sound = soundId }
    self.pooledAt = self.time
end

-- The next effect and sound come from the pools: the same objects come
-- back. (A clip is given out again only some time after its last use.)
function Tour:ReusePools()
    local V = _Vector3Ctor_
    local fxId, soundId = self.pooled.fx, self.pooled.sound
    local nextFx = GameUtil.PlayFx(SPARK_EFFECT, nil, V(0, 0, 0), Quaternion.identity, 1, 0, 10, 0)
    local nextSound = GameUtil.RequestSound(SOUND, SOUND_TYPE, 10, 0)
    local function pooled(object, id)
        if not object then
            return "refused"
        end
        return object:GetInstanceID() == id and "from its pool" or "anew"
    end
    say("played the effect %s and the sound %s, gave them back and took them again %s and %s", SPARK_EFFECT,
        SOUND, pooled(nextFx, fxId), pooled(nextSound and nextSound.sceneObject, soundId))
end

-- What the walker stands on: a ray down from above it.
function Tour:CheckWalker()
    local p = self.walker.position
    local V = _Vector3Ctor_
    local hit, _, _, _, _, transform = KTUtilityForLua.Raycast(nil, V(p.x, p.y + 5, p.z), V(0, -1, 0), 10, -1, true)
    say("the walker, a world object, walked to %.1f, %.1f over %s", p.x, p.z, hit and transform.name or "nothing")
end

-- The screen captured at the end of the frame and saved under the assets
-- folder; the line tells the capture's size and whether the file starts as
-- a PNG.
function Tour:TakeScreenshot()
    local path = GameUtil.GetAssetsPath() .. "/" .. SCREENSHOT
    GameUtil.ScreenShot(0, 0, SCREENSHOT_SIZE, SCREENSHOT_SIZE, 0, function(texture)
        GameUtil.SavePicture(path, texture)
        local file = io.open(path, "rb")
        local bytes = file and file:read("a") or ""
        if file then
            file:close()
        end
        say("a screenshot of %d x %d written to %s, %s", texture.width, texture.height, SCREENSHOT,
            bytes:sub(1, 8) == "\137PNG\r\n\26\n" and "a PNG" or "not a PNG")
    end)
end

-- Once a frame: the finger's next step, and the steps whose time has come.
function Tour:Tick(time)
    self.time = time
    if self.fingerFrame then
        self:MoveFinger()
    end
    for _, step in ipairs(self.steps) do
        local due = step[1]
        if not step.done and (type(due) == "function" and due() or type(due) == "number" and time >= due) then
            step.done = true
            step[2](self)
        end
    end
end

-- The game is released (before a restart, or at the end): the UI goes at
-- once, with the show and hide functions its rows hold in this Lua state,
-- and the simulated finger with it.
function Tour:Release()
    if self.ui and not self.ui.isnil then
        package.loaded["Ostrel.Object"].DestroyImmediate(self.ui)
    end
    self.ui = nil
    if self.fingerFrame then
        SetFingers({})
        self.fingerFrame = nil
    end
end

function Tour:Quit(frames)
    say("quit cleanly after %d frames", frames)
end

return Tour
