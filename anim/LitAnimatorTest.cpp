// The comparison panel of the two animators.
#include "anim/LitAnimatorTest.h"

#include "platform/engine/Application.h"
#include "platform/engine/Color.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/Input.h"
#include "platform/engine/Rect.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"

// Sends the same triggers and bools to two animators from mouse input and from a button panel. The
// panel is joined to the immediate-mode GUI while the component is enabled and leaves it on
// disable. Update handles presses and releases outside the panel rows, and DrawPanel handles the
// buttons; both go through SetTrigger or SetBool, which skip an animator whose handle is null.
void LitAnimatorTest::OnEnable()
{
    // The callback receives the base type; the cast holds because the member joined here is this
    // very component.
    Ostrel::ImmediateGui::Join(*this, [](Ostrel::Behaviour& member)
                               { static_cast<LitAnimatorTest&>(member).DrawPanel(); });
}

void LitAnimatorTest::OnDisable(Ostrel::DisableReason /*reason*/)
{
    Ostrel::ImmediateGui::Leave(*this);
}

void LitAnimatorTest::SetTrigger(const std::string& name)
{
    if (Ostrel::Animator* a = ator.Get())
        a->SetTrigger(name);
    if (LitAnimator* l = lator.Get())
        l->SetTrigger(name);
}

void LitAnimatorTest::SetBool(const std::string& name, bool value)
{
    if (Ostrel::Animator* a = ator.Get())
        a->SetBool(name, value);
    if (LitAnimator* l = lator.Get())
        l->SetBool(name, value);
}

// Clears the four button triggers first, so one left unused from an earlier press cannot fire
// alongside the new one.
void LitAnimatorTest::ButtonTrigger(const std::string& trigger)
{
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
    {
        if (Ostrel::Animator* a = ator.Get())
            a->ResetTrigger(name);
        if (LitAnimator* l = lator.Get())
            l->ResetTrigger(name);
    }
    SetTrigger(trigger);
}

void LitAnimatorTest::Update()
{
    Ostrel::Application::SetTargetFrameRate(targetFrameRate);
    // Looked up again whenever the handle yields null. The light-weight animator is not searched
    // for and has to be assigned.
    if (ator.Get() == nullptr)
        ator = GetSceneObject()->GetComponent<Ostrel::Animator>();
    // The two button rows fill the top fifth of the screen, so this limit keeps panel clicks from
    // also sending button triggers. At a height of 1000, y up to 800 counts.
    const bool low = Ostrel::Input::MousePosition().y <= 0.8f * static_cast<float>(Ostrel::Screen::Height());
    if (Ostrel::Input::GetMouseButtonDown(0) && low)
        ButtonTrigger("Pressed");
    if (Ostrel::Input::GetMouseButtonUp(0) && low)
        ButtonTrigger("Normal");
}

void LitAnimatorTest::DrawPanel()
{
    const float w = static_cast<float>(Ostrel::Screen::Width()) / 10.0f;
    const float h = static_cast<float>(Ostrel::Screen::Height()) / 10.0f;
    for (std::size_t i = 0; i < triggerNames.size(); ++i)
    {
        if (Ostrel::ImmediateGui::Button(Ostrel::Rect(static_cast<float>(i) * w, 0.0f, w, h),
                                         triggerNames[i]))
            SetTrigger(triggerNames[i]);
    }
    // Grows only: values already toggled are kept and new names start as off. Without it the loop
    // below would index past the end.
    if (boolValues.size() < boolNames.size())
        boolValues.resize(boolNames.size());
    for (std::size_t i = 0; i < boolNames.size(); ++i)
    {
        Ostrel::ImmediateGui::SetColor(boolValues[i] ? Ostrel::Color(1.0f, 1.0f, 1.0f, 1.0f)
                                                     : Ostrel::Color(0.0f, 1.0f, 0.0f, 1.0f));
        if (Ostrel::ImmediateGui::Button(Ostrel::Rect(static_cast<float>(i) * w, h, w, h), boolNames[i]))
        {
            // Flipped before sending, so both animators get the new value. The panel shows its own
            // copy and does not read the animators back.
            boolValues[i] = !boolValues[i];
            SetBool(boolNames[i], boolValues[i]);
        }
    }
}
