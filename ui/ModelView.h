// ModelView and ModelViewManager: models shown inside the UI. Only the node
// factory that the start-up installs is here so far: each UI model gets a
// node "UIModel_<n>" under the UI-model root, 100 units lower per number.
// The views themselves come with the UI work. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <functional>

class ModelView
{
public:
    // Makes the node of a new UI model.
    static inline std::function<Ostrel::SceneObject*()> m_newUIModelViewNodeFunc;
};

class ModelViewManager
{
public:
    // A new node "UIModel_<n>" (n one above the highest number in use) under
    // the UI-model root "UIModelRoot", made on first use; placed at y = -100 n.
    static Ostrel::SceneObject* GetNewUIModelNode();

private:
    static inline Ostrel::Handle<Ostrel::SceneObject> m_uiModelRoot;
};
