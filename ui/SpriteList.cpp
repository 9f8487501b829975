// The sprite list and its animator.
#include "ui/SpriteList.h"

#include "platform/base/SaturatingCast.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Time.h"

#include <cmath>
#include <stdexcept>

namespace
{

void ConfigureSpriteList(Ostrel::Component& component,
                         const Ostrel::TemplateComponents::Properties& properties,
                         const Ostrel::TemplateContext& context)
{
    auto& list = static_cast<SpriteList&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "sprites")
        {
            list.m_sprites.clear();
            std::size_t from = 0;
            while (from < value.size())
            {
                const std::size_t comma = value.find(',', from);
                const std::string name =
                    value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                from = comma == std::string::npos ? value.size() : comma + 1;
                auto* sprite =
                    static_cast<Ostrel::Sprite*>(context.AssetNamed(key, name, Ostrel::AssetKind::Sprite));
                list.m_sprites.push_back({name, Ostrel::Handle<Ostrel::Sprite>(sprite)});
            }
        }
        else if (key == "sourceGUID")
            list.m_sourceGUID = value;
        else
            throw std::invalid_argument("unknown SpriteList setting " + key);
    }
}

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
    m_spritesToPlay.clear();
    if (const SpriteList* list = m_spriteList.Get())
    {
        for (const SpriteList::OneSprite& one : list->m_sprites)
        {
            if (one.name.compare(0, m_spriteNamePrefix.size(), m_spriteNamePrefix) == 0)
                m_spritesToPlay.push_back(one.sprite);
        }
    }
    UpdateCurrentFrame();
}

void SpriteListAnimator::UpdateCurrentFrame()
{
    Ostrel::UI::Image* image = m_image.Get();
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
        const double frames = std::floor(static_cast<double>(Ostrel::Time::ScaledTime()) * m_fps);
        index = static_cast<std::size_t>(TruncateSaturating<long long>(frames) %
                                         static_cast<long long>(m_spritesToPlay.size()));
    }
    if (image != nullptr)
        image->SetSprite(m_spritesToPlay[index].Get());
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
    if (SpriteList* own = m_spriteList.Get(); own != nullptr && newSpriteList != nullptr)
        own->m_sprites = newSpriteList->m_sprites;
}

void SpriteListAnimator::RefreshAndPlay()
{
    Refresh();
    SetEnabled(true);
}
