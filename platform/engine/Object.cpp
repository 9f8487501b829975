// Instance ids and the two ways of destroying an object.
#include "platform/engine/Object.h"

#include "platform/engine/Engine.h"

#include <atomic>

namespace Ostrel
{

namespace
{

std::atomic<int> s_nextInstanceId{1};

} // namespace

Object::Object(std::string name)
    : m_life(std::make_shared<ObjectLife>(ObjectLife{s_nextInstanceId.fetch_add(1), true})),
      m_name(std::move(name))
{
}

Object::~Object()
{
    m_life->alive = false;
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
