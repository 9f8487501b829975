// The shared state of the text generator wrapper: its pools of reusable
// buffers, keys and spare engine generators, and its three caches. Made on
// first use, once, and never destroyed, so wrappers that outlive the others
// still find it. Main thread only.
#pragma once

#include "ui/TextGeneratorEx.h"
#include "util/LRUCacheMap.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct TextGeneratorEx::StaticState
{
    StaticState();

    // Takes a key from the pool (or makes one) and fills it.
    PopulatedResultKey TakeKey(const std::string& str, const Ostrel::TextGenerationSettings& settings);
    // Back to the pool with its text cleared.
    void ReturnKey(PopulatedResultKey&& key);
    // A generator of the measuring pool (or a new one), and back.
    std::shared_ptr<Ostrel::TextGenerator> TakeTempGenerator();
    void ReturnTempGenerator(std::shared_ptr<Ostrel::TextGenerator>&& generator);

    std::vector<RichTextItem> GetCachedRichTextItemList();
    void ReturnCachedRichTextItemList(std::vector<RichTextItem>&& list);
    std::string GetCachedStringBuilder();
    // Gives the builder back and returns a copy of its text.
    std::string ReturnCachedStringBuilder(std::string&& sb);

    std::vector<std::vector<RichTextItem>> s_richTextList_cache;
    std::vector<std::string> s_WrapPlainText_sb_Cache;
    std::vector<std::vector<RichTextSpanInfo>> s_richTextSpansListPool;
    std::vector<std::shared_ptr<Ostrel::TextGenerator>> s_generatorCaches;
    PopulatedResultMap s_populatedResultMap;
    std::vector<PopulatedResultKey> s_populatedResultKeyCache;
    LRUCacheMap<PopulatedResultKey, PreferredSizeResult, PopulatedResultKeyComparer> s_preferredSizeResultMap;
    std::vector<std::shared_ptr<Ostrel::TextGenerator>> s_tempTextGeneratorPool;
    LRUCacheMap<PopulatedResultKey, WrapTextResult, PopulatedResultKeyComparer> s_wrapTextResultMap;
    // Instance ids of the watched fonts.
    std::unordered_set<int> s_notifyFontTextureChangeFonts;
    // The engine text with the wrapper's marks replaced, reused.
    std::string s_engineText;
    // Glyph requests of one item, reused.
    std::vector<Ostrel::Font::GlyphRequest> s_glyphRequests;
};

// The internal string as the engine gets it, in a reused buffer.
const std::string& ToEngineText(std::string_view internal, std::string& buffer);
