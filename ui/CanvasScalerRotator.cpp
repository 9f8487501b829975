// The canvas reference turned with the screen.
#include "ui/CanvasScalerRotator.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"

// Looks up the scaler at each enabling and swaps its reference sides whenever their orientation
// differs from the screen's.
void CanvasScalerRotator::OnEnable()
{
    m_CanvasScaler = GetSceneObject()->GetComponent<Ostrel::UI::CanvasScaler>();
    Rotate();
}

void CanvasScalerRotator::Rotate()
{
    Ostrel::UI::CanvasScaler* scaler = m_CanvasScaler.Get();
    if (scaler == nullptr)
        return;
    const Ostrel::Vector2 reference = scaler->ReferenceResolution();
    if (reference.x == reference.y)
        return;
    // Equal sides count as tall, so a square screen turns a 1920 by 1080 reference into 1080 by
    // 1920.
    const bool referenceTall = reference.x <= reference.y;
    const bool screenTall = Ostrel::Screen::Width() <= Ostrel::Screen::Height();
    if (referenceTall != screenTall)
        scaler->SetReferenceResolution({reference.y, reference.x});
}
