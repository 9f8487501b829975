// Unification and refusal of logical paths, and quoting for warnings.
#include "platform/native/LogicalPath.h"

#include "platform/base/PathRule.h"
#include "platform/base/Utf8Codec.h"

namespace
{

// Reduces a path to one comparable spelling or refuses it, and makes text printable for a log
// line. Unify checks the raw bytes first, then passes them to PathRule and rebuilds the result
// component by component. Both entry points step through text with Utf8Codec::WellFormedLength,
// where 0 marks a malformed sequence.
bool IsWellFormedUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();)
    {
        const std::size_t length = Utf8Codec::WellFormedLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

void AppendEscaped(unsigned char byte, std::string& out)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0x0F];
}

} // namespace

std::optional<std::string> LogicalPath::Unify(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos || !IsWellFormedUtf8(path))
        return std::nullopt;
    const std::string unifiedNames = PathRule::UnifyPath(std::string(path));
    // Tested after UnifyPath, so a leading backslash, by now "/", is refused too.
    if (!unifiedNames.empty() && unifiedNames.front() == '/')
        return std::nullopt;
    std::string unified;
    std::string_view rest = unifiedNames;
    while (!rest.empty())
    {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        // Without a further slash the rest becomes empty and ends the loop; "a//b/./c/" gives
        // "a/b/c".
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        // Refused, not resolved: even "a/../b" yields nothing.
        if (component == "..")
            return std::nullopt;
        if (!unified.empty())
            unified += '/';
        unified += component;
    }
    return unified;
}

std::string LogicalPath::Quoted(std::string_view text)
{
    std::string out = "'";
    for (std::size_t pos = 0; pos < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[pos]);
        const std::size_t length = Utf8Codec::WellFormedLength(text, pos);
        // Only one byte is escaped before decoding resumes, so valid text after a bad byte stays
        // readable; a newline becomes "\x0a".
        if (length == 0 || byte < 0x20 || byte == 0x7F)
        {
            AppendEscaped(byte, out);
            ++pos;
            continue;
        }
        out.append(text.substr(pos, length));
        pos += length;
    }
    out += "'";
    return out;
}
