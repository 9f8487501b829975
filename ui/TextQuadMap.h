// TextQuadMap: which quad of a laid-out text each character draws, by the
// layout's vertex model: a tag or a run of spaces, tabs and carriage
// returns draws nothing, except that each new line in a run draws one quad
// (of zero width) and a quad tag draws one; every other UTF-16 unit draws
// one. The tags and runs are the matches of one filter, found by RE2 in
// time linear in the text (never recursively), its offsets in UTF-16 units.
#pragma once

#include <string>
#include <vector>

class TextQuadMap
{
public:
    // A match of the filter, in UTF-16 units.
    struct FilterMatch
    {
        int start = 0;
        int length = 0;
        // New lines in it (each draws a quad).
        int newLines = 0;
        // A quad tag (draws a quad).
        bool quad = false;
    };

    explicit TextQuadMap(std::string text);

    // The matches of the filter "(<(.+?)>|[ \n\r\t]+)" (dot matching new
    // lines too) in text, in order.
    static std::vector<FilterMatch> FilterMatches(const std::string& text);

    const std::string& Text() const { return m_text; }
    const std::vector<FilterMatch>& Matches() const { return m_matches; }
    // charPos less the units of the matches that start before it, plus
    // their new lines: the quad of the character at charPos when no quad
    // tag comes before it.
    int CharPosToQuad(int charPos) const;
    // The quad the unit at charPos draws, or -1 when it draws none (a unit
    // inside a tag or a run of white space).
    int QuadOfUnit(int charPos) const;

private:
    std::string m_text;
    std::vector<FilterMatch> m_matches;
    // Before match k: lengths, new lines and quad tags of matches 0..k-1.
    std::vector<long long> m_lengthBefore;
    std::vector<int> m_newLinesBefore;
    std::vector<int> m_quadsBefore;
};
