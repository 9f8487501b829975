// The subscribers of the sprite-atlas requests.
#include "platform/engine/SpriteAtlasRequests.h"

#include <map>

namespace Ostrel
{

namespace
{

struct Handlers
{
    std::map<int, SpriteAtlasRequests::Handler> byId;
    int nextId = 1;
};

Handlers& State()
{
    static Handlers s_handlers;
    return s_handlers;
}

} // namespace

int SpriteAtlasRequests::Subscribe(Handler handler)
{
    const int id = State().nextId++;
    State().byId.emplace(id, std::move(handler));
    return id;
}

void SpriteAtlasRequests::Unsubscribe(int id)
{
    State().byId.erase(id);
}

int SpriteAtlasRequests::Request(const std::string& tag, const AtlasAction& callback)
{
    // A copy: a handler may subscribe or unsubscribe while it runs.
    const std::map<int, Handler> handlers = State().byId;
    for (const auto& [id, handler] : handlers)
        handler(tag, callback);
    return static_cast<int>(handlers.size());
}

int SpriteAtlasRequests::HandlerCount()
{
    return static_cast<int>(State().byId.size());
}

void SpriteAtlasRequests::Reset()
{
    State().byId.clear();
}

} // namespace Ostrel
