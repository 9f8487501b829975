// Graphics: their canvas and rectangle.
#include "platform/canvas/Graphic.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

Canvas* Graphic::GetCanvas() const
{
    for (Transform* t = GetTransform(); t != nullptr; t = t->Parent())
    {
        for (Canvas* canvas : t->GetSceneObject()->GetComponents<Canvas>())
        {
            if (canvas->Enabled())
                return canvas;
        }
    }
    return nullptr;
}

RectLayoutTransform* Graphic::GetRectTransform() const
{
    return dynamic_cast<RectLayoutTransform*>(GetTransform());
}

} // namespace Ostrel::UI
