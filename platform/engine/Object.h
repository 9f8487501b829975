// Root of every engine object: a process-unique instance id, a name and the
// destroyed state. Objects are owned by the engine; code outside it keeps a
// Handle, which reads as null once the object is destroyed.
#pragma once

#include <memory>
#include <string>

namespace Ostrel
{

// The part of an object that outlives it, shared with every handle on it.
struct ObjectLife
{
    int instanceId = 0;
    bool alive = true;
};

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

    std::shared_ptr<ObjectLife> m_life;
    std::string m_name;
    bool m_markedForDestroy = false;
    bool m_beingDestroyed = false;
};

} // namespace Ostrel
