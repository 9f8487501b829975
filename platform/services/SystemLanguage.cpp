// The names of the system languages.
#include "platform/services/SystemLanguage.h"

#include <array>
#include <charconv>

namespace
{

// Translates between SystemLanguage values and their names through one table. SystemLanguageName
// uses the enum's number as the index, and ParseSystemLanguage turns a found position back into an
// enum value, so the order here must match the enum's numbering. Parsing trims the text, tries it
// as a name, and only then as a decimal index.
constexpr std::array<std::string_view, 43> kNames = {"Afrikaans",
                                                     "Arabic",
                                                     "Basque",
                                                     "Belarusian",
                                                     "Bulgarian",
                                                     "Catalan",
                                                     "Chinese",
                                                     "Czech",
                                                     "Danish",
                                                     "Dutch",
                                                     "English",
                                                     "Estonian",
                                                     "Faroese",
                                                     "Finnish",
                                                     "French",
                                                     "German",
                                                     "Greek",
                                                     "Hebrew",
                                                     "Hungarian",
                                                     "Icelandic",
                                                     "Indonesian",
                                                     "Italian",
                                                     "Japanese",
                                                     "Korean",
                                                     "Latvian",
                                                     "Lithuanian",
                                                     "Norwegian",
                                                     "Polish",
                                                     "Portuguese",
                                                     "Romanian",
                                                     "Russian",
                                                     "SerboCroatian",
                                                     "Slovak",
                                                     "Slovenian",
                                                     "Spanish",
                                                     "Swedish",
                                                     "Thai",
                                                     "Turkish",
                                                     "Ukrainian",
                                                     "Vietnamese",
                                                     "ChineseSimplified",
                                                     "ChineseTraditional",
                                                     "Unknown"};

// Folds ASCII letters only and ignores the locale; other bytes pass through unchanged, which is
// enough for the plain ASCII names in the table.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The size check also keeps b[i] in range in the loop below, which is bounded by a alone.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Returns a view into the caller's characters, so it is valid only as long as they are. Text made
// of spaces and tabs alone comes back empty.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string_view SystemLanguageName(SystemLanguage language)
{
    const auto index = static_cast<std::size_t>(language);
    // A negative value becomes a very large index in the unsigned cast, so this single comparison
    // sends values off either end to "Unknown".
    return index < kNames.size() ? kNames[index] : kNames[static_cast<std::size_t>(SystemLanguage::Unknown)];
}

std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text)
{
    text = Trimmed(text);
    // The name "Unknown" is matched like any other and gives SystemLanguage::Unknown, which a
    // caller can tell apart from the nullopt for text that is not recognised.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (EqualsIgnoringCase(text, kNames[i]))
            return static_cast<SystemLanguage>(i);
    std::int32_t number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Requiring end to reach the end of the text rejects trailing characters. " 10 " is trimmed
    // and gives index 10, English; "10x" stops early, "-1" is below the range and "43" is one past
    // the last index, 42, so these three give nullopt.
    if (error == std::errc() && end == text.data() + text.size() && !text.empty() && number >= 0 &&
        number < static_cast<std::int32_t>(kNames.size()))
        return static_cast<SystemLanguage>(number);
    return std::nullopt;
}
