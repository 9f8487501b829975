// Layout helpers.
#include "ui/UIHelper.h"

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
