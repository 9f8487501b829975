// Layout helpers.
#include "ui/UIHelper.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"

namespace Ostrel::UI
{

void UIHelper::CopyRectTransform(RectLayoutTransform& target, const RectLayoutTransform& source)
{
    target.SetAnchoredPosition(source.AnchoredPosition());
    target.SetAnchoredPosition3D(source.AnchoredPosition3D());
    target.SetAnchorMax(source.AnchorMax());
    target.SetAnchorMin(source.AnchorMin());
    target.SetOffsetMax(source.OffsetMax());
    target.SetOffsetMin(source.OffsetMin());
    target.SetPivot(source.Pivot());
    target.SetSizeDelta(source.SizeDelta());
    target.SetLocalEulerAngles(source.LocalEulerAngles());
    target.SetLocalScale(source.LocalScale());
}

} // namespace Ostrel::UI

namespace
{

void CopyRectTransformFromLua(Ostrel::RectLayoutTransform* target, Ostrel::RectLayoutTransform* source)
{
    if (target != nullptr && source != nullptr)
        Ostrel::UI::UIHelper::CopyRectTransform(*target, *source);
}

} // namespace

KT_BIND_CLASS(Ostrel::UI::UIHelper, HostObject, "Ostrel.UI.UIHelper", true,
              LuaBind::StaticMethod<&CopyRectTransformFromLua>("CopyRectTransform"));
