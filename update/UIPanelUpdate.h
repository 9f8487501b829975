// UIPanelUpdate: the component on the update panel ("ui/prefab/UI_Update")
// through which the update stages show their state: the status line
// "Progress/Txt_State", the progress text "Progress/Txt_Progress" and the
// slider "Progress/Progress", looked up when it is created (a missing one
// is logged as "TODO" and stays null) and forgotten at its destruction.
// Main thread only.
#pragma once

#include "platform/canvas/Graphic.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string>

class UIPanelUpdate : public Ostrel::Behaviour
{
public:
    UIPanelUpdate() = default;

    Ostrel::Handle<Ostrel::UI::Slider> sub_progress;
    Ostrel::Handle<Ostrel::UI::Text> sub_statusText;
    Ostrel::Handle<Ostrel::UI::Text> sub_progressText;

    // The parts that exist take the value; the others are skipped.
    void SetStatusText(const std::string& text);
    void SetProgressText(const std::string& text);
    void SetProgress(float value);

protected:
    void Awake() override;
    void OnDestroy() override;
};
