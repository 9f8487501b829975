// Root of every engine object: a process-unique instance id, a name, the
// hide flags and the destroyed state. Objects are owned by the engine; code
// outside it keeps a Handle, which reads as null once the object is
// destroyed. The engine knows every live object (FindAllObjects).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{

// The part of an object that outlives it, shared with every handle on it.
struct ObjectLife
{
    int instanceId = 0;
    bool alive = true;
};

// Bits of an object's hide flags; the engine keeps them for its tools.
enum class HideFlags : std::uint8_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
};

constexpr HideFlags operator|(HideFlags a, HideFlags b)
{
    return static_cast<HideFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Unique in the process and never reused, also across engine resets.
    int GetInstanceId() const { return m_life->instanceId; }
    virtual const std::string& Name() const { return m_name; }
    virtual void SetName(std::string name) { m_name = std::move(name); }

    HideFlags GetHideFlags() const { return m_hideFlags; }
    void SetHideFlags(HideFlags flags) { m_hideFlags = flags; }

    bool IsDestroyed() const { return !m_life->alive; }
    // Destroy was called; the object goes at the end of the frame.
    bool IsMarkedForDestroy() const { return m_markedForDestroy; }
    // The destruction is under way: its callbacks are running.
    bool IsBeingDestroyed() const { return m_beingDestroyed; }

    std::shared_ptr<const ObjectLife> Life() const { return m_life; }

    // Destroys obj at the end of the current (or next) frame; from now on it
    // gets no frame callbacks. Null, destroyed and marked objects are ignored.
    static void Destroy(Object* obj);
    // Destroys obj at once.
    static void DestroyImmediate(Object* obj);

    // Every live object of any kind (scene objects, components, assets,
    // owned objects), inactive and hidden ones included, in creation order.
    static std::vector<Object*> FindAllObjects();
    // The live objects that are a T, in creation order.
    template <class T> static std::vector<T*> FindAllObjectsOfType();

protected:
    explicit Object(std::string name = {});

    // False (after reporting why) for an object that cannot be destroyed on
    // its own.
    virtual bool CheckDestroyable() const { return true; }
    // Runs the destruction: callbacks, unlinking, MarkDead, hand-over of the
    // memory to the engine.
    virtual void DestroyNow() = 0;

    void MarkDead() { m_life->alive = false; }
    void MarkBeingDestroyed() { m_beingDestroyed = true; }

private:
    friend class Engine;

    friend struct LiveObjects;

    std::shared_ptr<ObjectLife> m_life;
    std::string m_name;
    // The list of live objects (LiveObjects in Object.cpp).
    Object* m_prevLive = nullptr;
    Object* m_nextLive = nullptr;
    HideFlags m_hideFlags = HideFlags::None;
    bool m_markedForDestroy = false;
    bool m_beingDestroyed = false;
};

template <class T> std::vector<T*> Object::FindAllObjectsOfType()
{
    std::vector<T*> found;
    for (Object* object : FindAllObjects())
    {
        if (T* typed = dynamic_cast<T*>(object))
            found.push_back(typed);
    }
    return found;
}

} // namespace Ostrel
