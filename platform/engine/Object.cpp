// Instance ids and the two ways of destroying an object.
#include "platform/engine/Object.h"

#include "platform/engine/Engine.h"

#include <atomic>
#include <mutex>

namespace Ostrel
{

namespace
{

std::atomic<int> s_nextInstanceId{1};

} // namespace

// The live objects as a list linked through the objects, in creation order.
// Objects are made and dropped on the main thread in the engine's use, but
// owned objects may be members of host objects of any thread: the list has
// its lock.
struct LiveObjects
{
    std::mutex lock;
    Object* first = nullptr;
    Object* last = nullptr;

    static LiveObjects& Instance()
    {
        // Never destroyed: objects may still go away while statics do.
        static LiveObjects* s_list = new LiveObjects();
        return *s_list;
    }

    void Add(Object* object)
    {
        std::lock_guard<std::mutex> guard(lock);
        object->m_prevLive = last;
        if (last != nullptr)
            last->m_nextLive = object;
        else
            first = object;
        last = object;
    }

    void Remove(Object* object)
    {
        std::lock_guard<std::mutex> guard(lock);
        (object->m_prevLive != nullptr ? object->m_prevLive->m_nextLive : first) = object->m_nextLive;
        (object->m_nextLive != nullptr ? object->m_nextLive->m_prevLive : last) = object->m_prevLive;
    }
};

Object::Object(std::string name)
    : m_life(std::make_shared<ObjectLife>(ObjectLife{s_nextInstanceId.fetch_add(1), true})),
      m_name(std::move(name))
{
    LiveObjects::Instance().Add(this);
}

Object::~Object()
{
    m_life->alive = false;
    LiveObjects::Instance().Remove(this);
}

std::vector<Object*> Object::FindAllObjects()
{
    LiveObjects& list = LiveObjects::Instance();
    std::lock_guard<std::mutex> guard(list.lock);
    std::vector<Object*> found;
    for (Object* object = list.first; object != nullptr; object = object->m_nextLive)
    {
        if (!object->IsDestroyed())
            found.push_back(object);
    }
    return found;
}

void Object::Destroy(Object* obj)
{
    if (obj == nullptr || obj->IsDestroyed() || obj->m_markedForDestroy || obj->m_beingDestroyed ||
        !obj->CheckDestroyable())
    {
        return;
    }
    Engine::Instance().QueueDestroy(obj);
}

void Object::DestroyImmediate(Object* obj)
{
    if (obj == nullptr || obj->IsDestroyed() || obj->m_beingDestroyed || !obj->CheckDestroyable())
    {
        return;
    }
    obj->DestroyNow();
    Engine::Instance().CollectGraveyardIfIdle();
}

} // namespace Ostrel
