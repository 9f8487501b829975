// The hand-set layout element's rebuild requests and its copy.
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

std::unique_ptr<Component> LayoutElement::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<LayoutElement>();
    copy->m_ignoreLayout = m_ignoreLayout;
    copy->m_minWidth = m_minWidth;
    copy->m_minHeight = m_minHeight;
    copy->m_preferredWidth = m_preferredWidth;
    copy->m_preferredHeight = m_preferredHeight;
    copy->m_flexibleWidth = m_flexibleWidth;
    copy->m_flexibleHeight = m_flexibleHeight;
    copy->m_layoutPriority = m_layoutPriority;
    return copy;
}

} // namespace Ostrel::UI
