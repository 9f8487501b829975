// The shadow, outline and canvas-renderer descriptors.
#include "luabridge/UiEffectHostTypes.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

using namespace Ostrel;

// Binds three UI classes for Lua by pairing their getters and setters with script names. Outline
// names Shadow as its base and lists no members of its own.
KT_BIND_CLASS(
    Ostrel::UI::Shadow, Ostrel::Events::UIBehaviour, "Ostrel.UI.Shadow", true,
    LuaBind::Property<&UI::Shadow::EffectColor, &UI::Shadow::SetEffectColor>("effectColor"),
    LuaBind::Property<&UI::Shadow::EffectDistance, &UI::Shadow::SetEffectDistance>("effectDistance"),
    LuaBind::Property<&UI::Shadow::UseGraphicAlpha, &UI::Shadow::SetUseGraphicAlpha>("useGraphicAlpha"));
KT_BIND_CLASS(Ostrel::UI::Outline, Ostrel::UI::Shadow, "Ostrel.UI.Outline", true);
// Alpha is bound as two methods, so scripts call GetAlpha and SetAlpha instead of using a property
// as on Shadow.
KT_BIND_CLASS(Ostrel::CanvasRenderer, Ostrel::Component, "Ostrel.CanvasRenderer", true,
              LuaBind::Method<&CanvasRenderer::GetAlpha>("GetAlpha"),
              LuaBind::Method<&CanvasRenderer::SetAlpha>("SetAlpha"));
