// The UI model root and its nodes.
#include "ui/ModelViewManager.h"

#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "ui/UIUtil.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Ostrel::UI
{

namespace
{

// Hands out numbered nodes under a shared root that outlives scene loads. A static handle holds
// the root, which is made again whenever the handle reads null, so asking for a node needs no
// set-up call. Numbers come from the names of the root's present children, not from a counter.
constexpr std::string_view kNodePrefix = "UIModel_";
constexpr float kRootHeight = -500.0f;
constexpr float kNodeSpacing = 100.0f;

// The initialiser exists for its side effect, registering the clean-up during static
// initialisation; the value is not read.
[[maybe_unused]] const bool s_resetRegistered =
    StopGameCleaner::Register(&ModelViewManager::ClearStaticState);

// The number after the first eight characters of a node's name, 0 when there
// is none or it does not parse.
int NodeNumber(std::string_view name)
{
    if (name.size() <= kNodePrefix.size())
        return 0;
    return UIUtil::StringToInt(name.substr(kNodePrefix.size()));
}

} // namespace

void ModelViewManager::UIModelPreCreate()
{
    if (m_UImodelRoot.Get() != nullptr)
        return;
    SceneObject* root = SceneObject::Create("UI Model Root");
    root->SetLayer(kUIModelLayer);
    root->GetTransform()->SetPosition({0.0f, kRootHeight, 0.0f});
    Scenes::DontDestroyOnLoad(root);
    m_UImodelRoot = root;
}

SceneObject* ModelViewManager::GetUIModelRoot()
{
    UIModelPreCreate();
    return m_UImodelRoot.Get();
}

SceneObject* ModelViewManager::GetNewUIModelNode()
{
    Transform* rootTransform = GetUIModelRoot()->GetTransform();
    // Children 1 and 3 give 4, so gaps are not filled; with no children the first node is 1.
    int highest = 0;
    for (int i = 0; i < rootTransform->ChildCount(); ++i)
        highest = std::max(highest, NodeNumber(rootTransform->GetChild(i)->GetSceneObject()->Name()));
    const int number = highest + 1;
    SceneObject* node = SceneObject::Create(std::string(kNodePrefix) + std::to_string(number));
    // The world position is set before parenting, and the true argument keeps it. Node 2 therefore
    // stands at world y = -200, not at -700 below the root.
    node->GetTransform()->SetPosition({0.0f, -kNodeSpacing * static_cast<float>(number), 0.0f});
    node->GetTransform()->SetParent(rootTransform, true);
    return node;
}

void ModelViewManager::ClearStaticState()
{
    SceneObject* root = m_UImodelRoot.Get();
    // The handle is emptied before the destruction, so a later request makes a new root instead of
    // finding the one being destroyed.
    m_UImodelRoot = Handle<SceneObject>();
    if (root != nullptr)
        Object::Destroy(root);
}

} // namespace Ostrel::UI
