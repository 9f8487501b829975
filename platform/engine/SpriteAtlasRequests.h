// SpriteAtlasRequests: the engine's late-bound sprite-atlas requests. When a
// sprite refers to an atlas that is not loaded, the engine raises a request
// with the atlas tag and an action that takes the atlas (or null); the
// subscribed handlers answer it, now or later. Main thread only.
#pragma once

#include "platform/engine/Assets.h"

#include <functional>
#include <string>

namespace Ostrel
{

class SpriteAtlasRequests
{
public:
    using AtlasAction = std::function<void(SpriteAtlas* atlas)>;
    using Handler = std::function<void(const std::string& tag, AtlasAction callback)>;

    // Adds a handler; the number to remove it with.
    static int Subscribe(Handler handler);
    static void Unsubscribe(int id);
    // Raises a request: every handler, in subscription order, gets the tag
    // and the action. The number of handlers called.
    static int Request(const std::string& tag, const AtlasAction& callback);
    static int HandlerCount();

    // Forgets every handler (engine reset).
    static void Reset();
};

} // namespace Ostrel
