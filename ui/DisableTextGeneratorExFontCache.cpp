// DisableTextGeneratorExFontCache: filling the font set from the texts below
// and the reference counts of the registry.
#include "ui/DisableTextGeneratorExFontCache.h"

#include "platform/canvas/Text.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <string>

// Registers the fonts of the texts below this object when it awakes and gives them back when it is
// destroyed. The set holds each font once, so a component adds one reference per font however many
// texts use it. The counts are shared by all components: a font used under two of them has a count
// of 2 and stays disabled until both are gone.
void DisableTextGeneratorExFontCache::Awake()
{
    AutoFill();
    for (const auto& font : m_fontSet)
        AddFont(font);
}

void DisableTextGeneratorExFontCache::OnDestroy()
{
    for (const auto& font : m_fontSet)
        RemoveFont(font);
    m_fontSet.clear();
}

void DisableTextGeneratorExFontCache::AutoFill()
{
    m_fontSet.clear();
    if (GetSceneObject() == nullptr)
        return;
    for (const Ostrel::UI::Text* text : GetSceneObject()->GetComponentsInChildren<Ostrel::UI::Text>(true))
    {
        Ostrel::Font* font = text->GetFont();
        if (font == nullptr)
            continue;
        const Ostrel::Handle<Ostrel::Font> handle(font);
        // A linear search by handle, which also keeps the fonts in the order they were found.
        if (std::find(m_fontSet.begin(), m_fontSet.end(), handle) == m_fontSet.end())
            m_fontSet.push_back(handle);
    }
}

void DisableTextGeneratorExFontCache::AddFont(const Ostrel::Handle<Ostrel::Font>& font)
{
    if (font.InstanceId() != 0)
        ++s_disabledFontRefCounts[font.InstanceId()];
}

void DisableTextGeneratorExFontCache::RemoveFont(const Ostrel::Handle<Ostrel::Font>& font)
{
    auto found = s_disabledFontRefCounts.find(font.InstanceId());
    if (found == s_disabledFontRefCounts.end())
    {
        // The font may already be destroyed, so its name is read only through a live pointer.
        const Ostrel::Font* live = font.Get();
        Ostrel::EngineLog::LogError("try to remove font when font has no ref: " +
                                    (live != nullptr ? live->Name() : std::string("null")));
        return;
    }
    // The entry is erased at the last reference instead of being kept at 0, because IsDisabled
    // tests only whether the key exists.
    if (found->second <= 1)
        s_disabledFontRefCounts.erase(found);
    else
        --found->second;
}

bool DisableTextGeneratorExFontCache::IsDisabled(const Ostrel::Font* font)
{
    return font != nullptr && s_disabledFontRefCounts.contains(font->GetInstanceId());
}

int DisableTextGeneratorExFontCache::RefCount(const Ostrel::Font* font)
{
    if (font == nullptr)
        return 0;
    auto found = s_disabledFontRefCounts.find(font->GetInstanceId());
    return found == s_disabledFontRefCounts.end() ? 0 : found->second;
}

void DisableTextGeneratorExFontCache::ClearStaticState()
{
    // Components still alive keep their font sets, so their later removals find no count and log
    // the error.
    s_disabledFontRefCounts.clear();
}
