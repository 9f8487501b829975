// SpriteList, a named list of sprites on a scene object (object templates
// give it sprites by asset name: "sprites" = "NAME,NAME,..."), and
// SpriteListAnimator, which plays the list's sprites whose names start with
// a prefix on the object's image at fps frames a second of game time (fps
// 0: the first frame, then it stops). Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <memory>
#include <string>
#include <vector>

class SpriteList : public Ostrel::Behaviour
{
public:
    class OneSprite : public HostObject
    {
    public:
        std::string name;
        Ostrel::Handle<Ostrel::Sprite> sprite;
    };

    SpriteList() = default;

    const std::vector<std::shared_ptr<OneSprite>>& sprites() const { return m_sprites; }
    void setSprites(std::vector<std::shared_ptr<OneSprite>> sprites) { m_sprites = std::move(sprites); }

    // Makes the class known to object templates.
    static void RegisterTemplateType();

    std::vector<std::shared_ptr<OneSprite>> m_sprites;
    std::string m_sourceGUID;
};

class SpriteListAnimator : public Ostrel::Behaviour
{
public:
    SpriteListAnimator() = default;

    float fps() const { return m_fps; }
    void setFps(float value) { m_fps = value; }
    const std::string& spriteNamePrefix() const { return m_spriteNamePrefix; }
    void setSpriteNamePrefix(std::string prefix) { m_spriteNamePrefix = std::move(prefix); }

    void Refresh();
    void ReplaceSpriteList(const SpriteList* newSpriteList);
    void RefreshAndPlay();
    // The sprites played now, in order.
    const std::vector<Ostrel::Handle<Ostrel::Sprite>>& SpritesToPlay() const { return m_spritesToPlay; }

    float m_fps = 0.0f;
    std::string m_spriteNamePrefix;

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void LookUp();
    void UpdateCurrentFrame();

    Ostrel::Handle<SpriteList> m_spriteList;
    Ostrel::Handle<Ostrel::UI::Image> m_image;
    bool m_lookedUp = false;
    std::vector<Ostrel::Handle<Ostrel::Sprite>> m_spritesToPlay;
};

KT_HOST_TYPE(SpriteList);
KT_HOST_TYPE(SpriteList::OneSprite);
KT_HOST_TYPE(SpriteListAnimator);
