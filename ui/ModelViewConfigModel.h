// ModelViewConfigModel: an immediate-mode panel for artists to tune a model
// view by hand: "AutoPos" frames the model, "FocusHead" frames the head of a
// character rig (its "Bip001 Neck"), "CopyValue" copies the view's numbers as
// a Lua table line to the clipboard; a scale slider with a preview of the
// render texture, two sensitivity sliders, and sliders for the offset, the
// rotation and the size, applied through the view's setters when moved (so a
// size left alone keeps a perspective camera). A view adds it
// when its tuning mode is switched on. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string>

namespace Ostrel::UI
{

class ModelView;

class ModelViewConfigModel : public Behaviour
{
public:
    ModelViewConfigModel();

    ModelView* Outter() const { return outter.Get(); }
    void SetOutter(ModelView* view) { outter = view; }
    // The text "CopyValue" copies.
    std::string FormatValue() const;
    void FocusHead();

    float textureMuti = 1.0f;
    float sensitivityMuti = 1.0f;
    float sliderValueMuti = 1.0f;
    float anchorX = 0.0f;
    float anchorY = 100.0f;
    bool preview = false;

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    void Draw();

    Handle<ModelView> outter;
};

} // namespace Ostrel::UI
