// CanvasScalerRotator: swaps the reference width and height of the canvas
// scaler on its object when the screen turns, so that the longer reference
// side follows the longer screen side (a square reference never turns).
// Checked when enabled and every frame. Main thread only.
#pragma once

#include "platform/canvas/CanvasScaler.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"

class CanvasScalerRotator : public Ostrel::Events::UIBehaviour
{
public:
    CanvasScalerRotator() = default;

protected:
    void OnEnable() override;
    void Update() override { Rotate(); }

private:
    void Rotate();

    Ostrel::Handle<Ostrel::UI::CanvasScaler> m_CanvasScaler;
};
