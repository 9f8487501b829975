// ScreenOrientationSelector: shows one set of scene objects in landscape and
// another in portrait (a square screen counts as portrait), checked at start
// and every frame, and raises onOrientationChange with the new value when
// the shape changes. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/SceneObject.h"

#include <memory>
#include <vector>

namespace OstrelAssist
{

class ScreenOrientationSelector : public Ostrel::Behaviour
{
public:
    enum class Orientation
    {
        Landscape = 0,
        Portrait = 1,
    };
    using OrientationChangeEvent = Ostrel::Events::PersistentEvent<int>;

    ScreenOrientationSelector() = default;

    std::vector<Ostrel::Handle<Ostrel::SceneObject>> landscapeElements;
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> portraitElements;

    // -1 until the first refresh.
    int orientation() const { return m_lastOrientation; }
    // Made on first use.
    OrientationChangeEvent& onOrientationChange();
    void Refresh();
    static Orientation DecideOrientation();

protected:
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    int m_lastOrientation = -1;
    std::unique_ptr<OrientationChangeEvent> m_OrientationChangeEvent;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::ScreenOrientationSelector);
