// The update's text table.
#include "update/StringTable.h"

#include <pugixml.hpp>

namespace PatcherSpace
{

// Parses the XML with pugixml into a map and answers lookups from it, handing back the looked-up
// text when there is no entry, so callers can use the result whether or not a load succeeded.
bool StringTable::LoadText(const std::string& content)
{
    // Done before parsing, so a failed load leaves an empty table, not the earlier entries.
    m_stringMap.emplace();
    pugi::xml_document document;
    if (!document.load_buffer(content.data(), content.size()))
        return false;
    // Well-formed XML has exactly one root element.
    const pugi::xml_node root = document.document_element();
    if (!root)
        return false;
    // pugixml accepts several top-level elements, so a second one has to be refused here.
    for (pugi::xml_node other = root.next_sibling(); other; other = other.next_sibling())
    {
        if (other.type() == pugi::node_element)
            return false;
    }
    for (const pugi::xml_node& child : root.children())
    {
        const pugi::xml_attribute origin = child.attribute("origin");
        const pugi::xml_attribute translation = child.attribute("translation");
        if (origin && translation)
            (*m_stringMap)[origin.value()] = translation.value();
    }
    return true;
}

std::string StringTable::operator[](const std::string& origin) const
{
    if (m_stringMap)
    {
        if (const auto found = m_stringMap->find(origin); found != m_stringMap->end())
            return found->second;
    }
    return origin;
}

} // namespace PatcherSpace
