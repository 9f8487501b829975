// The animation package's classes that object templates may name
// (TemplateComponents):
//   "LitAnimator"  machine: the machines as XML (LitAnimatorXml.h), clips
//                  named as clip assets of the loaded bundles, the
//                  template's own first
//   "AnimationClipList"  clips: clip assets by name joined by ",";
//                  paths: "name:path:length:loop" (loop 0 or 1) joined
//                  by ","
//   "AnimationEventTrigger", "AnimationSoundHandler"  no settings
//   "HangPointList"  points: "name:node:x,y,z:x,y,z" (the point's node by
//                  its path in the template, offset, rotation in degrees)
//                  joined by "|"
//   "NestedPrefab"  prefab: an object template by name (a template that
//                  nests itself is refused where it repeats)
//   "HelpPath"     path
//   "TarlinAnimation_Position", "TarlinAnimation_Scale",
//   "TarlinAnimation_Rotation", "TarlinAnimation_Color",
//   "TarlinAnimation_CanvasAlpha"
//                  the tween options (DelayTime, Duration, IsBack, IsLoop,
//                  IsReversal, LoopCount, IsCustomEase, and EaseType,
//                  DriveType, UpdaterTypeEnum as numbers), StartValue and
//                  EndValue ("x,y,z", colours "r,g,b,a", alpha a number),
//                  IsAutoPlay, AutoStartValue, CompleteAction (a number)
//                  and the component's own flags (IsLocal, IsRectPosition,
//                  IsBezier, BezierP1, BezierP2; IsSizeDelta; IsLocal)
// A machine that does not read, or names a clip that is not loaded, is the
// template's error: it is logged with the template's name and the component
// keeps an empty machine. The spring classes come with them
// (SpringTemplateSettings.h), and the screen-effect classes
// (PostEffectTemplateSettings.h).
#pragma once

void RegisterAnimTemplateComponents();
