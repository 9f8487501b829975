// The five tween components' values.
#include "anim/TarlinAnimationComponents.h"

#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace TarlinAnimation
{

namespace
{

// Connects tween values to what they animate: a getter supplies the current value and a setter
// applies each step to a transform, graphic, material or canvas group. The generic base calls
// PrepareInit first, then GetValue when the start is to be taken from the object, and hands both
// accessors to the tweener. Each constructor creates its tween data, so options can be set before
// the first enabling. A getter and its setter must pick the same target and space, or the start
// would be read from one place and the steps written to another.
Ostrel::Vector3 Lerp(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float t)
{
    // t is not clamped: from 0 to 10, t = 1.1 gives 11, so overshoot carries through.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

} // namespace

TarlinAnimation_Position::TarlinAnimation_Position()
    : TarlinAnimationData(std::make_shared<Core::TarlinAnimationDataVector>())
{
}

void TarlinAnimation_Position::SetStartPosition(const Ostrel::Vector3& v)
{
    if (mTarlinTweener)
        mTarlinTweener->TweenInfo->StartValue = v;
}

void TarlinAnimation_Position::SetEndPosition(const Ostrel::Vector3& v)
{
    if (mTarlinTweener)
        mTarlinTweener->TweenInfo->EndValue = v;
}

void TarlinAnimation_Position::Bezier_3ref(Ostrel::Vector3& result, const Ostrel::Vector3& p0,
                                           const Ostrel::Vector3& p1, const Ostrel::Vector3& p2,
                                           const Ostrel::Vector3& p3, float t)
{
    // Three rounds of interpolation reduce four points to one. On one axis with points 0, 8, 8, 0
    // and t = 0.5, the first gives 4, 8, 4, the second 6, 6 and the last 6. The result is written
    // last, so it may alias an input point.
    const Ostrel::Vector3 a = Lerp(p0, p1, t);
    const Ostrel::Vector3 b = Lerp(p1, p2, t);
    const Ostrel::Vector3 c = Lerp(p2, p3, t);
    result = Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

Ostrel::Vector3 TarlinAnimation_Position::GetValue()
{
    Ostrel::Transform* transform = GetTransform();
    if (IsRectPosition)
    {
        // A transform that is not a UI rectangle falls through to the IsLocal choice, here and in
        // SetValue.
        if (auto* rect = dynamic_cast<Ostrel::RectLayoutTransform*>(transform))
            return rect->AnchoredPosition3D();
    }
    return IsLocal ? transform->LocalPosition() : transform->Position();
}

void TarlinAnimation_Position::SetValue(const Ostrel::Vector3& value)
{
    Ostrel::Vector3 v = value;
    // On a curve the incoming value is dropped and the point is computed again from the tweener's
    // progress. Without a tweener there is no progress, so the plain value is used.
    if (IsBezier && mTarlinTweener)
    {
        const Data& data = *TarlinAnimationData;
        // The two control points are offsets from the start, while the end is absolute: start (2,
        // 0, 0) with BezierP1 (1, 3, 0) puts the first control point at (3, 3, 0).
        Bezier_3ref(v, data.StartValue, data.StartValue + BezierP1, data.StartValue + BezierP2, data.EndValue,
                    mTarlinTweener->GetPlayerProgress());
    }
    Ostrel::Transform* transform = GetTransform();
    if (IsRectPosition)
    {
        if (auto* rect = dynamic_cast<Ostrel::RectLayoutTransform*>(transform))
        {
            rect->SetAnchoredPosition3D(v);
            return;
        }
    }
    if (IsLocal)
        transform->SetLocalPosition(v);
    else
        transform->SetPosition(v);
}

TarlinAnimation_Scale::TarlinAnimation_Scale()
    : TarlinAnimationData(std::make_shared<Core::TarlinAnimationDataVector>())
{
}

Ostrel::Vector3 TarlinAnimation_Scale::GetValue()
{
    Ostrel::Transform* transform = GetTransform();
    if (IsSizeDelta)
    {
        // A size has two axes, so z is 0 here and ignored by SetValue.
        if (auto* rect = dynamic_cast<Ostrel::RectLayoutTransform*>(transform))
            return {rect->SizeDelta().x, rect->SizeDelta().y, 0.0f};
    }
    return transform->LocalScale();
}

void TarlinAnimation_Scale::SetValue(const Ostrel::Vector3& value)
{
    Ostrel::SceneObject* obj = GetSceneObject();
    // Tested before the transform is fetched, as the code below dereferences it without a check.
    if (obj == nullptr || obj->IsDestroyed())
    {
        LogTraceback(false, std::string());
        return;
    }
    Ostrel::Transform* transform = GetTransform();
    if (IsSizeDelta)
    {
        if (auto* rect = dynamic_cast<Ostrel::RectLayoutTransform*>(transform))
        {
            rect->SetSizeDelta({value.x, value.y});
            return;
        }
    }
    transform->SetLocalScale(value);
}

TarlinAnimation_Rotation::TarlinAnimation_Rotation()
    : TarlinAnimationData(std::make_shared<Core::TarlinAnimationDataVector>())
{
}

Ostrel::Vector3 TarlinAnimation_Rotation::GetValue()
{
    Ostrel::Transform* transform = GetTransform();
    return IsLocal ? transform->LocalEulerAngles() : transform->EulerAngles();
}

void TarlinAnimation_Rotation::SetValue(const Ostrel::Vector3& value)
{
    Ostrel::Transform* transform = GetTransform();
    // Changing IsLocal during a tween would apply angles read in one space to the other.
    if (IsLocal)
        transform->SetLocalEulerAngles(value);
    else
        transform->SetEulerAngles(value);
}

TarlinAnimation_Color::TarlinAnimation_Color()
    : TarlinAnimationData(std::make_shared<Core::TarlinAnimationDataColor>())
{
}

void TarlinAnimation_Color::PrepareInit()
{
    // Overrides whatever was set on the component, so Initialise leaves the data's start value
    // alone.
    AutoStartValue = false;
    Ostrel::SceneObject* obj = GetSceneObject();
    mGrahic = obj->GetComponent<Ostrel::UI::Graphic>();
    // Without a renderer the handle stays as it was, and SetValue skips an empty one.
    if (Ostrel::Renderer* renderer = obj->GetComponent<Ostrel::Renderer>())
        mMaterail = renderer->GetMaterial();
    // GetValue returns this stored colour, not the graphic's, so it must be seeded before any
    // step.
    mGetColor = TarlinAnimationData->StartValue;
}

void TarlinAnimation_Color::SetValue(const Ostrel::Color& value)
{
    // Stored even when there is no target, so GetValue reports the last colour set.
    mGetColor = value;
    // Graphic and material are independent; an object with both gets the colour on both.
    if (Ostrel::UI::Graphic* graphic = mGrahic.Get())
        graphic->SetColor(value);
    if (Ostrel::Material* material = mMaterail.Get())
        material->SetColor(value);
}

TarlinAnimation_CanvasAlpha::TarlinAnimation_CanvasAlpha()
    : TarlinAnimationData(std::make_shared<Core::TarlinAnimationDataFloat>())
{
}

void TarlinAnimation_CanvasAlpha::PrepareInit()
{
    // Looked up once, at initialisation; a canvas group added later is not picked up.
    mCanvasGroup = GetSceneObject()->GetComponent<Ostrel::UI::CanvasGroup>();
}

float TarlinAnimation_CanvasAlpha::GetValue()
{
    Ostrel::UI::CanvasGroup* group = mCanvasGroup.Get();
    return group != nullptr ? group->GetAlpha() : 0.0f;
}

void TarlinAnimation_CanvasAlpha::SetValue(const float& value)
{
    if (Ostrel::UI::CanvasGroup* group = mCanvasGroup.Get())
        group->SetAlpha(value);
}

} // namespace TarlinAnimation
