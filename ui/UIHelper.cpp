// Layout helpers.
#include "ui/UIHelper.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Transform.h"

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

Matrix4x4 UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(const Canvas* canvas)
{
    if (canvas == nullptr || canvas->GetRenderMode() != RenderMode::ScreenSpaceCamera ||
        canvas->WorldCamera() == nullptr)
        return Matrix4x4::Identity();
    const Transform* cameraTransform = canvas->WorldCamera()->GetTransform();
    const Transform* canvasTransform = canvas->GetTransform();
    const Quaternion rotation = cameraTransform->Rotation();
    const Vector3 forward = rotation * Vector3{0.0f, 0.0f, 1.0f};
    const Vector3 at = cameraTransform->Position() + forward * canvas->PlaneDistance();
    const Matrix4x4 placement = Matrix4x4::TRS(at, rotation, canvasTransform->LocalScale());
    return canvasTransform->LocalToWorldMatrix() * placement.Inverse();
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
              LuaBind::StaticMethod<&CopyRectTransformFromLua>("CopyRectTransform"),
              LuaBind::StaticMethod<&Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix>(
                  "MakeScreenSpaceCanvasCorrectionMatrix"));
