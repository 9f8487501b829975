// The hand-set layout element's rebuild requests.
#include "platform/canvas/LayoutElement.h"

#include "platform/canvas/LayoutRebuilder.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

void LayoutElement::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(
            dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform()));
}

void LayoutElement::OnDisable(DisableReason /*reason*/)
{
    // The group above lays out again without this element.
    LayoutRebuilder::MarkLayoutForRebuild(
        dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform()));
}

} // namespace Ostrel::UI
