// DisableTextGeneratorExFontCache: a component that, from its creation to
// its destruction, counts the fonts of the UI texts below it (inactive ones
// included) in a process-wide registry of reference counts. Fonts are held
// by instance id, so a destroyed font's count is still given back. Main
// thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Font.h"
#include "platform/engine/Handle.h"

#include <unordered_map>
#include <vector>

class DisableTextGeneratorExFontCache : public Ostrel::Behaviour
{
public:
    DisableTextGeneratorExFontCache() = default;

    // The fonts of every text component in this object's children, inactive
    // ones included, each once.
    void AutoFill();

    // One more reference on the font (a new font starts at 1).
    static void AddFont(const Ostrel::Handle<Ostrel::Font>& font);
    // One reference less; the last removes the font. A font without one
    // logs an engine error and changes nothing.
    static void RemoveFont(const Ostrel::Handle<Ostrel::Font>& font);
    static bool IsDisabled(const Ostrel::Font* font);
    // The reference count of a font (0 when it has none), for tests.
    static int RefCount(const Ostrel::Font* font);
    static void ClearStaticState();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<Ostrel::Handle<Ostrel::Font>> m_fontSet;
    static inline std::unordered_map<int, int> s_disabledFontRefCounts;
};
