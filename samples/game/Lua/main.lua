-- main.lua: the sample game, the Lua globals that the host calls. It logs
-- once a second of game time and asks the host to quit after a while:
-- KTHost.QuitAfter seconds when the host gives them (0: never), else 5.
-- ReleaseGame is called when the host stops or restarts the game.
-- OnOstrelLog takes the engine's messages (the host keeps them for the game
-- until it has this function); the sample counts them by type and reports
-- the count when it is released.
-- At start it loads its hero from the bundles (package/arts.png) through
-- GameUtil.AsyncLoad and tells when the hero has arrived; it builds its
-- level (a floor and a wall of box colliders) from a template the same way
-- and prints what its ray casts hit, and plays its spark effect on the
-- level (GameUtil.PlayFx), whose scorch mark the effect keeps on the floor.
-- It flies an orb from its host object along an arc and links the two with
-- a beam (game/arc_beam.lua). When
-- game/server_config.lua names a game
-- server, the sample logs in to it, prints what it receives and logs out
-- when it is released or quits. It also tells which resource version its
-- scripts are (game/resource_version.lua, which the update server's
-- versions replace). It prints the screen clicks, drags and collider
-- clicks that the input controller reports (game/input.lua). Its walker is
-- the host's world object: the walker's scene object follows it, and once
-- logged in its steps go to the game server as movement commands. Its tour
-- (game/tour.lua) prints a line for each part of the host it went through.
local Clock = require "game.clock"
local Walker = require "game.walker"
local Net = require "game.net"
local Greeting = require "game.greeting"
local ArcBeam = require "game.arc_beam"
local Tour = require "game.tour"

local DEFAULT_QUIT_AFTER = 5
local HERO_BUNDLE = "arts/hero.rzbext"
local LEVEL_BUNDLE = "arts/level.rzbext"
local SPARK_EFFECT = "arts/spark.rzbext"
-- Seconds of each frame that queued loading work may take; loads wait
-- until this is positive.
local LOAD_TIME_LIMIT = 0.01

local clock
local walker
local walkerComponent
local quitAfter
local quitRequested = false
local engineMessages = {}
local net
local arcBeam
local tour
-- The bundles loaded at start.
local START_BUNDLES = 3

-- The device description that the login sends to the game server.
function GenerateDeviceInfo()
    return "sample game on kthost"
end
-- Where the server last put each remote object (id -> {x, y, z, face}).
local remoteObjects = {}

function GetGameDataSendFilter()
    return {} -- the scripts decode no game-data command themselves
end

function StartGame()
    local config = require "EntryPointConfig"
    quitAfter = (KTHost and KTHost.QuitAfter) or DEFAULT_QUIT_AFTER
    walker = Walker.new(_Vector3Ctor_(0, 0, 0), _Vector3Ctor_(1, 0, 0.5))
    local walkerObject = package.loaded["Ostrel.SceneObject"].SceneObject("walker")
    walkerComponent = GameUtil.AddKTObjectComponent(walker, walkerObject, true)
    clock = Clock.new(function(second)
        print(string.format("game time %d s, %d frames, walker at %s", second, clock.frames,
            tostring(walker.position)))
    end)
    print(string.format("sample game started: scripts under %s, quit after %s s", config.LuaPath,
        quitAfter > 0 and tostring(quitAfter) or "never"))
    print(string.format("sample game: resource version %d", require "game.resource_version"))
    tour = Tour.new(require "game.resource_version", walker)
    tour:ShowHeadText(walkerObject)
    tour:MakeSpringBone()
    -- The tour's UI, laid out when it comes (before the hero, whose bundle
    -- waits for two others).
    tour:LoadUI(START_BUNDLES)
    GameUtil.SetLoadTimeLimit(LOAD_TIME_LIMIT)
    GameUtil.AsyncLoad(HERO_BUNDLE, function(hero)
        if hero then
            print(string.format("sample game: loaded %s, the hero template %q", HERO_BUNDLE, hero.name))
            MakeHero(hero)
            tour:BundleLoaded(HERO_BUNDLE, START_BUNDLES)
        else
            print(string.format("sample game: could not load %s", HERO_BUNDLE))
        end
    end)
    GameUtil.AsyncLoad(LEVEL_BUNDLE, function(level)
        if level then
            BuildLevel(level)
            tour:BundleLoaded(LEVEL_BUNDLE, START_BUNDLES)
        else
            print(string.format("sample game: could not load %s", LEVEL_BUNDLE))
        end
    end)
    arcBeam = ArcBeam.new(Greeting.Start())
    net = Net.new(require "game.server_config")
    net:Connect()
end

-- Makes the hero from its template, prints each state its animator enters
-- and what its clips' events say, makes it jump and moves it by a position
-- tween, printing where the tween left it.
function MakeHero(template)
    local hero = package.loaded["Ostrel.Object"].Instantiate(template)
    local animator = hero and hero:GetComponent("LitAnimator")
    if not animator then
        print("sample game: the hero has no animator")
        return
    end
    animator:AddEnterHandler(function(_, state)
        print(string.format("sample game: the hero entered %s", state.name))
        tour:AnimatorEntered(state.name)
    end)
    local clipEvents = hero:GetComponent("OstrelAssist.AnimationEventTrigger")
    if clipEvents then
        clipEvents:AddOstrelEventListener(clipEvents.onTrigger, function(text)
            print(string.format("sample game: the hero's clip says %s", text))
        end)
    end
    animator:SetTrigger("Jump")
    tour:SetHeroAnimator(animator)
    local tween = hero:AddComponent("TarlinAnimation.TarlinAnimation_Position")
    tween.IsLocal = true
    local options = tween:GetOptions()
    options.Duration = 0.05
    tween:SetEndPosition(_Vector3Ctor_(2, 0, 0))
    tween:Play(function()
        local p = hero.transform.localPosition
        print(string.format("sample game: the hero moved to %.2f, %.2f, %.2f by its position tween", p.x, p.y, p.z))
        tour:TweenDone(p)
    end)
end

-- Makes the floor and the wall of the level template and prints what a ray
-- down to the floor (and the floor's layer) and one along it to the wall hit.
function BuildLevel(level)
    local levelObject = package.loaded["Ostrel.Object"].Instantiate(level)
    local V = _Vector3Ctor_
    local cast = KTUtilityForLua
    local hit, distance, normal, point, layer, transform = cast.Raycast(nil, V(1, 5, 1), V(0, -1, 0), 10, -1, true)
    if hit then
        print(string.format("sample game: the ray down hit %s at %.2f, %.2f, %.2f after %.2f", transform.name,
            point.x, point.y, point.z, distance))
        print(string.format("sample game: the floor is on the layer \"%s\"",
            package.loaded["Ostrel.LayerMask"].LayerToName(layer)))
    else
        print("sample game: the ray down hit nothing")
    end
    local ahead, along, _, _, _, wall = cast.Raycast(nil, V(0, 1, 0), V(1, 0, 0), 10, -1, true)
    if ahead then
        print(string.format("sample game: the ray ahead hit %s after %.2f", wall.name, along))
    else
        print("sample game: the ray ahead hit nothing")
    end
    local spark = GameUtil.PlayFx(SPARK_EFFECT, levelObject, V(1, 0.5, 1), Quaternion.identity, 2, 0, 10, 0)
    if spark then
        print(string.format("sample game: playing the effect %s as %q", SPARK_EFFECT, spark.name))
    else
        print(string.format("sample game: the effect %s was refused", SPARK_EFFECT))
    end
end

function EarlyTickGame(deltaTime)
    clock:Advance(deltaTime)
end

function TickGame(deltaTime)
    walker:Step(deltaTime)
    walkerComponent.transform.localPosition = walker.position
    arcBeam:Tick()
    net:Tick(deltaTime)
    if net.loggedIn then
        walkerComponent.hostMoveSync:SyncMove(true, walker:Speed())
        tour:LoggedIn(net.config.address)
    end
    tour:Tick(clock.time)
    if quitAfter > 0 and clock.time >= quitAfter and not quitRequested then
        quitRequested = true
        if KTHost then
            print(string.format("sample game: %.2f s of game time, asking the host to quit", clock.time))
            KTHost.Quit()
        else
            print("sample game: no host to ask to quit")
        end
    end
end

function LateTickGame(deltaTime)
end

function OnApplicationPause(paused)
    print("sample game: " .. (paused and "paused" or "resumed"))
end

function OnOstrelLog(logType, text)
    engineMessages[logType] = (engineMessages[logType] or 0) + 1
end

function ReleaseGame()
    if net then
        net:Logout()
    end
    if tour then
        tour:Release()
    end
    local count = 0
    for _, n in pairs(engineMessages) do
        count = count + n
    end
    print(string.format("sample game: released after %d frames, %d engine messages", clock and clock.frames or 0,
        count))
end

-- The game-data decoder calls this for the commands it has no reader of
-- its own for: the sample handles none of them, and names each id it
-- ignores once.
local ignoredCommands = {}
function ProcessGameDataSend(id, reader)
    if not ignoredCommands[id] then
        ignoredCommands[id] = true
        print(string.format("sample game: ignores game command %d", id))
    end
end

-- The game-data decoder calls this for every movement command of the
-- server: id, position, flags, three words and, when the flags carry it, the
-- face direction. The first move of an object is reported.
function OnObjectMove(id, x, y, z, flags, w1, w2, w3, face)
    local known = remoteObjects[id]
    remoteObjects[id] = { x = x, y = y, z = z, face = face }
    if not known then
        print(string.format("sample game: remote object %d at (%.2f, %.2f, %.2f)", id, x, y, z))
    end
end

function OnApplicationQuit()
    if net then
        net:Logout()
    end
    print(string.format("sample game: quit after %d frames", clock and clock.frames or 0))
    if tour then
        tour:Quit(clock.frames)
    end
end
