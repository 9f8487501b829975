-- game/arc_beam.lua: an orb flies from the host object along a ballistic arc
-- (the orb effect's ProjectileMotor) while a beam (the beam effect's
-- FxLinkingEffectMan) links the host and the orb. The beam faces a camera
-- of its own, given to the beams' driver, since the game has no main camera.
local ArcBeam = {}
ArcBeam.__index = ArcBeam

local ORB_EFFECT = "arts/orb.rzbext"
local BEAM_EFFECT = "arts/beam.rzbext"
local FLIGHT_SECONDS = 1.5

function ArcBeam.new(host)
    local V = _Vector3Ctor_
    local self = setmetatable({ host = host }, ArcBeam)
    local eye = package.loaded["Ostrel.SceneObject"].SceneObject("Beam Camera")
    eye.transform.position = V(0, 5, -20)
    FxLinkingEffectMan.SetCurrentCamera(eye:AddComponent("Ostrel.Camera"))
    self.orb = GameUtil.PlayFx(ORB_EFFECT, nil, V(0, 1, 0), Quaternion.identity, 5, 0, 10, 0)
    self.beam = GameUtil.PlayFx(BEAM_EFFECT, nil, V(0, 0, 0), Quaternion.identity, 5, 0, 10, 0)
    if not self.orb or not self.beam then
        print("sample game: the orb or the beam was refused")
    end
    return self
end

-- Starts the flight and the beam once their templates have been made; an
-- effect whose bundle could not be loaded is gone (isnil) and starts nothing.
function ArcBeam:Tick()
    if not self.orb or not self.beam or self.orb.isnil or self.beam.isnil then
        return
    end
    local V = _Vector3Ctor_
    if not self.motor then
        local motor = self.orb:GetComponentInChildren("ProjectileMotor")
        if not motor then
            return
        end
        self.motor = motor
        motor:Projectile(self.orb:GetComponent("FxOne"), V(0, 1, 0), V(1, 1, 0.5), V(6, 0, 4), FLIGHT_SECONDS, nil,
            function()
                print("sample game: the orb landed")
            end, nil)
        print("sample game: the orb flies along an arc from the host")
    end
    if not self.linked then
        local man = self.beam:GetComponentInChildren("FxLinkingEffectMan")
        if man then
            self.linked = true
            man:SetLinkingTransforms(self.host.transform, self.motor.transform)
            man:Play()
            print("sample game: a beam links the host and the orb")
        end
    end
end

return ArcBeam
