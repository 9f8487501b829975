// The effect classes that object templates may name: "FxDuration",
// "FxLOD" and "FxMultiParts", and the trail and follower classes
// "SimpleTrail", "SpringArm", "LookAndTransform", "RotateToDirection", "PointFollow",
// "YawCanceler" and "CkSlotConfig", and the linking effects
// "FxLinkingEffect" and "FxLinkingEffectMan" (their headers give the
// settings), and the effect player "PlayGfx" (GfxPath, Duration,
// PlayOnStart). Called
// once at start-up, before the first effect template is made.
#pragma once

void RegisterFxTemplateComponents();
