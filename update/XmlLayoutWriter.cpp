// Writing XML nodes in the client's own layout.
#include "update/XmlLayoutWriter.h"

namespace XmlLayoutWriter
{

namespace
{

// Markup characters and the carriage return always; in an attribute also
// the quote, tab and line feed, which a reader would otherwise normalise.
std::string Escape(std::string_view text, bool attribute)
{
    std::string escaped;
    // Works byte by byte. The bytes of a multi-byte UTF-8 character match none of the cases and
    // pass through unchanged.
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '\r':
            escaped += "&#13;";
            break;
        case '"':
            escaped += attribute ? "&quot;" : "\"";
            break;
        case '\t':
            escaped += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            escaped += attribute ? "&#10;" : "\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void WriteAttributes(const pugi::xml_node& node, std::string& out, const char* separator)
{
    bool first = true;
    for (const pugi::xml_attribute& attribute : node.attributes())
    {
        // The first attribute follows the name after a space; the separator goes only before the
        // later ones. With a line break as separator, three attributes therefore take three lines,
        // the first of them shared with the element's name.
        out += first ? " " : separator;
        first = false;
        out += attribute.name();
        out += "=\"";
        out += EscapeAttribute(attribute.value());
        out += '"';
    }
}

bool IsText(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Appends the node to the output and calls itself for the children, so the recursion is as deep as
// the tree.
void WriteNode(const pugi::xml_node& node, std::string& out)
{
    switch (node.type())
    {
    case pugi::node_document:
        for (const pugi::xml_node& child : node.children())
        {
            WriteNode(child, out);
            out += '\n';
        }
        break;
    case pugi::node_element:
    {
        out += '<';
        out += node.name();
        WriteAttributes(node, out, "\n");
        if (!node.first_child())
        {
            out += "/>";
            break;
        }
        out += '>';
        // Line breaks between children would become part of an element's text, so an element with
        // nothing but text and CDATA stays on one line. A single child of another kind puts each
        // child, and the closing tag, on a new line: two child elements without attributes give
        // four lines in all.
        bool textOnly = true;
        for (const pugi::xml_node& child : node.children())
            textOnly = textOnly && IsText(child);
        for (const pugi::xml_node& child : node.children())
        {
            if (!textOnly)
                out += '\n';
            WriteNode(child, out);
        }
        if (!textOnly)
            out += '\n';
        out += "</";
        out += node.name();
        out += '>';
        break;
    }
    case pugi::node_pcdata:
        // Quotes, tabs and line feeds stay as they are in text; only attribute values need them
        // escaped.
        out += Escape(node.value(), false);
        break;
    case pugi::node_cdata:
        out += "<![CDATA[";
        // Written unescaped, because a reader does not resolve character references inside CDATA.
        out += node.value();
        out += "]]>";
        break;
    case pugi::node_comment:
        out += "<!--";
        out += node.value();
        out += "-->";
        break;
    case pugi::node_pi:
        out += "<?";
        out += node.name();
        // The space is written only when there is a value to separate from the name.
        if (*node.value() != '\0')
        {
            out += ' ';
            out += node.value();
        }
        out += "?>";
        break;
    case pugi::node_declaration:
        out += "<?";
        out += node.name();
        // The declaration passes a space as separator, which keeps all its attributes on one line.
        WriteAttributes(node, out, " ");
        out += "?>";
        break;
    case pugi::node_doctype:
        out += "<!DOCTYPE ";
        out += node.value();
        out += '>';
        break;
    // An empty node handle writes nothing, so Write returns an empty string for it.
    case pugi::node_null:
        break;
    }
}

} // namespace

std::string EscapeAttribute(std::string_view text)
{
    return Escape(text, true);
}

std::string Write(const pugi::xml_node& node)
{
    std::string out;
    WriteNode(node, out);
    return out;
}

} // namespace XmlLayoutWriter
