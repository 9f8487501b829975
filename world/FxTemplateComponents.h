// The effect classes that object templates may name: "FxDuration",
// "FxLOD" and "FxMultiParts" (their headers give the settings). Called
// once at start-up, before the first effect template is made.
#pragma once

void RegisterFxTemplateComponents();
