// The vertex filter over RE2 and the character-to-quad map.
#include "ui/TextQuadMap.h"

#include "platform/base/Utf16Codec.h"

#include <re2/re2.h>

#include <algorithm>
#include <climits>

namespace
{

// One byte per UTF-16 unit: ASCII as itself, anything else as 0x80, so that
// the filter's offsets are UTF-16 positions.
std::string UnitBytes(const std::string& text)
{
    const std::u16string units = Utf16Codec::FromUtf8(text);
    std::string bytes(units.size(), '\x80');
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] < 0x80)
            bytes[i] = static_cast<char>(units[i]);
    }
    return bytes;
}

RE2::Options Latin1Options()
{
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_dot_nl(true);
    options.set_log_errors(false);
    return options;
}

const RE2& VertexFilter()
{
    static const RE2 s_VertexFilter("(<(.+?)>|[ \n\r\t]+)", Latin1Options());
    return s_VertexFilter;
}

// The runs of white space alone.
const RE2& WhiteSpaceFilter()
{
    static const RE2 s_whiteSpace("[ \n\r\t]+", Latin1Options());
    return s_whiteSpace;
}

void CollectMatches(const std::string& bytes, std::size_t from, std::size_t to, const RE2& pattern,
                    std::vector<TextQuadMap::FilterMatch>& matches)
{
    const re2::StringPiece input(bytes);
    re2::StringPiece found;
    std::size_t pos = from;
    while (pos < to && pattern.Match(input, pos, to, RE2::UNANCHORED, &found, 1))
    {
        const auto start = static_cast<std::size_t>(found.data() - bytes.data());
        TextQuadMap::FilterMatch match;
        match.start = static_cast<int>(start);
        match.length = static_cast<int>(found.size());
        match.newLines = static_cast<int>(std::count(found.begin(), found.end(), '\n'));
        match.quad = found.size() >= 5 && found.substr(0, 5) == "<quad";
        matches.push_back(match);
        pos = start + std::max<std::size_t>(found.size(), 1);
    }
}

} // namespace

std::vector<TextQuadMap::FilterMatch> TextQuadMap::FilterMatches(const std::string& text)
{
    const std::string bytes = UnitBytes(text);
    std::vector<FilterMatch> matches;
    // Up to the last ">" a search for a tag ends at the next ">" or the one
    // after it; beyond it no tag closes, and the white-space pattern alone
    // finds the same runs (a run never crosses a ">"), without each search
    // running on to the end of the text.
    const std::size_t lastGt = bytes.rfind('>');
    const std::size_t split = lastGt == std::string::npos ? 0 : lastGt + 1;
    CollectMatches(bytes, 0, split, VertexFilter(), matches);
    CollectMatches(bytes, split, bytes.size(), WhiteSpaceFilter(), matches);
    return matches;
}

TextQuadMap::TextQuadMap(std::string text) : m_text(std::move(text)), m_matches(FilterMatches(m_text))
{
    m_lengthBefore.reserve(m_matches.size() + 1);
    m_newLinesBefore.reserve(m_matches.size() + 1);
    m_quadsBefore.reserve(m_matches.size() + 1);
    long long length = 0;
    int newLines = 0;
    int quads = 0;
    for (const FilterMatch& match : m_matches)
    {
        m_lengthBefore.push_back(length);
        m_newLinesBefore.push_back(newLines);
        m_quadsBefore.push_back(quads);
        length += match.length;
        newLines += match.newLines;
        quads += match.quad ? 1 : 0;
    }
    m_lengthBefore.push_back(length);
    m_newLinesBefore.push_back(newLines);
    m_quadsBefore.push_back(quads);
}

int TextQuadMap::CharPosToQuad(int charPos) const
{
    const auto first = std::lower_bound(m_matches.begin(), m_matches.end(), charPos,
                                        [](const FilterMatch& m, int pos) { return m.start < pos; });
    const auto k = static_cast<std::size_t>(first - m_matches.begin());
    const long long result = static_cast<long long>(charPos) - m_lengthBefore[k] + m_newLinesBefore[k];
    return static_cast<int>(std::clamp<long long>(result, INT_MIN, INT_MAX));
}

int TextQuadMap::QuadOfUnit(int charPos) const
{
    const auto after = std::upper_bound(m_matches.begin(), m_matches.end(), charPos,
                                        [](int pos, const FilterMatch& m) { return pos < m.start; });
    if (after != m_matches.begin())
    {
        const FilterMatch& covering = *(after - 1);
        if (charPos < covering.start + covering.length)
            return -1;
    }
    const auto k = static_cast<std::size_t>(after - m_matches.begin());
    return CharPosToQuad(charPos) + m_quadsBefore[k];
}
