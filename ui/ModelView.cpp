// The UI model nodes.
#include "ui/ModelView.h"

#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "util/WholeNumber.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{

constexpr std::string_view kNodePrefix = "UIModel_";
constexpr float kNodeSpacing = 100.0f;

// The number of a node "UIModel_<n>", or 0.
int NodeNumber(std::string_view name)
{
    if (!name.starts_with(kNodePrefix))
        return 0;
    name.remove_prefix(kNodePrefix.size());
    return ParseWholeNumber<int>(name).value_or(0);
}

} // namespace

Ostrel::SceneObject* ModelViewManager::GetNewUIModelNode()
{
    Ostrel::SceneObject* root = m_uiModelRoot.Get();
    if (root == nullptr)
    {
        root = Ostrel::SceneObject::Create("UIModelRoot");
        Ostrel::Scenes::DontDestroyOnLoad(root);
        m_uiModelRoot = root;
    }
    Ostrel::Transform* rootTransform = root->GetTransform();
    int highest = 0;
    for (int i = 0; i < rootTransform->ChildCount(); ++i)
        highest = std::max(highest, NodeNumber(rootTransform->GetChild(i)->GetSceneObject()->Name()));
    const int number = highest + 1;
    Ostrel::SceneObject* node =
        Ostrel::SceneObject::Create(std::string(kNodePrefix) + std::to_string(number));
    node->GetTransform()->SetParent(rootTransform, false);
    node->GetTransform()->SetLocalPosition({0.0f, -kNodeSpacing * static_cast<float>(number), 0.0f});
    return node;
}
