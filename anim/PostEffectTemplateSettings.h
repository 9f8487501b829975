// The screen-effect classes that object templates may name
// (TemplateComponents), under their class names, with these settings:
//   "QoxBloom"        enableColorCC, colorCCMode (0 or 1), enableBloom,
//                     enableDistortion, enableAltitudeFog
//   "BloomRenderer"   rtFormat (a render-texture format number), ccDisabled
//   "CcPsRenderer"    none
//   "MainPostCamera"  postShader (a shader of the shader table by name),
//                     PostCullMask, CullMask, postCam (a node with a
//                     Camera)
// A shader name missing from the table is the template's error.
#pragma once

void RegisterPostEffectTemplateComponents();
