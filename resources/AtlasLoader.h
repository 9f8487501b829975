// AtlasLoader: the component on the entry scene object that answers the
// engine's late-bound sprite-atlas requests: the Lua global GetAtlasPath
// names the resource of a tag, which is loaded as a manual resource and
// handed to the engine; the first result per tag is kept with its manual id,
// so that scripts can look the atlas up and release it. Main thread only.
//
// A request's manual id that is not kept (the tag was already kept) is
// released at once; the kept id holds the same resource. A request while no
// Lua state exists hands null to the engine and loads nothing.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SpriteAtlasRequests.h"

#include <map>
#include <string>

class AtlasLoader : public Ostrel::Behaviour
{
public:
    struct spriteAtlasCache
    {
        Ostrel::Handle<Ostrel::SpriteAtlas> atlas;
        // The manual id of the load; -1 for a failed load, 0 for an empty
        // path.
        int resId = 0;
    };

    // The loader made last and still alive; null when there is none.
    static AtlasLoader* Instance();

    void RequestAtlas(const std::string& tag, const Ostrel::SpriteAtlasRequests::AtlasAction& callback);
    // The path of a tag from the Lua global GetAtlasPath: empty when it is
    // no function, fails or gives no text (the Lua stack is left as found).
    static std::string GetPath(const std::string& tag);

    Ostrel::SpriteAtlas* GetSpriteAtlasByTag(const std::string& tag) const;
    // Releases the tag's manual id and forgets the tag; nothing for a tag
    // not kept.
    void RemoveSpriteAtlasByTag(const std::string& tag);
    // Forgets every tag without releasing a manual id.
    void Clear() { atlases.clear(); }
    // Clear() on the live instance; the game-stop reset, registered with
    // StopGameCleaner.
    static void ClearStaticState();

    const std::map<std::string, spriteAtlasCache>& Atlases() const { return atlases; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    void OnLoaded(const std::string& tag, const std::string& path, int id, Ostrel::Object* asset,
                  const Ostrel::SpriteAtlasRequests::AtlasAction& callback);

    static inline Ostrel::Handle<AtlasLoader> m_instance;
    std::map<std::string, spriteAtlasCache> atlases;
    int m_subscription = 0;
};

KT_HOST_TYPE(AtlasLoader);
