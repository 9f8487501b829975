// The update panel's parts.
#include "update/UIPanelUpdate.h"

#include "platform/engine/EngineLog.h"
#include "util/KTOstrelHelper.h"

// Binds the panel's two texts and its slider to handles once, on creation, and lets the setters
// write through them. A part that was not found is logged without throwing, and its setter then
// does nothing, so updates go on with the parts that exist.
void UIPanelUpdate::Awake()
{
    const Ostrel::SceneObject& panel = *GetSceneObject();
    sub_statusText = KTOstrelHelper::FindChildComponent<Ostrel::UI::Text>(panel, "Progress/Txt_State");
    sub_progressText = KTOstrelHelper::FindChildComponent<Ostrel::UI::Text>(panel, "Progress/Txt_Progress");
    sub_progress = KTOstrelHelper::FindChildComponent<Ostrel::UI::Slider>(panel, "Progress/Progress");
    if (!sub_statusText || !sub_progressText || !sub_progress)
        Ostrel::EngineLog::LogError("TODO");
}

// Clearing the handles turns a later setter call into a no-op.
void UIPanelUpdate::OnDestroy()
{
    sub_progress = {};
    sub_statusText = {};
    sub_progressText = {};
}

void UIPanelUpdate::SetStatusText(const std::string& text)
{
    if (Ostrel::UI::Text* status = sub_statusText.Get())
        status->SetText(text);
}

void UIPanelUpdate::SetProgressText(const std::string& text)
{
    if (Ostrel::UI::Text* progress = sub_progressText.Get())
        progress->SetText(text);
}

void UIPanelUpdate::SetProgress(float value)
{
    if (Ostrel::UI::Slider* slider = sub_progress.Get())
        slider->SetValue(value);
}
