// ModelViewManager: the nodes that UI models stand on, far below the game
// world. Every node hangs under one root, "UI Model Root" on the UI-model
// layer at y = -500, made on first use; node n is "UIModel_<n>" at world
// y = -100 n, n one above the highest number among the root's children. The
// start-up hands GetNewUIModelNode to the model views as their node factory.
// Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

class ModelViewManager
{
public:
    // The layer of UI models, named "UI_Model" among the game's layers.
    static constexpr int kUIModelLayer = 8;

    // Makes the root when there is none.
    static void UIModelPreCreate();
    static SceneObject* GetUIModelRoot();
    // A child whose name is no more than "UIModel_" or whose number does not
    // parse counts as 0.
    static SceneObject* GetNewUIModelNode();
    // Destroys the root and forgets it.
    static void ClearStaticState();

private:
    static inline Handle<SceneObject> m_UImodelRoot;
};

} // namespace Ostrel::UI
