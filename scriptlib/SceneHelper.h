// SceneHelper: the scripts' hook on the engine's scene-unloaded event. Each
// attached handler keeps its Lua function as a registry reference (kept
// between calls, not freed by them) and calls it with the unloaded scene.
// Only the newest handler is remembered for removal; the earlier ones stay
// attached until their Lua state closes. A handler never calls into a state
// other than its own: the game stop, which closes the state, detaches them
// all, and a handler that finds its state gone detaches itself.
// Main thread only.
#pragma once

#include "luabridge/LuaRegistryRef.h"
#include "platform/engine/Scene.h"

#include <memory>
#include <vector>

struct lua_State;

class SceneHelper
{
public:
    // Detaches the newest handler, if one is remembered, and frees its
    // reference; afterwards no handler is remembered.
    static void RemoveNewest();
    // Attaches a handler of the function at index of L (nil gives a handler
    // that calls nothing) and remembers it as the newest.
    static void Attach(lua_State* L, int index);
    // Detaches every handler and frees the references of the live state.
    static void DetachAll();
    // Handlers attached now.
    static int HandlerCount() { return static_cast<int>(s_attached.size()); }

    // The newest handler's event listener (0 for none) and its reference.
    static inline Ostrel::Scenes::ListenerId unLoadedAction = 0;
    static inline std::shared_ptr<LuaRegistryRef> unLoaded_callbackRef;

private:
    struct Attached
    {
        Ostrel::Scenes::ListenerId listener = 0;
        std::shared_ptr<LuaRegistryRef> callbackRef;
    };

    static void OnSceneUnloaded(const std::shared_ptr<LuaRegistryRef>& callbackRef,
                                Ostrel::SceneHandle scene);
    static void Detach(Ostrel::Scenes::ListenerId listener);

    static inline std::vector<Attached> s_attached;
};
