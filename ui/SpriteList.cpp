// The sprite list and its animator.
#include "ui/SpriteList.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

#include "platform/base/SaturatingCast.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Time.h"

#include <cmath>
#include <stdexcept>

namespace
{

// Feeds named sprites to an image as a flip-book. Object templates fill the list and the
// animator's settings through the two configure functions, which RegisterTemplateType has to
// announce first. On enabling, the animator copies the sprites whose names match its prefix, and
// each late update picks one of them from the game time. It switches itself off when there is
// nothing to play or nothing to advance, so RefreshAndPlay is the way to start it again after a
// change of list, prefix or speed.
void ConfigureSpriteList(Ostrel::Component& component,
                         const Ostrel::TemplateComponents::Properties& properties,
                         const Ostrel::TemplateContext& context)
{
    auto& list = static_cast<SpriteList&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "sprites")
        {
            // A list set before is replaced, not extended.
            list.m_sprites.clear();
            std::size_t from = 0;
            while (from < value.size())
            {
                const std::size_t comma = value.find(',', from);
                const std::string name =
                    value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                // Moves past the comma, or to the end, which stops the loop. "A,B" gives A and B,
                // "A," gives only A, and "A,,B" asks for an empty name in the middle. Names are
                // not trimmed.
                from = comma == std::string::npos ? value.size() : comma + 1;
                auto* sprite =
                    static_cast<Ostrel::Sprite*>(context.AssetNamed(key, name, Ostrel::AssetKind::Sprite));
                auto one = std::make_shared<SpriteList::OneSprite>();
                one->name = name;
                one->sprite = sprite;
                list.m_sprites.push_back(std::move(one));
            }
        }
        else if (key == "sourceGUID")
            list.m_sourceGUID = value;
        else
            throw std::invalid_argument("unknown SpriteList setting " + key);
    }
}

// Applies the settings in the order given. An unknown key throws, and those before it have already
// taken effect.
void ConfigureAnimator(Ostrel::Component& component, const Ostrel::TemplateComponents::Properties& properties)
{
    auto& animator = static_cast<SpriteListAnimator&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "fps")
            animator.m_fps = Ostrel::TemplateComponents::ToFloat(key, value);
        else if (key == "spriteNamePrefix")
            animator.m_spriteNamePrefix = value;
        else if (key == "enabled")
            animator.SetEnabled(Ostrel::TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown SpriteListAnimator setting " + key);
    }
}

} // namespace

void SpriteList::RegisterTemplateType()
{
    Ostrel::TemplateComponents::Register("SpriteList", Ostrel::ComponentType::Of<SpriteList>(),
                                         &ConfigureSpriteList);
    Ostrel::TemplateComponents::Register("SpriteListAnimator",
                                         Ostrel::ComponentType::Of<SpriteListAnimator>(), &ConfigureAnimator);
}

// Looks up the neighbours once, and remembers that even when they are missing. Refresh and
// ReplaceSpriteList call it too, as they can be called from Lua before Awake has run.
void SpriteListAnimator::LookUp()
{
    if (m_lookedUp)
        return;
    m_lookedUp = true;
    m_spriteList = GetSceneObject()->GetComponent<SpriteList>();
    m_image = GetSceneObject()->GetComponent<Ostrel::UI::Image>();
}

void SpriteListAnimator::Awake()
{
    LookUp();
}

void SpriteListAnimator::Refresh()
{
    LookUp();
    // The handles are copied, so later edits of the list or the prefix show only after the next
    // Refresh.
    m_spritesToPlay.clear();
    if (const SpriteList* list = m_spriteList.Get())
    {
        for (const std::shared_ptr<SpriteList::OneSprite>& one : list->m_sprites)
        {
            // A name shorter than the prefix does not match, and an empty prefix takes every
            // entry. With "run_", "run_1" is played and "ru" is not.
            if (one && one->name.compare(0, m_spriteNamePrefix.size(), m_spriteNamePrefix) == 0)
                m_spritesToPlay.push_back(one->sprite);
        }
    }
    UpdateCurrentFrame();
}

void SpriteListAnimator::UpdateCurrentFrame()
{
    Ostrel::UI::Image* image = m_image.Get();
    // Without sprites the image is emptied and the component disabled, so no further updates are
    // spent on it.
    if (m_spritesToPlay.empty())
    {
        if (image != nullptr)
            image->SetSprite(nullptr);
        SetEnabled(false);
        return;
    }
    std::size_t index = 0;
    if (m_fps > 0.0f)
    {
        // The frame follows from the game time itself, not from when playing began, so animators
        // with equal fps and sprite counts stay in step. At 2.5 s and 10 fps the frame number is
        // 25; with 4 sprites that is 25 % 4 = 1, the second one.
        const double frames = std::floor(static_cast<double>(Ostrel::Time::ScaledTime()) * m_fps);
        index = static_cast<std::size_t>(TruncateSaturating<long long>(frames) %
                                         static_cast<long long>(m_spritesToPlay.size()));
    }
    if (image != nullptr)
        image->SetSprite(m_spritesToPlay[index].Get());
    // A still image needs no more updates. Setting fps afterwards does not enable the component
    // again.
    if (m_fps == 0.0f)
        SetEnabled(false);
}

void SpriteListAnimator::OnEnable()
{
    Refresh();
}

void SpriteListAnimator::LateUpdate()
{
    UpdateCurrentFrame();
}

void SpriteListAnimator::ReplaceSpriteList(const SpriteList* newSpriteList)
{
    LookUp();
    // Copies the pointers, not the entries: both lists then share them, and renaming one shows in
    // both. What is being played stays the same until Refresh.
    if (SpriteList* own = m_spriteList.Get(); own != nullptr && newSpriteList != nullptr)
        own->m_sprites = newSpriteList->m_sprites;
}

void SpriteListAnimator::RefreshAndPlay()
{
    Refresh();
    // Comes after Refresh, which may have switched the component off. With no sprites or at fps 0
    // the next pass through UpdateCurrentFrame switches it off again.
    SetEnabled(true);
}

KT_BIND_CLASS(SpriteList::OneSprite, HostObject, "SpriteList.OneSprite", true,
              LuaBind::Field<&SpriteList::OneSprite::name>("name"),
              LuaBind::Field<&SpriteList::OneSprite::sprite>("sprite"));
KT_BIND_CLASS(SpriteList, Ostrel::Behaviour, "SpriteList", true,
              LuaBind::Property<&SpriteList::sprites, &SpriteList::setSprites>("sprites"));
KT_BIND_CLASS(SpriteListAnimator, Ostrel::Behaviour, "SpriteListAnimator", true,
              LuaBind::Property<&SpriteListAnimator::fps, &SpriteListAnimator::setFps>("fps"),
              LuaBind::Property<&SpriteListAnimator::spriteNamePrefix,
                                &SpriteListAnimator::setSpriteNamePrefix>("spriteNamePrefix"),
              LuaBind::Method<&SpriteListAnimator::Refresh>("Refresh"),
              LuaBind::Method<&SpriteListAnimator::ReplaceSpriteList>("ReplaceSpriteList"),
              LuaBind::Method<&SpriteListAnimator::RefreshAndPlay>("RefreshAndPlay"));
