// Nested object templates, generated at creation and on demand.
#include "anim/NestedPrefab.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Transform.h"
#include "util/ArgumentErrors.h"
#include "util/StringUtility.h"

#include <algorithm>
#include <utility>

namespace OstrelAssist
{

namespace
{

// The chain of templates being instantiated by Generate, outermost first;
// components made meanwhile start with it.
std::vector<int>& Generating()
{
    // Empty unless a Generate call is inside Instantiate, so components created any other way
    // start with no chain.
    static std::vector<int> s_generating;
    return s_generating;
}

// Sets the chain for one instantiation and puts the previous one back.
class GeneratingScope
{
public:
    explicit GeneratingScope(std::vector<int> chain) : m_saved(std::exchange(Generating(), std::move(chain)))
    {
    }
    // Runs on an exception as well, and nested scopes unwind from the inside out, so each level
    // gets back exactly the chain it had.
    ~GeneratingScope() { Generating() = std::move(m_saved); }
    GeneratingScope(const GeneratingScope&) = delete;
    GeneratingScope& operator=(const GeneratingScope&) = delete;

private:
    std::vector<int> m_saved;
};

std::string ShortName(const std::string& name)
{
    // "props/lamps/Torch" gives "Torch"; a name without a slash is returned whole.
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

// Takes a copy while the instantiating scope is still open. The component may generate much later,
// when the shared chain has already been put back.
NestedPrefab::NestedPrefab() : m_templateChain(Generating()) {}

Ostrel::ObjectTemplate* NestedPrefab::Prefab() const
{
    // The cast yields null both for an empty reference and for an asset of another type, so
    // callers need one test only.
    return dynamic_cast<Ostrel::ObjectTemplate*>(prefab.Get());
}

void NestedPrefab::SetPrefab(Ostrel::ObjectTemplate* value)
{
    prefab = Ostrel::AssetRef(value);
}

void NestedPrefab::SetOwnerTemplate(const Ostrel::ObjectTemplate* owner)
{
    if (owner == nullptr)
        return;
    const int id = owner->GetInstanceId();
    if (std::find(m_templateChain.begin(), m_templateChain.end(), id) == m_templateChain.end())
        m_templateChain.push_back(id);
}

void NestedPrefab::Generate()
{
    if (m_prefabInstance.Get() != nullptr)
        return;
    Ostrel::ObjectTemplate* original = Prefab();
    if (original == nullptr)
        return;
    const int id = original->GetInstanceId();
    // Example: templates 7 and 9 nest each other. A component inside 7 has the chain {7} and makes
    // 9 under {7, 9}; the component inside that instance then finds 7 in its chain and stops here.
    if (std::find(m_templateChain.begin(), m_templateChain.end(), id) != m_templateChain.end())
    {
        Ostrel::EngineLog::LogError("NestedPrefab: template " + original->Name() +
                                    " nests itself, not generated on " + GetSceneObject()->Name());
        return;
    }
    // The id goes into a copy. Added to the member itself, it would make this component refuse its
    // own template when Generate is called again after Clear.
    std::vector<int> chain = m_templateChain;
    chain.push_back(id);
    Ostrel::SceneObject* instance = nullptr;
    {
        // The inner block ends the scope right after instantiation. Nested components that wake
        // during the call run their own Generate and open further scopes on top of this one.
        const GeneratingScope scope(std::move(chain));
        instance = Ostrel::Instantiate(original, GetSceneObject()->GetTransform(), false);
    }
    if (instance == nullptr)
        return;
    instance->SetName(StringUtility::BetterToLower(ShortName(original->Name())));
    m_prefabInstance = instance;
    // Outside play the reference stays, so Clear followed by Generate rebuilds the instance; in
    // play a second Generate finds no template and returns.
    if (Ostrel::Application::IsPlaying())
        prefab = {};
}

void NestedPrefab::Clear()
{
    if (Ostrel::SceneObject* instance = m_prefabInstance.Get())
        Ostrel::Object::DestroyImmediate(instance);
    m_prefabInstance = nullptr;
}

void NestedPrefab::RecursiveGenerate(Ostrel::SceneObject* sceneObject)
{
    if (sceneObject == nullptr || sceneObject->IsDestroyed())
        throw ArgumentNullException("sceneObject");
    // Collected before anything is generated, because Generate adds children to the hierarchy
    // being searched. Handles let the loop skip a component destroyed in the meantime.
    std::vector<Ostrel::Handle<NestedPrefab>> found;
    for (NestedPrefab* nested : sceneObject->GetComponentsInChildren<NestedPrefab>(true))
        found.emplace_back(nested);
    for (const Ostrel::Handle<NestedPrefab>& entry : found)
    {
        NestedPrefab* nested = entry.Get();
        if (nested == nullptr)
            continue;
        // Recurses only into instances made by this call; one already held was there when the
        // search ran.
        const bool held = nested->PrefabInstance() != nullptr;
        nested->Generate();
        if (Ostrel::SceneObject* made = nested->PrefabInstance(); made != nullptr && !held)
            RecursiveGenerate(made);
    }
}

} // namespace OstrelAssist

using OstrelAssist::NestedPrefab;

KT_BIND_CLASS(NestedPrefab, Ostrel::Behaviour, "OstrelAssist.NestedPrefab", true,
              LuaBind::Method<&NestedPrefab::Generate>("Generate"),
              LuaBind::Method<&NestedPrefab::Clear>("Clear"),
              LuaBind::StaticMethod<&NestedPrefab::RecursiveGenerate>("RecursiveGenerate"));
