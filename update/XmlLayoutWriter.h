// XmlLayoutWriter: the layout of the small XML files the client writes
// itself: every element starts on a line of its own, the attributes of an
// element follow in their order separated by line breaks, and "/>" closes an
// empty element. Their readers ignore the layout.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace XmlLayoutWriter
{

// The text escaped for an attribute value in double quotes (markup
// characters, the quote, and tab, line feed and carriage return as character
// references, so a reader gets them back unchanged).
std::string EscapeAttribute(std::string_view text);

// The node with everything below it: a document gives its declaration,
// comments, processing instructions and root element, one a line, each
// followed by a line break.
std::string Write(const pugi::xml_node& node);

} // namespace XmlLayoutWriter
