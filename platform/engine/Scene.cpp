// Scene records and scene loading.
#include "platform/engine/Scene.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Ostrel
{

namespace
{

// Creates scenes, finds them by number, unloads them and keeps chosen objects across loads. A
// single-mode LoadScene makes the new scene active, destroys the root objects of the old ones and
// only then tells the listeners. SceneHandle stores just a number and looks the scene up on each
// use. The scene lists and listener slots live in the Engine instance, while these two counters
// belong to the file and only go up.
int s_nextSceneHandle = 1;
// A removed listener's id is not handed out again, so a stale id does not remove somebody else's
// listener.
Scenes::ListenerId s_nextListenerId = 1;

} // namespace

Scene* SceneHandle::Get() const
{
    // Numbering starts at 1, so 0 stands for no scene.
    if (handle == 0)
        return nullptr;
    Engine& engine = Engine::Instance();
    if (engine.m_persistentScene != nullptr && engine.m_persistentScene->Handle() == handle)
        return engine.m_persistentScene.get();
    // LoadScene leaves unloaded scenes in this list, so their handles can still give a name while
    // IsLoaded is false.
    for (const std::unique_ptr<Scene>& scene : engine.m_scenes)
    {
        if (scene->Handle() == handle)
            return scene.get();
    }
    return nullptr;
}

std::string SceneHandle::Name() const
{
    const Scene* scene = Get();
    return scene != nullptr ? scene->Name() : std::string();
}

bool SceneHandle::IsLoaded() const
{
    const Scene* scene = Get();
    return scene != nullptr && scene->IsLoaded();
}

Scene::Scene(std::string name) : m_handle(s_nextSceneHandle++), m_name(std::move(name)) {}

std::vector<SceneObject*> Scene::GetRootObjects() const
{
    // A separate list, so callers may destroy or move roots while walking it; the pointers
    // themselves do not follow destruction.
    std::vector<SceneObject*> roots;
    roots.reserve(m_roots.size());
    for (Transform* t : m_roots)
    {
        roots.push_back(t->GetSceneObject());
    }
    return roots;
}

void Scenes::LoadScene(std::string name, LoadSceneMode mode)
{
    Engine& engine = Engine::Instance();
    engine.m_scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name))));
    // Stays valid when m_scenes grows, because the vector moves the owning pointers and not the
    // scenes.
    Scene* scene = engine.m_scenes.back().get();
    // With A loaded and active, adding B gives {A, B} and A stays active; loading C in single mode
    // then leaves {C} and unloads A and B, in that order.
    if (mode == LoadSceneMode::Additive)
    {
        engine.m_loadedScenes.push_back(scene);
        return;
    }
    // The new scene is active first, so objects made by the callbacks of
    // the destroyed ones land in it.
    const std::vector<Scene*> unloading = std::move(engine.m_loadedScenes);
    engine.m_loadedScenes = {scene};
    engine.m_activeScene = scene;
    for (Scene* old : unloading)
    {
        // Cleared first, so callbacks of the objects destroyed below already see the scene as not
        // loaded.
        old->m_loaded = false;
        // Handles, because destroying one root may run code that destroys another, and a plain
        // pointer to it would dangle.
        std::vector<Handle<SceneObject>> roots;
        for (SceneObject* root : old->GetRootObjects())
        {
            roots.emplace_back(root);
        }
        for (const Handle<SceneObject>& root : roots)
        {
            Object::DestroyImmediate(root.Get());
        }
    }
    // A second loop, so the first listener runs only after the roots of all the old scenes have
    // been dealt with.
    for (const Scene* old : unloading)
    {
        RaiseSceneUnloaded(*old);
    }
}

Scenes::ListenerId Scenes::AddSceneUnloaded(SceneUnloadedListener listener)
{
    auto slot = std::make_shared<UnloadedSlot>();
    slot->id = s_nextListenerId++;
    slot->listener = std::make_shared<SceneUnloadedListener>(std::move(listener));
    Engine::Instance().m_sceneUnloaded.push_back(slot);
    return slot->id;
}

void Scenes::RemoveSceneUnloaded(ListenerId id)
{
    UnloadedSlots& slots = Engine::Instance().m_sceneUnloaded;
    const auto found =
        std::find_if(slots.begin(), slots.end(),
                     [id](const std::shared_ptr<UnloadedSlot>& slot) { return slot->id == id; });
    if (found == slots.end())
    {
        return;
    }
    (*found)->listener.reset();
    // The listener was reset first because a raise in progress may still hold this slot in its
    // snapshot; the null makes it skip the slot.
    slots.erase(found);
}

int Scenes::SceneUnloadedListenerCount()
{
    return static_cast<int>(Engine::Instance().m_sceneUnloaded.size());
}

void Scenes::RaiseSceneUnloaded(const Scene& scene)
{
    Engine& engine = Engine::Instance();
    const Engine::CallbackScope scope(engine);
    const SceneHandle handle{scene.m_handle};
    // A snapshot, so that listeners may add and remove listeners.
    const UnloadedSlots slots = engine.m_sceneUnloaded;
    for (const std::shared_ptr<UnloadedSlot>& slot : slots)
    {
        // A copy, so that a listener removing itself keeps its function alive.
        const std::shared_ptr<SceneUnloadedListener> listener = slot->listener;
        if (listener == nullptr)
        {
            continue;
        }
        // A standard exception from one listener is logged, and the remaining listeners are still
        // called.
        try
        {
            (*listener)(handle);
        }
        catch (const std::exception& e)
        {
            EngineLog::LogException(e.what());
        }
    }
}

int Scenes::SceneCount()
{
    return static_cast<int>(Engine::Instance().m_loadedScenes.size());
}

Scene* Scenes::GetSceneAt(int index)
{
    const std::vector<Scene*>& loaded = Engine::Instance().m_loadedScenes;
    if (index < 0 || index >= static_cast<int>(loaded.size()))
    {
        throw std::out_of_range("Scene index out of range");
    }
    return loaded[static_cast<std::size_t>(index)];
}

Scene* Scenes::ActiveScene()
{
    return Engine::Instance().m_activeScene;
}

Scene* Scenes::PersistentScene()
{
    return Engine::Instance().m_persistentScene.get();
}

void Scenes::DontDestroyOnLoad(Object* target)
{
    // A null target gives null from both casts and ends at the return below; a component stands
    // for its scene object.
    SceneObject* obj = dynamic_cast<SceneObject*>(target);
    if (obj == nullptr)
    {
        if (auto* component = dynamic_cast<Component*>(target))
        {
            obj = component->GetSceneObject();
        }
    }
    if (obj == nullptr || obj->IsDestroyed())
    {
        return;
    }
    Transform* t = obj->GetTransform();
    if (t->Parent() != nullptr)
    {
        EngineLog::LogWarning("DontDestroyOnLoad only works for root objects: '" + obj->Name() +
                              "' has a parent");
        return;
    }
    Scene* persistent = PersistentScene();
    // Without this test a second call would list the same transform twice among the persistent
    // roots.
    if (obj->m_rootScene == persistent)
    {
        return;
    }
    t->Detach();
    // The scene pointer and the m_roots entry must change together: the test above reads the first
    // and GetRootObjects the second.
    obj->m_rootScene = persistent;
    persistent->m_roots.push_back(t);
}

} // namespace Ostrel
