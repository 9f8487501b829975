// ModelView: models shown inside the UI. Only the node factory that the
// start-up installs (ModelViewManager::GetNewUIModelNode) is here so far; the
// view itself comes later. Main thread only.
#pragma once

#include "platform/engine/SceneObject.h"

#include <functional>

class ModelView
{
public:
    // Makes the node of a new UI model.
    static inline std::function<Ostrel::SceneObject*()> m_newUIModelViewNodeFunc;
};
