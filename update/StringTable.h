// StringTable: the update's text table, from English origin texts to their
// translations. Its source is an XML text whose root's children carry the
// attributes origin and translation (tags are not looked at; a child
// without both is skipped; a later origin replaces an earlier). A text
// without translation reads as itself. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace PatcherSpace
{

class StringTable
{
public:
    // Starts a new table; false for a text that is not well-formed XML or
    // has no root (the table keeps what was read before the fault: nothing).
    bool LoadText(const std::string& content);
    // The translation, or origin itself.
    std::string operator[](const std::string& origin) const;
    // Entries read; 0 before LoadText.
    int Count() const { return m_stringMap ? static_cast<int>(m_stringMap->size()) : 0; }

private:
    std::optional<std::map<std::string, std::string>> m_stringMap;
};

} // namespace PatcherSpace
