// The change notices of a layout rectangle.
#include "ui/RectContent.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

// Watches where a layout rectangle sits within its outer canvas and tells listeners when that
// changes. LookUpCanvas picks the canvas that Update measures against, so until one has been
// found, moves go unreported and notices come only from enabling and from size changes. All these
// paths end in the same event, which ReferLayoutElement listens to.
void RectContent::LookUpCanvas()
{
    int count = 0;
    Canvas* outermost = nullptr;
    for (Transform* t = GetTransform(); t != nullptr; t = t->Parent())
    {
        for (Canvas* c : t->GetSceneObject()->GetComponents<Canvas>())
        {
            if (c->IsActiveAndEnabled())
            {
                ++count;
                // The walk goes upwards, so the last write is the highest canvas: a panel canvas
                // under a root canvas gives a count of 2 and the root.
                outermost = c;
            }
        }
    }
    if (count >= 2)
        m_Canvas = outermost;
}

void RectContent::OnEnable()
{
    LookUpCanvas();
    if (auto* parent = dynamic_cast<RectLayoutTransform*>(GetTransform()->Parent()))
    {
        // The rebuild comes before the notice, so that listeners read sizes that are already laid
        // out.
        LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
        m_onChanged.Invoke();
    }
}

void RectContent::Update()
{
    Canvas* c = m_Canvas.Get();
    RectLayoutTransform* rect = rectTransform();
    if (c == nullptr || rect == nullptr)
        return;
    rect->GetWorldCorners(m_Corners);
    bool moved = false;
    for (int i = 0; i < 4; ++i)
    {
        m_Corners[i] = c->GetTransform()->InverseTransformPoint(m_Corners[i]);
        // Squared distances: a move of 0.008 gives 0.000064 and stays silent, 0.02 gives 0.0004
        // and counts. All four corners are converted even after a hit, because all are stored
        // below.
        moved = moved || (m_Corners[i] - m_LastCorners[i]).SqrMagnitude() > 0.0001f;
    }
    if (!moved)
        return;
    // Stored only with a notice, so slow drift adds up: at 0.006 a frame, the second frame reaches
    // 0.012 and reports.
    for (int i = 0; i < 4; ++i)
        m_LastCorners[i] = m_Corners[i];
    m_onChanged.Invoke();
}

} // namespace Ostrel::UI

using Ostrel::UI::RectContent;

namespace
{

Ostrel::Events::PersistentEventBase* OnChangedOf(RectContent& content)
{
    return &content.onChanged();
}

} // namespace

KT_BIND_CLASS(RectContent, Ostrel::Events::UIBehaviour, "Ostrel.UI.RectContent", true,
              LuaBind::Property<&RectContent::rectTransform, nullptr>("rectTransform"),
              LuaBind::Property<&RectContent::canvas, nullptr>("canvas"),
              LuaBind::Property<&OnChangedOf, nullptr>("onChanged"));
