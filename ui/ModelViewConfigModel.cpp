// The tuning panel of model views.
#include "ui/ModelViewConfigModel.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/ModelView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace Ostrel::UI
{

namespace
{

// Draws an immediate-mode panel and turns its input into setter calls on the view held in outter.
// Joining the GUI on enable and leaving it on disable decides when drawing happens. Each draw
// reads the view's present values, lets the sliders change local copies and writes back those that
// differ. Head framing sets the same offset and rotation, so its result shows up in the sliders
// and in the copied text. Without a view, drawing and framing do nothing and the text is empty.
constexpr float kRowHeight = 24.0f;
constexpr float kColumnWidth = 160.0f;

// The first transform named name below root (root itself excluded), depth
// first.
Transform* FindBelow(Transform* root, std::string_view name)
{
    // A child's whole subtree is searched before its next sibling, so a deep match under the first
    // child wins over a direct match in the second.
    for (int i = 0; i < root->ChildCount(); ++i)
    {
        Transform* child = root->GetChild(i);
        if (child->GetSceneObject()->Name() == name)
            return child;
        if (Transform* found = FindBelow(child, name))
            return found;
    }
    return nullptr;
}

// The shortest text that reads back as the same float.
std::string Number(float value)
{
    // to_chars ignores the locale, so the decimal separator is a point and the text stays valid in
    // Lua. It writes no terminating null, which is why the length comes from end.ptr; 32
    // characters are more than any float needs in this form.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

} // namespace

// The width is read once, at construction: a 1920 pixel wide screen puts the panel at x = 480, and
// a later resize does not move it.
ModelViewConfigModel::ModelViewConfigModel() : anchorX(static_cast<float>(Screen::Width()) * 0.25f) {}

void ModelViewConfigModel::OnEnable()
{
    // The callback gets back the behaviour that joined, which is this object, so the unchecked
    // cast holds.
    ImmediateGui::Join(*this, [](Behaviour& b) { static_cast<ModelViewConfigModel&>(b).Draw(); });
}

void ModelViewConfigModel::OnDisable(DisableReason /*reason*/)
{
    ImmediateGui::Leave(*this);
}

std::string ModelViewConfigModel::FormatValue() const
{
    const ModelView* view = outter.Get();
    if (view == nullptr)
        return std::string();
    const Vector3& o = view->Offset();
    const Vector3& r = view->Rotate();
    // The key between the brackets is left empty and has to be filled in before the line is valid
    // in a Lua table.
    return "[] = { offset = { x = " + Number(o.x) + ", y = " + Number(o.y) + ", z = " + Number(o.z) +
           " }, rotate = { x = " + Number(r.x) + ", y = " + Number(r.y) + ", z = " + Number(r.z) +
           " }, size = " + Number(view->Size()) + " },";
}

// Works in three steps: a head point and head size d in model space from the neck bone, a rotation
// that turns the model to the camera, then an offset that brings the head in front of it. The
// rotation comes before the offset because the head's place depends on it. The view stays
// untouched when its model, camera or neck bone is absent.
void ModelViewConfigModel::FocusHead()
{
    ModelView* view = outter.Get();
    if (view == nullptr || view->ModelObj() == nullptr || view->ViewCamera() == nullptr)
        return;
    Transform* model = view->ModelObj()->GetTransform();
    Transform* camera = view->ViewCamera()->GetTransform();
    Transform* neck = FindBelow(model, "Bip001 Neck");
    if (neck == nullptr)
        return;
    const Vector3 p = model->InverseTransformPoint(neck->Position());
    const float side = std::max(p.x, p.z);
    float d = 0.0f;
    Vector3 head;
    // A neck much higher than it is far to the side means an upright rig: p = (0, 1.5, 0.1) gives
    // side 0.1 and d = 0.3, and the head lies 0.09 above and 0.075 in front of the neck. Otherwise
    // the body is taken as lying along the ground plane: p = (0, 0.5, 1) gives d = 0.48 and a head
    // 0.24 further along z.
    if (p.y > 3.0f * side)
    {
        d = p.y * 0.2f;
        head = p + Vector3(0.0f, d * 0.3f, d * 0.25f);
    }
    else
    {
        d = side * 0.2f * 2.4f;
        head = p + Vector3(0.0f, 0.0f, d * 0.5f);
    }
    // d is in model units; the largest axis scale turns it into a world size that is not too small
    // for a model scaled unevenly.
    const Vector3 scale = model->LossyScale();
    const float s = std::max({scale.x, scale.y, scale.z});
    const Vector3 forward = camera->Forward();
    // The direction (1, 0, -2), about 27 degrees off the model's backward axis, is turned onto the
    // camera's forward. The model then faces the camera about 27 degrees to one side instead of
    // head-on. LookRotation keeps that facing and takes its up from the camera, which removes
    // roll.
    const Quaternion q = Quaternion::FromToRotation(
        model->TransformDirection(Vector3(1.0f, 0.0f, -2.0f).Normalized()), forward);
    const Quaternion look = Quaternion::LookRotation(q * model->Forward().Normalized(), camera->Up());
    view->SetRotate(look.EulerAngles());
    view->SetFOV(15.0f);
    // The head point is computed from the new rotation directly, not read from the bone, whose
    // position above was taken under the old one.
    const Vector3 headPoint = Matrix4x4::TRS(model->Position(), look, scale).MultiplyPoint(head);
    // The distance at which a height of d * s fills the field of view, so the 15 degrees must
    // match the SetFOV call above. For d * s = 0.3 it is 0.15 / tan(7.5 degrees), about 1.14.
    const float dist = d * s * 0.5f / std::tan(15.0f * std::numbers::pi_v<float> / 180.0f / 2.0f);
    // Moving the model to this point shifts the head by the same amount, so the head lands at the
    // model's present position plus forward * dist.
    const Vector3 wanted = model->Position() * 2.0f - headPoint + forward * dist;
    const Transform* parent = model->Parent();
    // The offset is expressed in the parent's space; a model without a parent uses the world point
    // as it is.
    view->SetOffset(parent != nullptr ? parent->InverseTransformPoint(wanted) : wanted);
}

void ModelViewConfigModel::Draw()
{
    ModelView* view = outter.Get();
    if (view == nullptr)
        return;
    float y = anchorY;
    // Each call hands out a rectangle and moves y down by one row, so the order of the calls is
    // the layout: with anchorY 100 the rows start at 100, 124, 148.
    const auto row = [this, &y](float width = kColumnWidth)
    {
        const Rect rect(anchorX, y, width, kRowHeight);
        y += kRowHeight;
        return rect;
    };
    if (ImmediateGui::Button(row(), "AutoPos"))
        view->AutoPosition();
    if (ImmediateGui::Button(row(), "FocusHead"))
        FocusHead();
    if (ImmediateGui::Button(row(), "CopyValue"))
        Clipboard::SetText(FormatValue());
    ImmediateGui::Label(row(), "Scale");
    textureMuti = ImmediateGui::HorizontalSlider(row(), textureMuti, 0.0f, 5.0f);
    preview = ImmediateGui::Toggle(row(), preview, "Preview");
    if (preview && view->GetRenderTexture() != nullptr)
    {
        // The preview takes its size from the view's layout rectangle, not from the texture's
        // pixels. It starts two columns to the right, clear of the buttons and the vertical
        // sliders.
        const auto* rect = dynamic_cast<const RectLayoutTransform*>(view->GetTransform());
        const Rect size = rect != nullptr ? rect->GetRect() : Rect();
        ImmediateGui::DrawTexture(
            Rect(anchorX + 2.0f * kColumnWidth, anchorY, size.width * textureMuti, size.height * textureMuti),
            view->GetRenderTexture());
    }
    // These sliders stand beside the rows, with rectangles of their own starting at anchorY again,
    // so y does not advance.
    const float sliderTop = anchorY;
    const float sliderX = anchorX + kColumnWidth;
    ImmediateGui::Label(Rect(sliderX, sliderTop, 80.0f, kRowHeight), "滑杆灵敏度");
    sensitivityMuti = ImmediateGui::VerticalSlider(Rect(sliderX, sliderTop + kRowHeight, 20.0f, 120.0f),
                                                   sensitivityMuti, 10.0f, 0.1f);
    ImmediateGui::Label(Rect(sliderX + 80.0f, sliderTop, 80.0f, kRowHeight), "滑杆边界值缩放");
    sliderValueMuti = ImmediateGui::VerticalSlider(
        Rect(sliderX + 80.0f, sliderTop + kRowHeight, 20.0f, 120.0f), sliderValueMuti, 10.0f, 0.1f);

    // One factor scales the ranges of the sliders below: 1 gives -5 to 5 and -180 to 180 degrees,
    // while 0.1 gives -0.5 to 0.5 and -18 to 18 for finer steps.
    const float reach = 5.0f * sliderValueMuti;
    const float turn = 180.0f * sliderValueMuti;
    ImmediateGui::Label(row(), "Offset");
    // A slider returns a value on every draw, moved or not. Comparing the copy with the view keeps
    // the setter for real changes and passes all three axes in one call.
    Vector3 offset = view->Offset();
    offset.x = ImmediateGui::HorizontalSlider(row(), offset.x, -reach, reach);
    offset.y = ImmediateGui::HorizontalSlider(row(), offset.y, -reach, reach);
    offset.z = ImmediateGui::HorizontalSlider(row(), offset.z, -reach, reach);
    if (offset != view->Offset())
        view->SetOffset(offset);
    ImmediateGui::Label(row(), "Rotate");
    Vector3 rotate = view->Rotate();
    rotate.x = ImmediateGui::HorizontalSlider(row(), rotate.x, -turn, turn);
    rotate.y = ImmediateGui::HorizontalSlider(row(), rotate.y, -turn, turn);
    rotate.z = ImmediateGui::HorizontalSlider(row(), rotate.z, -turn, turn);
    if (rotate != view->Rotate())
        view->SetRotate(rotate);
    ImmediateGui::Label(row(), "Size");
    const float size = ImmediateGui::HorizontalSlider(row(), view->Size(), 0.0f, reach);
    if (size != view->Size())
        view->SetSize(size);
}

} // namespace Ostrel::UI
