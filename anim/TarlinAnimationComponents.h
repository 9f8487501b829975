// The five tween components: position (world, local, UI anchored or along a
// cubic Bézier curve), scale (or UI size), rotation (Euler angles), colour
// (UI graphic and the renderer's own material) and canvas-group alpha.
#pragma once

#include "anim/TarlinAnimationComponent.h"
#include "platform/engine/Handle.h"

namespace Ostrel
{
class Material;
namespace UI
{
class CanvasGroup;
class Graphic;
} // namespace UI
} // namespace Ostrel

namespace TarlinAnimation
{

class TarlinAnimation_Position final : public TarlinAnimation_Base<Ostrel::Vector3>
{
public:
    TarlinAnimation_Position();

    // Write the running tweener's data; nothing before the first enabling.
    void SetStartPosition(const Ostrel::Vector3& v);
    void SetEndPosition(const Ostrel::Vector3& v);
    // The cubic Bézier point at t of p0..p3 (de Casteljau) into result.
    static void Bezier_3ref(Ostrel::Vector3& result, const Ostrel::Vector3& p0, const Ostrel::Vector3& p1,
                            const Ostrel::Vector3& p2, const Ostrel::Vector3& p3, float t);

    std::shared_ptr<Core::TarlinAnimationDataVector> TarlinAnimationData;
    bool IsLocal = false;
    bool IsRectPosition = false;
    bool IsBezier = false;
    Ostrel::Vector3 BezierP1;
    Ostrel::Vector3 BezierP2;

protected:
    std::shared_ptr<Data> DataPtr() const override { return TarlinAnimationData; }
    Ostrel::Vector3 GetValue() override;
    void SetValue(const Ostrel::Vector3& value) override;
};

class TarlinAnimation_Scale final : public TarlinAnimation_Base<Ostrel::Vector3>
{
public:
    TarlinAnimation_Scale();

    std::shared_ptr<Core::TarlinAnimationDataVector> TarlinAnimationData;
    bool IsSizeDelta = false;

protected:
    std::shared_ptr<Data> DataPtr() const override { return TarlinAnimationData; }
    Ostrel::Vector3 GetValue() override;
    // With the scene object gone, a warning with the Lua traceback instead.
    void SetValue(const Ostrel::Vector3& value) override;
};

class TarlinAnimation_Rotation final : public TarlinAnimation_Base<Ostrel::Vector3>
{
public:
    TarlinAnimation_Rotation();

    std::shared_ptr<Core::TarlinAnimationDataVector> TarlinAnimationData;
    bool IsLocal = false;

protected:
    std::shared_ptr<Data> DataPtr() const override { return TarlinAnimationData; }
    Ostrel::Vector3 GetValue() override;
    void SetValue(const Ostrel::Vector3& value) override;
};

class TarlinAnimation_Color final : public TarlinAnimation_Base<Ostrel::Color>
{
public:
    TarlinAnimation_Color();

    std::shared_ptr<Core::TarlinAnimationDataColor> TarlinAnimationData;
    Ostrel::Color mGetColor;
    Ostrel::Handle<Ostrel::UI::Graphic> mGrahic;
    Ostrel::Handle<Ostrel::Material> mMaterail;

protected:
    std::shared_ptr<Data> DataPtr() const override { return TarlinAnimationData; }
    // Takes the graphic, the renderer's own material and the data's start
    // colour; the start value is then the data's (AutoStartValue off).
    void PrepareInit() override;
    Ostrel::Color GetValue() override { return mGetColor; }
    void SetValue(const Ostrel::Color& value) override;
};

class TarlinAnimation_CanvasAlpha final : public TarlinAnimation_Base<float>
{
public:
    TarlinAnimation_CanvasAlpha();

    Ostrel::Handle<Ostrel::UI::CanvasGroup> mCanvasGroup;
    std::shared_ptr<Core::TarlinAnimationDataFloat> TarlinAnimationData;

protected:
    std::shared_ptr<Data> DataPtr() const override { return TarlinAnimationData; }
    void PrepareInit() override;
    // 0 without a canvas group.
    float GetValue() override;
    void SetValue(const float& value) override;
};

} // namespace TarlinAnimation

KT_HOST_TYPE(TarlinAnimation::TarlinAnimation_Position);
KT_HOST_TYPE(TarlinAnimation::TarlinAnimation_Scale);
KT_HOST_TYPE(TarlinAnimation::TarlinAnimation_Rotation);
KT_HOST_TYPE(TarlinAnimation::TarlinAnimation_Color);
KT_HOST_TYPE(TarlinAnimation::TarlinAnimation_CanvasAlpha);
