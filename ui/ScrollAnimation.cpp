// Animations scrubbed by the place of each child in a scroll view.
#include "ui/ScrollAnimation.h"

#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace
{

// Where value lies from start to end, clamped; 0 over an empty span.
float Ratio(float value, float start, float end)
{
    // The span keeps its sign, so the ends may be given in falling order: value 650 from 800 to
    // 200 is -150 / -600 = 0.25.
    const float span = end - start;
    return span != 0.0f ? std::clamp((value - start) / span, 0.0f, 1.0f) : 0.0f;
}

} // namespace

void ScrollAnimation::OnEnable()
{
    // An assigned scroll view wins; otherwise the one on this object is used and remembered.
    if (m_scrollRect.Get() == nullptr)
        m_scrollRect = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>();
    Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    if (scroll == nullptr)
    {
        SetEnabled(false);
        return;
    }
    if (scroll->Viewport() == nullptr || scroll->Content() == nullptr)
    {
        Ostrel::EngineLog::LogWarning("Scroll rect have no viewport or content set: " + GetSceneObject()->Name());
        SetEnabled(false);
        return;
    }
    // Subscribes once per scroll view. Nothing unsubscribes on disable, so without this test each
    // enable would add another listener. If m_scrollRect now names another view, the listener
    // moves from the old one.
    if (m_listened.Get() != scroll)
    {
        if (Ostrel::UI::ScrollRect* old = m_listened.Get())
            old->OnValueChanged().RemoveListener(m_listener);
        m_listener = scroll->OnValueChanged().AddListener([this](const Ostrel::Vector2&) { UpdateAnimations(); });
        m_listened = scroll;
    }
    // Places the children at once, without waiting for the first scroll.
    UpdateAnimations();
}

void ScrollAnimation::OnDestroy()
{
    // Uses m_listened rather than the public m_scrollRect, which may have been reassigned since.
    // The listener captures this, so it must not outlive the component.
    if (Ostrel::UI::ScrollRect* scroll = m_listened.Get())
        scroll->OnValueChanged().RemoveListener(m_listener);
    m_listened = nullptr;
    UIBehaviour::OnDestroy();
}

void ScrollAnimation::UpdateAnimations()
{
    Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    const Ostrel::RectLayoutTransform* viewport = scroll != nullptr ? scroll->Viewport() : nullptr;
    const Ostrel::RectLayoutTransform* content = scroll != nullptr ? scroll->Content() : nullptr;
    // Checked again because this method is public and also runs from the scroll event, when the
    // references OnEnable tested may be gone.
    if (viewport == nullptr || content == nullptr)
        return;
    const Ostrel::Rect view = Ostrel::RectLayoutUtility::ScreenRect(*viewport);
    auto* clip = dynamic_cast<Ostrel::AnimationClip*>(m_animClip.Get());
    for (int i = 0; i < content->ChildCount(); ++i)
    {
        Ostrel::Transform* child = content->GetChild(i);
        Ostrel::SceneObject* obj = child->GetSceneObject();
        const auto* rect = dynamic_cast<const Ostrel::RectLayoutTransform*>(child);
        // Inactive children and those without a layout rectangle keep their last pose.
        if (!obj->ActiveInHierarchy() || rect == nullptr)
            continue;
        const Ostrel::Rect own = Ostrel::RectLayoutUtility::ScreenRect(*rect);
        const float cx = own.x + own.width * 0.5f;
        const float cy = own.y + own.height * 0.5f;
        float ratio = 0.5f;
        // For a viewport from x 100 to 500, a child centred at 200 gets 0.25. Centres beyond an
        // edge stay at 0 or 1.
        if (scroll->Horizontal() && !scroll->Vertical())
            ratio = Ratio(cx, view.XMin(), view.XMax());
        else if (scroll->Vertical() && !scroll->Horizontal())
            ratio = Ratio(cy, view.YMax(), view.YMin());
        auto* animator = obj->GetComponent<Ostrel::Animator>();
        if (animator == nullptr)
            continue;
        Ostrel::RuntimeAnimatorController* controller = animator->GetRuntimeAnimatorController();
        // Wraps the controller only on the first pass; later passes find the override controller
        // and leave it alone. A new m_animClip or m_defaultClipName therefore does not reach
        // animators already wrapped, and an animator that came with its own override controller
        // keeps its clips.
        if (dynamic_cast<Ostrel::AnimatorOverrideController*>(controller) == nullptr)
        {
            auto* overrides = Ostrel::AnimatorOverrideController::Create(controller);
            overrides->Set(m_defaultClipName, clip);
            animator->SetRuntimeAnimatorController(overrides);
        }
        // With speed 0 the animator does not advance by itself, so the pose depends on the ratio
        // alone.
        animator->SetSpeed(0.0f);
        animator->Play(m_animStateName, 0, ratio);
    }
}
