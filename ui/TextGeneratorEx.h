// TextGeneratorEx: the client's wrapper of the engine text generator. It
// breaks lines itself before the engine lays a text out (CJK text between any
// two characters except next to the punctuation of its two tables, Latin text
// at spaces, inline quads by their width), searches the best-fit size, and in
// its cached mode shares one populated engine generator, one preferred-size
// measurement and one wrap result between equal texts under equal settings.
//
// Its internal string marks soft line breaks with U+000B and link or image
// positions with U+000C; the engine gets the same string with U+000A and
// U+000D in their places, so positions agree. Texts are UTF-8; positions
// that the dummy lookup and the position mapping give count UTF-16 code
// units, as the engine's character records do.
//
// Modes, fixed at construction: legacy (the engine gets the text unchanged),
// cached (the shared caches; generators belong to cache entries) and direct
// (own generator, own wrapping). A wrapper holds one reference on the cache
// entry it shows and gives it up on Dispose or destruction. Main thread only:
// the caches and pools are unlocked.
#pragma once

#include "platform/engine/Rect.h"
#include "platform/engine/TextGenerationSettings.h"
#include "platform/engine/TextGenerator.h"
#include "ui/RichTextRecords.h"
#include "ui/TextGeneratorExRecords.h"
#include "util/ReferencedLRUCacheMap.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One piece of text for the line breaker: characters, markup copied through,
// or an inline quad.
struct RichTextItem
{
    RichTextCharType charType = RichTextCharType::Text;
    RichText::Substring text;
    bool visible = false;
    Ostrel::FontStyle style = Ostrel::FontStyle::Normal;
    // From size tags; -1 when none applies.
    int size = 0;
    // Quads: the height in font units and the width as a multiple of it.
    int quadSize = 0;
    float quadWidth = 0.0f;

    static RichTextItem MakeTextItem(RichText::Substring text, bool visible, Ostrel::FontStyle style,
                                     int size);
    static RichTextItem MakeQuadItem(RichText::Substring text, int quadSize, float quadWidth);
};

class TextGeneratorEx
{
public:
    static constexpr char SoftLineBreakChar = '\x0B';
    static constexpr char DummyChar = '\x0C';

    using PopulatedResultMap =
        ReferencedLRUCacheMap<PopulatedResultKey, PopulatedResult, PopulatedResultKeyComparer>;
    using PopulatedEntry = PopulatedResultMap::Entry;

    TextGeneratorEx(bool legacyTextGenerator, bool usePopulatedResultCache);
    // The capacity is not used.
    TextGeneratorEx(int initialCapacity, bool legacyTextGenerator, bool usePopulatedResultCache);
    TextGeneratorEx(const TextGeneratorEx&) = delete;
    TextGeneratorEx& operator=(const TextGeneratorEx&) = delete;
    ~TextGeneratorEx();

    bool Populate(const std::string& str, const Ostrel::TextGenerationSettings& settings)
    {
        return PopulateWithErrors(str, settings, nullptr);
    }
    // context: the object named in the engine's error reports.
    bool PopulateWithErrors(const std::string& str, const Ostrel::TextGenerationSettings& settings,
                            const Ostrel::Object* context);
    // Lays out even when text and settings equal the last ones.
    bool PopulateAlways(const std::string& str, const Ostrel::TextGenerationSettings& settings,
                        const Ostrel::Object* context);
    float GetPreferredWidth(const std::string& str, const Ostrel::TextGenerationSettings& settings);
    float GetPreferredHeight(const std::string& str, const Ostrel::TextGenerationSettings& settings);
    void Invalidate();
    void Dispose();

    int characterCount() const;
    int characterCountVisible() const;
    int lineCount() const;
    int vertexCount() const;
    const std::vector<Ostrel::UICharInfo>& characters() const;
    const std::vector<Ostrel::UILineInfo>& lines() const;
    const std::vector<Ostrel::UIVertex>& verts() const;
    void GetCharacters(std::vector<Ostrel::UICharInfo>& list) const { list = characters(); }
    void GetLines(std::vector<Ostrel::UILineInfo>& list) const { list = lines(); }
    void GetVertices(std::vector<Ostrel::UIVertex>& list) const { list = verts(); }
    std::vector<Ostrel::UICharInfo> GetCharactersArray() const { return characters(); }
    std::vector<Ostrel::UILineInfo> GetLinesArray() const { return lines(); }
    std::vector<Ostrel::UIVertex> GetVerticesArray() const { return verts(); }
    Ostrel::Rect rectExtents() const;
    int fontSizeUsedForBestFit() const;
    const std::string& LastInternalString() const { return m_LastInternalString; }

    int GetDummyCharPos(int iDummyChar) const { return GetDummyCharPos(m_LastInternalString, iDummyChar); }
    int GetDummyCharPosWithOffset(int iDummyChar, int offset) const
    {
        return GetDummyCharPosWithOffset(m_LastInternalString, iDummyChar, offset);
    }
    // Positions in UTF-16 code units.
    static int GetDummyCharPos(std::string_view str, int iDummyChar);
    static int GetDummyCharPosWithOffset(std::string_view str, int iDummyChar, int offset);
    int PlainCharPosToInternal(int charPos) const;
    int PlainCharPosFromInternal(int internalCharPos) const;

    static void AddNotifyFontTextureChangeFont(const Ostrel::Font* font);
    // True when the font is not watched (any more): its texture was rebuilt
    // since it was added, or it never was.
    static bool IsFontTextureChanged(const Ostrel::Font* font);
    static void AddTextGeneratorToCache(std::shared_ptr<Ostrel::TextGenerator> generator);
    static void ClearStaticState();

    // The wrapping methods. Settings are updated in place.
    std::string WrapAndBestFitText(const std::string& str, Ostrel::TextGenerationSettings& settings,
                                   int& fitFontSize);
    std::string WrapText(const std::string& str, bool bestFit, int fitFontSize,
                         Ostrel::TextGenerationSettings& settings);
    std::string WrapAndBestFitTextInternal(const std::string& str, Ostrel::TextGenerationSettings& settings,
                                           int& fitFontSize);
    static bool GuessNextFitFontSize(int lastFontSize, float lastHeight, bool lastFit, int heightLimit,
                                     int& lowLimit, int& highLimit, int& nextFontSize);
    float TestHeight(const std::string& str, int fontSize, Ostrel::TextGenerationSettings settings);
    static std::string WrapAndEscapeRichText(const std::string& richText, int fitFontSize,
                                             const Ostrel::TextGenerationSettings& settings);
    static std::string WrapPlainText(const std::string& str, int fitFontSize,
                                     const Ostrel::TextGenerationSettings& settings);
    static std::string EscapeRichText(const std::string& richText,
                                      const Ostrel::TextGenerationSettings& settings);
    // Items view richText (and fixed texts of their own): it must outlive them.
    static void EscapeAndExtractRichText(const std::string& richText, bool doWrap,
                                         const Ostrel::TextGenerationSettings& settings,
                                         std::vector<RichTextItem>& outlist);
    static void WrapTextItems(const std::vector<RichTextItem>& items, int fitFontSize,
                              const Ostrel::TextGenerationSettings& settings, std::string& strBuilder);
    static int CalculateResizedFontSize(int tagSize, int fitFontSize, int fontSize, int fitMaxFontSize);

    static bool IsCJKChar(char32_t ch);
    static bool IsCJKLeadingPunctuation(char32_t ch);
    static bool IsCJKTrailingPunctuation(char32_t ch);

    // Counts of the shared caches, for tests and diagnostics.
    static int PopulatedResultCount();
    static int PreferredSizeResultCount();
    static int WrapTextResultCount();
    static int SpareGeneratorCount();
    static int TempGeneratorCount();
    // The populated-result entry of a text and settings, or null.
    static PopulatedEntry FindPopulatedResult(const std::string& str,
                                              const Ostrel::TextGenerationSettings& settings);
    // The generator showing the last layout (null before one), for tests.
    const Ostrel::TextGenerator* Generator() const { return m_generator.get(); }

private:
    // The preferred height (or width) of a text: wrapped and best fitted as
    // drawn, overflowing in the measured direction; cached per text and settings
    // in the cached mode.
    float GetPreferredSize(const std::string& str, const Ostrel::TextGenerationSettings& settings,
                           bool height);
    struct StaticState;
    static StaticState& Statics();
    static void RebuildForFont(Ostrel::Font* font);

    bool PopulateInternal(const std::string& str, const Ostrel::TextGenerationSettings& settings,
                          const Ostrel::Object* context);
    PopulatedEntry TryGetPopulatedResult(const PopulatedResultKey& key) const;
    void SetCachedPopulatedResult(const PopulatedEntry& entry);
    void AddNewPopulatedResult(const PopulatedResultKey& key, const PopulatedResult& value);
    static std::shared_ptr<Ostrel::TextGenerator> CreateTextGenerator();
    const Ostrel::TextGenerator* Shown() const { return m_HasGenerated ? m_generator.get() : nullptr; }

    std::shared_ptr<Ostrel::TextGenerator> m_generator;
    PopulatedEntry m_cachedResult;
    bool m_usePopulatedResultCache = true;
    bool m_HasGenerated = false;
    Ostrel::TextGenerationSettings m_LastSettings;
    std::string m_LastString;
    std::string m_LastInternalString;
    bool m_LastValid = false;
    int m_fontSizeUsedForBestFit = 0;
    bool m_isLegacyTextGenerator = false;
};
