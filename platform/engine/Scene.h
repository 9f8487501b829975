// Scenes: named sets of root objects. Loading a scene alone destroys the
// roots of every loaded scene except the objects kept across loads, which
// live in the persistent scene "DontDestroyOnLoad" (not counted as loaded),
// and then tells the scene-unloaded listeners of each scene it unloaded.
// Scene records stay valid until the engine is reset; a SceneHandle names
// one record by a number that is never reused, so it reads as no scene once
// its record is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{

class Object;
class SceneObject;
class Transform;

enum class LoadSceneMode
{
    Single,   // unloads the loaded scenes first; the new one becomes active
    Additive, // keeps them
};

class Scene;

// A scene as a value, as scripts see it.
struct SceneHandle
{
    int handle = 0;

    // The record; null for handle 0 and once the engine has been reset.
    Scene* Get() const;
    bool IsValid() const { return Get() != nullptr; }
    // Empty when the handle names no scene.
    std::string Name() const;
    bool IsLoaded() const;
    bool operator==(const SceneHandle&) const = default;
};

class Scene
{
public:
    int Handle() const { return m_handle; }
    const std::string& Name() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    std::vector<SceneObject*> GetRootObjects() const;

private:
    friend class Engine;
    friend class Scenes;
    friend class SceneObject;
    friend class Transform;

    explicit Scene(std::string name);

    int m_handle = 0;
    std::string m_name;
    bool m_loaded = true;
    // In sibling order.
    std::vector<Transform*> m_roots;
};

class Scenes
{
public:
    using SceneUnloadedListener = std::function<void(SceneHandle)>;
    using ListenerId = std::uint64_t;

    // Takes effect at once; the destroyed objects get their callbacks.
    static void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loaded scenes, the persistent one not counted.
    static int SceneCount();
    // Throws std::out_of_range for a bad index.
    static Scene* GetSceneAt(int index);
    // Where new objects go.
    static Scene* ActiveScene();
    static Scene* PersistentScene();
    // Moves the root object of target (a scene object or a component on
    // one) into the persistent scene. A non-root object is refused with a
    // warning.
    static void DontDestroyOnLoad(Object* target);

    // The scene-unloaded event: after a load has destroyed the roots of the
    // scenes it unloads, each listener is called once per unloaded scene, in
    // order of addition. A listener removed meanwhile is not called any
    // more; one added meanwhile is first called by the next unload. A
    // listener's exception is logged and the others still run. Listeners
    // are dropped by the engine's reset; ids are never reused.
    static ListenerId AddSceneUnloaded(SceneUnloadedListener listener);
    // An unknown id does nothing.
    static void RemoveSceneUnloaded(ListenerId id);
    static int SceneUnloadedListenerCount();

private:
    friend class Engine;

    struct UnloadedSlot
    {
        ListenerId id = 0;
        // Cleared when the listener is removed.
        std::shared_ptr<SceneUnloadedListener> listener;
    };
    using UnloadedSlots = std::vector<std::shared_ptr<UnloadedSlot>>;

    static void RaiseSceneUnloaded(const Scene& scene);
};

} // namespace Ostrel
