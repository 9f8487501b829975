// TextGeneratorEx: populating through the shared caches, the preferred
// sizes, the read-back of the shown layout, the dummy-character lookup and
// position mapping, the watched fonts and the shared state's reset. The
// wrapping methods are in TextGeneratorExWrap.cpp.
#include "ui/TextGeneratorEx.h"

#include "platform/base/SaturatingCast.h"
#include "platform/base/Utf16Codec.h"
#include "platform/engine/Font.h"
#include "ui/TextGeneratorExState.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using Ostrel::Font;
using Ostrel::TextGenerationSettings;
using Ostrel::TextGenerator;

namespace
{

// Lets texts with equal settings share one laid-out generator. Populating builds a key, tries the
// entry this wrapper holds and then the shared map; a valid entry is adopted, otherwise the text
// is wrapped, turned into engine text, laid out and stored. Entries are counted by reference, and
// a released one gives its generator to a pool of spares. When a font's texture is rebuilt its
// entries are marked invalid, and the next populate lays them out again. Legacy wrappers bypass
// all this and pass the text straight to a generator of their own.
const std::vector<Ostrel::UICharInfo> s_emptyCharacters;
const std::vector<Ostrel::UILineInfo> s_emptyLines;
const std::vector<Ostrel::UIVertex> s_emptyVerts;

constexpr int kPopulatedResultMaxCount = 256;
constexpr int kPopulatedResultMinUnrefCount = 32;
constexpr int kPreferredSizeMaxCount = 256;
constexpr int kWrapTextResultMaxCount = 1024;

std::int32_t FloatHash(float value)
{
    // Equal floats hash alike: 0 and -0 compare equal.
    return value == 0.0f ? 0 : static_cast<std::int32_t>(std::hash<float>{}(value));
}

// Hash arithmetic is done unsigned, where overflow wraps; in signed numbers it would be undefined.
std::uint32_t U(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

// The text as UTF-16 code units, in a reused buffer.
const std::u16string& Units(std::string_view str)
{
    // One buffer serves all callers: the next call overwrites what an earlier reference shows, so
    // two texts cannot be held side by side.
    static std::u16string s_units;
    Utf16Codec::FromUtf8(str, s_units);
    return s_units;
}

} // namespace

const PopulatedResultKeyComparer PopulatedResultKeyComparer::Instance;

bool PopulatedResultKeyComparer::Equals(const PopulatedResultKey& x, const PopulatedResultKey& y) const
{
    if (&x == &y)
        return true;
    if (x.str != y.str)
        return false;
    return SettingEquals(x.settings, y.settings);
}

// Two settings that compare equal share one layout, so a setting that affects the layout and is
// left out here would show one text with another's look. Floats are compared exactly; a NaN equals
// nothing, and such a key is not found again.
bool PopulatedResultKeyComparer::SettingEquals(const TextGenerationSettings& a,
                                               const TextGenerationSettings& b)
{
    return a.horizontalOverflow == b.horizontalOverflow && a.verticalOverflow == b.verticalOverflow &&
           a.generationExtents.x == b.generationExtents.x && a.generationExtents.y == b.generationExtents.y &&
           a.color.r == b.color.r && a.color.a == b.color.a && a.color.b == b.color.b &&
           a.color.g == b.color.g && a.fontSize == b.fontSize && a.scaleFactor == b.scaleFactor &&
           a.lineSpacing == b.lineSpacing && a.fontStyle == b.fontStyle && a.richText == b.richText &&
           a.textAnchor == b.textAnchor && a.alignByGeometry == b.alignByGeometry &&
           a.generateOutOfBounds == b.generateOutOfBounds && a.updateBounds == b.updateBounds &&
           a.pivot.x == b.pivot.x && a.pivot.y == b.pivot.y &&
           a.resizeTextForBestFit == b.resizeTextForBestFit && a.resizeTextMinSize == b.resizeTextMinSize &&
           a.resizeTextMaxSize == b.resizeTextMaxSize && FontEquals(a.font, b.font);
}

bool PopulatedResultKeyComparer::FontEquals(const Ostrel::Handle<Font>& x, const Ostrel::Handle<Font>& y)
{
    // An empty handle has id 0; every object's id differs from 0 and from
    // every later object's, also after its destruction.
    return x.InstanceId() == y.InstanceId();
}

// Hashes only part of what SettingEquals compares. Keys that differ just in colour or pivot
// collide and are told apart by Equals; a field hashed here but not compared there would break the
// lookup.
std::int32_t PopulatedResultKeyComparer::GetHashCode(const PopulatedResultKey& key) const
{
    const TextGenerationSettings& s = key.settings;
    const auto strHash = static_cast<std::int32_t>(std::hash<std::string>{}(key.str));
    // The factor keeps width and height apart, so 100 x 50 and 50 x 100 normally hash differently.
    const std::int32_t extentsHash = static_cast<std::int32_t>(U(FloatHash(s.generationExtents.x)) * 31u +
                                                               U(FloatHash(s.generationExtents.y)));
    std::uint32_t h = U(strHash);
    h = 31u * h + U(s.font.InstanceId());
    h = 31u * h + U(s.fontSize);
    // The factor 17 does the same for the two overflow modes: values 1 and 0 add 1, values 0 and 1
    // add 17.
    h = 31u * (31u * h + U(static_cast<std::int32_t>(s.horizontalOverflow)) +
               17u * U(static_cast<std::int32_t>(s.verticalOverflow)) + U(extentsHash)) +
        U(FloatHash(s.scaleFactor));
    return static_cast<std::int32_t>(h);
}

void PopulatedResult::OnValueReleased()
{
    // The pointer is emptied as it is handed over, so a second release cannot put the same
    // generator into the pool twice.
    if (generator)
        TextGeneratorEx::AddTextGeneratorToCache(std::exchange(generator, nullptr));
}

// Swaps the internal marker characters for ones the engine lays out. Each is replaced by a single
// character, so the length stays the same and positions in the layout still fit the internal
// string. The result lives in buffer until its next use.
const std::string& ToEngineText(std::string_view internal, std::string& buffer)
{
    buffer.assign(internal);
    for (char& c : buffer)
    {
        if (c == TextGeneratorEx::SoftLineBreakChar)
            c = '\n';
        else if (c == TextGeneratorEx::DummyChar)
            c = '\r';
    }
    return buffer;
}

TextGeneratorEx::StaticState::StaticState()
    : s_populatedResultMap(kPopulatedResultMaxCount, kPopulatedResultMinUnrefCount,
                           PopulatedResultKeyComparer::Instance),
      s_preferredSizeResultMap(kPreferredSizeMaxCount, PopulatedResultKeyComparer::Instance),
      s_wrapTextResultMap(kWrapTextResultMaxCount, PopulatedResultKeyComparer::Instance)
{
}

PopulatedResultKey TextGeneratorEx::StaticState::TakeKey(const std::string& str,
                                                         const TextGenerationSettings& settings)
{
    PopulatedResultKey key;
    if (!s_populatedResultKeyCache.empty())
    {
        // A recycled key brings its string's storage along, which saves an allocation. Text and
        // settings are both overwritten below, so nothing of its former use remains.
        key = std::move(s_populatedResultKeyCache.back());
        s_populatedResultKeyCache.pop_back();
    }
    key.str.assign(str);
    key.settings = settings;
    return key;
}

void TextGeneratorEx::StaticState::ReturnKey(PopulatedResultKey&& key)
{
    // Empties the key before it waits for reuse, so the pool keeps neither old text nor a font
    // handle. The caller must not read the key afterwards.
    key.str.clear();
    key.settings.font = nullptr;
    s_populatedResultKeyCache.push_back(std::move(key));
}

// These generators serve only for measuring and are kept apart from the spares that go into shared
// entries.
std::shared_ptr<TextGenerator> TextGeneratorEx::StaticState::TakeTempGenerator()
{
    if (s_tempTextGeneratorPool.empty())
        return std::make_shared<TextGenerator>();
    std::shared_ptr<TextGenerator> generator = std::move(s_tempTextGeneratorPool.back());
    s_tempTextGeneratorPool.pop_back();
    return generator;
}

void TextGeneratorEx::StaticState::ReturnTempGenerator(std::shared_ptr<TextGenerator>&& generator)
{
    s_tempTextGeneratorPool.push_back(std::move(generator));
}

TextGeneratorEx::StaticState& TextGeneratorEx::Statics()
{
    // Never destroyed: wrappers held by other static objects may release
    // their entries during exit.
    static StaticState* s_state = []
    {
        auto* state = new StaticState();
        // Both handlers are registered once, on first use. They call Statics() themselves, so
        // registering must not run them at once: the static would still be under construction.
        Font::AddTextureRebuiltHandler(&TextGeneratorEx::RebuildForFont);
        StopGameCleaner::Register(&TextGeneratorEx::ClearStaticState);
        return state;
    }();
    return *s_state;
}

TextGeneratorEx::TextGeneratorEx(bool legacyTextGenerator, bool usePopulatedResultCache)
    : m_usePopulatedResultCache(!legacyTextGenerator && usePopulatedResultCache),
      m_isLegacyTextGenerator(legacyTextGenerator)
{
    Statics();
    // Only a wrapper without the cache owns a generator from the start. A caching one has none
    // until PopulateInternal gives it one.
    if (!m_usePopulatedResultCache)
        m_generator = std::make_shared<TextGenerator>();
}

TextGeneratorEx::TextGeneratorEx(int /*initialCapacity*/, bool legacyTextGenerator,
                                 bool usePopulatedResultCache)
    : TextGeneratorEx(legacyTextGenerator, usePopulatedResultCache)
{
}

TextGeneratorEx::~TextGeneratorEx()
{
    Dispose();
}

bool TextGeneratorEx::PopulateWithErrors(const std::string& str, const TextGenerationSettings& settings,
                                         const Ostrel::Object* context)
{
    if (m_isLegacyTextGenerator)
    {
        m_LastInternalString = str;
        const bool result = m_generator->PopulateWithErrors(str, settings, context);
        m_HasGenerated = true;
        return result;
    }
    // Size 0 stands for the font's own size. Filling it in before comparing and building the key
    // lets 0 and an explicit 24 share one layout for a font of size 24.
    TextGenerationSettings effective = settings;
    if (effective.fontSize == 0)
    {
        if (const Font* font = effective.font.Get())
            effective.fontSize = font->FontSize();
    }
    // A repeated request returns the last result, a failure included, without touching the cache.
    // Invalidate clears m_HasGenerated to get past this.
    if (m_HasGenerated && str == m_LastString && effective == m_LastSettings)
        return m_LastValid;
    m_LastString = str;
    m_LastSettings = effective;
    m_LastValid = PopulateInternal(str, effective, context);
    return m_LastValid;
}

// Skips the comparison with the last request, but a valid shared entry can still answer it. Unlike
// PopulateWithErrors it leaves font size 0 as it is, so the key carries the 0.
bool TextGeneratorEx::PopulateAlways(const std::string& str, const TextGenerationSettings& settings,
                                     const Ostrel::Object* context)
{
    if (m_isLegacyTextGenerator)
        return PopulateWithErrors(str, settings, context);
    m_LastString = str;
    m_LastSettings = settings;
    m_LastValid = PopulateInternal(str, settings, context);
    return m_LastValid;
}

bool TextGeneratorEx::PopulateInternal(const std::string& str, const TextGenerationSettings& settings,
                                       const Ostrel::Object* context)
{
    StaticState& state = Statics();
    PopulatedResultKey key;
    PopulatedEntry entry;
    if (m_usePopulatedResultCache)
    {
        // The key is made from the settings as asked for, before wrapping works on its own copy; a
        // later lookup has only those to go by.
        key = state.TakeKey(str, settings);
        entry = TryGetPopulatedResult(key);
        if (entry && entry->Value().isGeneratorValid)
        {
            const PopulatedResult& value = entry->Value();
            m_generator = value.generator;
            m_HasGenerated = true;
            m_LastInternalString.assign(value.lastInternalString);
            m_fontSizeUsedForBestFit = value.fontSizeUsedForBestFit;
            state.ReturnKey(std::move(key));
            SetCachedPopulatedResult(entry);
            return true;
        }
        // An entry marked invalid still has its generator. Laying out again in that same one also
        // renews what other wrappers holding it show.
        if (entry && entry->Value().generator)
            m_generator = entry->Value().generator;
        else
            m_generator = CreateTextGenerator();
    }

    // A copy for wrapping to adjust, so the key and the remembered settings keep their values.
    TextGenerationSettings wrapped = settings;
    int fitFontSize = -1;
    m_LastInternalString = WrapAndBestFitText(str, wrapped, fitFontSize);
    const bool result = m_generator->PopulateWithErrors(
        ToEngineText(m_LastInternalString, state.s_engineText), wrapped, context);
    m_HasGenerated = true;
    // A size of 0 or more was chosen while wrapping; -1 means it was not, and the engine's own
    // choice is taken.
    m_fontSizeUsedForBestFit = fitFontSize >= 0 ? fitFontSize : m_generator->FontSizeUsedForBestFit();
    if (!m_usePopulatedResultCache)
        return result;

    // Only successes are stored, so a failed text is not shared with other wrappers.
    if (result)
    {
        // The map may have changed during the layout. Looking once more keeps the key from being
        // added a second time.
        if (!entry || !entry->IsValid())
            entry = TryGetPopulatedResult(key);
        PopulatedResult value{true, m_generator, m_LastInternalString, m_fontSizeUsedForBestFit};
        if (entry)
        {
            // Overwrites the whole value, which also lifts the invalid mark set by RebuildForFont.
            entry->Value() = std::move(value);
            SetCachedPopulatedResult(entry);
        }
        else
        {
            AddNewPopulatedResult(key, value);
        }
    }
    state.ReturnKey(std::move(key));
    return result;
}

TextGeneratorEx::PopulatedEntry TextGeneratorEx::TryGetPopulatedResult(const PopulatedResultKey& key) const
{
    // The entry held already is tried first, which saves hashing the text when it is asked for
    // again.
    if (m_cachedResult && m_cachedResult->IsValid() &&
        PopulatedResultKeyComparer::Instance.Equals(m_cachedResult->Key(), key))
        return m_cachedResult;
    return Statics().s_populatedResultMap.TryGetValue(key);
}

void TextGeneratorEx::SetCachedPopulatedResult(const PopulatedEntry& entry)
{
    if (entry == m_cachedResult)
        return;
    PopulatedResultMap& map = Statics().s_populatedResultMap;
    // The new entry is referenced before the old one is released, so it has a holder while the map
    // deals with the release.
    map.AddRef(entry);
    PopulatedEntry previous = std::exchange(m_cachedResult, entry);
    if (previous)
        map.ReleaseRef(previous);
}

void TextGeneratorEx::AddNewPopulatedResult(const PopulatedResultKey& key, const PopulatedResult& value)
{
    PopulatedResultMap& map = Statics().s_populatedResultMap;
    if (PopulatedEntry previous = std::exchange(m_cachedResult, nullptr))
        map.ReleaseRef(previous);
    // There is no AddRef here, unlike in SetCachedPopulatedResult: the later ReleaseRef relies on
    // AddNew returning an entry that is already referenced.
    m_cachedResult = map.AddNew(key, value);
}

std::shared_ptr<TextGenerator> TextGeneratorEx::CreateTextGenerator()
{
    auto& pool = Statics().s_generatorCaches;
    if (pool.empty())
        return std::make_shared<TextGenerator>();
    std::shared_ptr<TextGenerator> generator = std::move(pool.back());
    pool.pop_back();
    return generator;
}

void TextGeneratorEx::AddTextGeneratorToCache(std::shared_ptr<TextGenerator> generator)
{
    if (!generator)
        return;
    // A spare must not show the text of its former owner.
    generator->Invalidate();
    Statics().s_generatorCaches.push_back(std::move(generator));
}

float TextGeneratorEx::GetPreferredHeight(const std::string& str, const TextGenerationSettings& settings)
{
    return GetPreferredSize(str, settings, true);
}

float TextGeneratorEx::GetPreferredWidth(const std::string& str, const TextGenerationSettings& settings)
{
    return GetPreferredSize(str, settings, false);
}

float TextGeneratorEx::GetPreferredSize(const std::string& str, const TextGenerationSettings& settings,
                                        bool height)
{
    const auto measure =
        [height](TextGenerator& generator, const std::string& text, const TextGenerationSettings& with)
    { return height ? generator.GetPreferredHeight(text, with) : generator.GetPreferredWidth(text, with); };
    if (m_isLegacyTextGenerator)
        return measure(*m_generator, str, settings);
    StaticState& state = Statics();
    PopulatedResultKey key;
    if (m_usePopulatedResultCache)
    {
        key = state.TakeKey(str, settings);
        PreferredSizeResult found;
        // One entry holds both measures, and a negative one has not been taken yet: {120, -1}
        // answers a width request but sends a height request on to measuring.
        if (state.s_preferredSizeResultMap.TryGetValue(key, found) &&
            (height ? found.height : found.width) >= 0.0f)
        {
            state.ReturnKey(std::move(key));
            return height ? found.height : found.width;
        }
    }
    // The measured direction is allowed to overflow, so the given extents do not cut it short. The
    // key keeps the unchanged settings, which is why width and height meet in one entry.
    TextGenerationSettings wrapped = settings;
    if (height)
        wrapped.verticalOverflow = Ostrel::VerticalWrapMode::Overflow;
    else
        wrapped.horizontalOverflow = Ostrel::HorizontalWrapMode::Overflow;
    int fit = -1;
    const std::string text = WrapAndBestFitText(str, wrapped, fit);
    if (!m_usePopulatedResultCache)
        return measure(*m_generator, ToEngineText(text, state.s_engineText), wrapped);

    // Measures on a borrowed generator, so the one shown, perhaps shared with other wrappers,
    // keeps its layout.
    std::shared_ptr<TextGenerator> generator = state.TakeTempGenerator();
    const float size = measure(*generator, ToEngineText(text, state.s_engineText), wrapped);
    state.ReturnTempGenerator(std::move(generator));
    PreferredSizeResult found;
    // Fills in only the half just measured: a height of 36 turns {120, -1} into {120, 36}, and a
    // text not seen before gets {-1, 36}.
    if (!state.s_preferredSizeResultMap.TryGetValue(key, found))
        state.s_preferredSizeResultMap.Add(
            key, height ? PreferredSizeResult{-1.0f, size} : PreferredSizeResult{size, -1.0f}, false, false);
    else if ((height ? found.height : found.width) != size)
        state.s_preferredSizeResultMap.UpdateValue(key, height ? PreferredSizeResult{found.width, size}
                                                               : PreferredSizeResult{size, found.height});
    state.ReturnKey(std::move(key));
    return size;
}

// A caching wrapper just lets go of the generator, since others may still show it; one of its own
// is invalidated. The held entry stays, so the next populate can find it without a search.
void TextGeneratorEx::Invalidate()
{
    if (m_usePopulatedResultCache)
        m_generator.reset();
    else if (m_generator)
        m_generator->Invalidate();
    m_HasGenerated = false;
}

void TextGeneratorEx::Dispose()
{
    // Let go before the entry is released, as that release may pass the generator on to the
    // spares.
    if (m_usePopulatedResultCache)
        m_generator.reset();
    m_HasGenerated = false;
    // The exchange leaves no entry behind, so a second call, such as the destructor's after an
    // explicit one, releases nothing twice.
    if (PopulatedEntry previous = std::exchange(m_cachedResult, nullptr))
        Statics().s_populatedResultMap.ReleaseRef(previous);
}

int TextGeneratorEx::characterCount() const
{
    return Shown() != nullptr ? Shown()->CharacterCount() : 0;
}

int TextGeneratorEx::characterCountVisible() const
{
    return Shown() != nullptr ? Shown()->CharacterCountVisible() : 0;
}

int TextGeneratorEx::lineCount() const
{
    return Shown() != nullptr ? Shown()->LineCount() : 0;
}

int TextGeneratorEx::vertexCount() const
{
    return Shown() != nullptr ? Shown()->VertexCount() : 0;
}

// Without a layout this returns a static empty list, since a reference to a temporary would
// dangle. Otherwise the reference points into the shown generator and follows its next layout.
const std::vector<Ostrel::UICharInfo>& TextGeneratorEx::characters() const
{
    return Shown() != nullptr ? Shown()->Characters() : s_emptyCharacters;
}

const std::vector<Ostrel::UILineInfo>& TextGeneratorEx::lines() const
{
    return Shown() != nullptr ? Shown()->Lines() : s_emptyLines;
}

const std::vector<Ostrel::UIVertex>& TextGeneratorEx::verts() const
{
    return Shown() != nullptr ? Shown()->Verts() : s_emptyVerts;
}

Ostrel::Rect TextGeneratorEx::rectExtents() const
{
    return Shown() != nullptr ? Shown()->RectExtents() : Ostrel::Rect();
}

int TextGeneratorEx::fontSizeUsedForBestFit() const
{
    if (Shown() == nullptr)
        return 0;
    // Caching and wrapping generators report the size noted by PopulateInternal, because wrapping
    // may have chosen it without the engine. A legacy wrapper notes none and asks the generator.
    return m_isLegacyTextGenerator ? m_generator->FontSizeUsedForBestFit() : m_fontSizeUsedForBestFit;
}

int TextGeneratorEx::GetDummyCharPos(std::string_view str, int iDummyChar)
{
    if (iDummyChar < 0)
        return -1;
    const std::u16string& units = Units(str);
    int seen = 0;
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        // seen goes up only at a dummy character. For the units a, dummy, b, dummy, index 0 gives
        // 1, index 1 gives 3 and index 2 gives -1. Positions count UTF-16 units, so a character
        // outside the basic plane takes two.
        if (units[i] == u'\x0C' && seen++ == iDummyChar)
            return static_cast<int>(i);
    }
    return -1;
}

int TextGeneratorEx::GetDummyCharPosWithOffset(std::string_view str, int iDummyChar, int offset)
{
    long long p = GetDummyCharPos(str, iDummyChar);
    if (p < 0)
        return -1;
    const std::u16string& units = Units(str);
    const auto length = static_cast<long long>(units.size());
    // Beyond the text's ends each step only counts: the rest is added at once.
    long long steps = offset > 0 ? offset : -static_cast<long long>(offset);
    const long long direction = offset > 0 ? 1 : -1;
    for (; steps > 0 && p >= 0 && p < length; --steps)
    {
        p += direction;
        // Soft line breaks do not count as steps. In a, dummy, break, b, offset 1 from the dummy
        // at 1 lands on 2, a break, and moves on to 3.
        while (p >= 0 && p < length && units[static_cast<std::size_t>(p)] == u'\x0B')
            p += direction;
    }
    // Positions past the ends are allowed: in those four units offset 5 reaches 4 after two steps,
    // and the three left over make 7. Going backwards the result can likewise drop below 0.
    p += direction * steps;
    return TruncateSaturating<int>(static_cast<double>(p));
}

// Turns a position in the text without soft breaks into one in the internal string. For a, b,
// break, c, position 2 becomes 3, just behind the break. Positions beyond the text give its
// length, and those of 0 or less come back unchanged.
int TextGeneratorEx::PlainCharPosToInternal(int charPos) const
{
    if (charPos <= 0)
        return charPos;
    const std::u16string& units = Units(m_LastInternalString);
    std::size_t p = 0;
    for (int i = 0; i < charPos && p < units.size(); ++i)
    {
        ++p;
        if (p < units.size() && units[p] == u'\x0B')
            ++p;
    }
    return static_cast<int>(p);
}

int TextGeneratorEx::PlainCharPosFromInternal(int internalCharPos) const
{
    if (internalCharPos <= 0)
        return internalCharPos;
    const std::u16string& units = Units(m_LastInternalString);
    // Counts the units before the position that are not soft breaks, at most to the end of the
    // text. In a, b, break, c both 2 and 3 give 2, so positions around a break fall together.
    const std::size_t end = std::min(units.size(), static_cast<std::size_t>(internalCharPos));
    int count = 0;
    for (std::size_t i = 0; i < end; ++i)
    {
        if (units[i] != u'\x0B')
            ++count;
    }
    return count;
}

void TextGeneratorEx::AddNotifyFontTextureChangeFont(const Font* font)
{
    if (font != nullptr)
        Statics().s_notifyFontTextureChangeFonts.insert(font->GetInstanceId());
}

// A font is in the set from AddNotifyFontTextureChangeFont until its next rebuild. No font, one
// that was not added and one rebuilt since all count as changed, as does every font after
// ClearStaticState.
bool TextGeneratorEx::IsFontTextureChanged(const Font* font)
{
    return font == nullptr || !Statics().s_notifyFontTextureChangeFonts.contains(font->GetInstanceId());
}

void TextGeneratorEx::RebuildForFont(Font* font)
{
    if (font == nullptr)
        return;
    StaticState& state = Statics();
    const int id = font->GetInstanceId();
    state.s_notifyFontTextureChangeFonts.erase(id);
    // The entries stay in the map with their generators and are only marked. PopulateInternal then
    // takes the mark as a miss, but reuses the generator.
    for (auto& pair : state.s_populatedResultMap)
    {
        if (pair.Key().settings.font.InstanceId() != id)
            continue;
        PopulatedResult& value = pair.Value();
        if (value.generator)
            value.generator->Invalidate();
        value.isGeneratorValid = false;
    }
}

// Drops what can be built again: pools, wrapped texts, measured sizes and watched fonts.
// s_populatedResultMap is left alone, because living wrappers hold referenced entries in it that
// they release later.
void TextGeneratorEx::ClearStaticState()
{
    StaticState& state = Statics();
    state.s_richTextList_cache.clear();
    state.s_WrapPlainText_sb_Cache.clear();
    state.s_generatorCaches.clear();
    state.s_populatedResultKeyCache.clear();
    state.s_notifyFontTextureChangeFonts.clear();
    state.s_tempTextGeneratorPool.clear();
    state.s_preferredSizeResultMap.Clear();
    state.s_wrapTextResultMap.Clear();
}

int TextGeneratorEx::PopulatedResultCount()
{
    return Statics().s_populatedResultMap.Count();
}

int TextGeneratorEx::PreferredSizeResultCount()
{
    return Statics().s_preferredSizeResultMap.Count();
}

int TextGeneratorEx::WrapTextResultCount()
{
    return Statics().s_wrapTextResultMap.Count();
}

int TextGeneratorEx::SpareGeneratorCount()
{
    return static_cast<int>(Statics().s_generatorCaches.size());
}

int TextGeneratorEx::TempGeneratorCount()
{
    return static_cast<int>(Statics().s_tempTextGeneratorPool.size());
}

// Looks an entry up without taking a reference. The settings are used as given, so a text
// populated by PopulateWithErrors with font size 0 has to be looked for with the font's own size.
TextGeneratorEx::PopulatedEntry TextGeneratorEx::FindPopulatedResult(const std::string& str,
                                                                     const TextGenerationSettings& settings)
{
    StaticState& state = Statics();
    PopulatedResultKey key = state.TakeKey(str, settings);
    PopulatedEntry entry = state.s_populatedResultMap.TryGetValue(key);
    state.ReturnKey(std::move(key));
    return entry;
}
