-- net.lua: the sample's link to a game server through the host's game
-- session: the login (challenge, response, key exchange), every received
-- protocol printed, game commands handed to the game-data decoder, a
-- greeting sent once logged in, and the logout. A lost or failed link is
-- reported once: OnDisConnect closes the session.
-- What the tests' game server sends: the login (1, 2), the nested frame it
-- unpacks to protocol 101, the echo of the greeting (200), and game data
-- (34); all are printed, and game data goes to the decoder.
local Net = {}
Net.__index = Net

local PROTOCOL_CHALLENGE = 1
local PROTOCOL_KEYEXCHANGE = 2
local PROTOCOL_GAMEDATA = 34
local PROTOCOL_GREETING = 200

function Net.new(config)
    return setmetatable({ config = config, received = {} }, Net)
end

-- Starts the login; false (and why, printed) when it cannot.
function Net:Connect()
    local c = self.config
    if not c.address or not c.port then
        return false
    end
    local password = os.getenv(c.passwordVariable)
    if not password then
        print(string.format("net: no password in %s; not logging in", c.passwordVariable))
        return false
    end
    self.session = KTGameSession.Instance
    Net.active = self
    print(string.format("net: connecting to %s port %d as %s", c.address, c.port, c.user))
    self.session:ConnectToServer(c.address, c.port, c.user, password)
    return true
end

function Net:Tick(deltaTime)
    local s = self.session
    if not s then
        return
    end
    s:Tick(deltaTime)
    s:CheckConnection()
    local t = s:GetProtocols(self.received)
    for i = 1, #t, 2 do
        local ptype, protocol = t[i], t[i + 1]
        local body = GameUtil.GetProtoStream(protocol)
        print(string.format("net: received protocol %d, %d bytes", ptype, body and body:size() or 0))
        if ptype == PROTOCOL_GAMEDATA then
            -- Game commands: the decoder calls the game's globals, such as
            -- OnObjectMove for a movement command.
            GameUtil.OnPrtc_GameDataSend(protocol)
        elseif ptype == PROTOCOL_CHALLENGE then
            if not s:OnPrtc_Challenge(body) then
                print("net: the login was refused")
            end
        elseif ptype == PROTOCOL_KEYEXCHANGE then
            s:OnPrtc_KeyExchange(body)
            self.loggedIn = true
            print("net: logged in")
            local greeting = OctetsStream.OctetsStream()
            greeting:marshal_int(42)
            s:SendLuaProtocol(PROTOCOL_GREETING, greeting)
        end
    end
    for i = #t, 1, -1 do
        t[i] = nil
    end
end

-- Closes the session; false when there was none.
function Net:Close()
    if not self.session then
        return false
    end
    self.session:Close()
    self.session = nil
    if Net.active == self then
        Net.active = nil
    end
    return true
end

function Net:Logout()
    if self:Close() then
        print("net: logged out")
    end
end

-- The Lua globals the game session calls.
function OnChallengeCheckVersion(version, resVersion)
    print(string.format("net: server version %d, resources %s", version, resVersion:getBytes()))
    return true
end

-- The link is gone for good: closing the session ends its keep-alive and
-- its reports.
function OnDisConnect(code)
    print(code == 2 and "net: the connection failed" or "net: the link was lost")
    if Net.active then
        Net.active:Close()
    end
end

return Net
