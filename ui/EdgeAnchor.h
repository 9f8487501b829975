// EdgeAnchor: puts an element's left, right, bottom and top edges at points
// of other rectangles (a fraction between the target's world edges plus a
// whole-unit offset), every frame or once after each enabling. Edges without
// a target stay where they are. Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"

namespace Ostrel::UI
{

class EdgeAnchor : public Events::UIBehaviour
{
public:
    struct AnchorPoint
    {
        Handle<RectLayoutTransform> target;
        float relative = 0.0f;
        int absolute = 0;
    };
    // 0 and 2 update once after each enabling, 1 every frame.
    enum class AnchorUpdate
    {
        OnEnable = 0,
        OnUpdate = 1,
        OnStart = 2,
    };

    EdgeAnchor() = default;

    AnchorPoint leftAnchor;
    AnchorPoint rightAnchor{{}, 1.0f, 0};
    AnchorPoint bottomAnchor;
    AnchorPoint topAnchor{{}, 1.0f, 0};
    AnchorUpdate updateAnchors = AnchorUpdate::OnUpdate;

    // Places the edges now (only when an anchor has a target). A local
    // scale of 0 on an axis keeps the size on that axis.
    void UpdateAnchors();

protected:
    void OnEnable() override { m_needUpdateAnchors = true; }
    void Update() override;

private:
    bool m_needUpdateAnchors = true;
};

} // namespace Ostrel::UI
