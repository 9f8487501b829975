// Scenes: named sets of root objects. Loading a scene alone destroys the
// roots of every loaded scene except the objects kept across loads, which
// live in the persistent scene "DontDestroyOnLoad" (not counted as loaded).
// Scene records stay valid until the engine is reset.
#pragma once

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

class Scene
{
public:
    const std::string& Name() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    std::vector<SceneObject*> GetRootObjects() const;

private:
    friend class Engine;
    friend class Scenes;
    friend class SceneObject;
    friend class Transform;

    explicit Scene(std::string name) : m_name(std::move(name)) {}

    std::string m_name;
    bool m_loaded = true;
    // In sibling order.
    std::vector<Transform*> m_roots;
};

class Scenes
{
public:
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
};

} // namespace Ostrel
