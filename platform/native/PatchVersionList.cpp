// The version list reader: one line at a time, every number and digest
// checked before it is kept.
#include "platform/native/PatchVersionList.h"

#include <charconv>
#include <set>
#include <unordered_map>

namespace
{

// Compared with the whole line once a trailing carriage return is gone, so a leading or trailing
// blank around the header refuses the list.
constexpr std::string_view kHeader = "ktpatch 1";

// The next blank-separated word of line, moving past it; "" at the end.
std::string_view NextWord(std::string_view& line)
{
    // Only the space separates words. The separator after a word stays in line and is skipped by
    // the next call: "version 7" yields "version" and leaves " 7". The result is a view into the
    // caller's text, not a copy.
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos)
    {
        line = {};
        return {};
    }
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos)
        end = line.size();
    const std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

template <typename T> bool ParseNumber(std::string_view word, T max, T& value)
{
    // The digit test keeps out a minus sign, which from_chars would accept. Nineteen digits is the
    // length of the largest 64-bit value; a 19-digit number beyond it is reported by from_chars as
    // out of range. Leading zeros pass, so "007" gives 7.
    if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // value may already be written when the max check fails, so callers may use it only after
    // true.
    return ec == std::errc() && end == word.data() + word.size() && value <= max;
}

bool ParseMd5(std::string_view word, std::string& md5)
{
    if (word.size() != 32)
        return false;
    md5.clear();
    for (const char c : word)
    {
        if (c >= '0' && c <= '9')
            md5.push_back(c);
        else if (c >= 'a' && c <= 'f')
            md5.push_back(c);
        else if (c >= 'A' && c <= 'F')
            md5.push_back(static_cast<char>(c - 'A' + 'a'));
        else
            return false;
    }
    return true;
}

} // namespace

bool PatchVersionList::IsSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.size() > kMaxPathLength)
        return false;
    for (const char c : path)
    {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed and would be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\' || c == ':')
            return false;
    }
    std::size_t start = 0;
    while (true)
    {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // The empty-segment test also refuses absolute paths and trailing slashes: "/a" begins
        // with an empty segment, "a/" ends with one.
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

bool PatchVersionList::Parse(std::string_view text, std::string& error)
{
    m_versions.clear();
    const auto fail = [&](std::size_t lineNo, const std::string& what)
    {
        m_versions.clear();
        error = "version list line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    if (text.size() > kMaxTextSize)
        return fail(0, "the list is larger than " + std::to_string(kMaxTextSize) + " bytes");

    bool headerSeen = false;
    std::size_t fileCount = 0;
    std::set<std::string> pathsOfVersion;
    std::size_t lineNo = 0;
    while (!text.empty())
    {
        ++lineNo;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The line is cut off before it is examined, so each continue below still advances. Text
        // ending in a newline gives no extra empty line.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\t') != std::string_view::npos)
            return fail(lineNo, "tabs are not allowed");
        std::string_view rest = line;
        const std::string_view keyword = NextWord(rest);
        // Blank lines and comments may also stand before the header; they still count in the line
        // number.
        if (keyword.empty() || keyword.front() == '#')
            continue;
        if (!headerSeen)
        {
            if (line != kHeader)
                return fail(lineNo, "the list does not begin with \"ktpatch 1\"");
            headerSeen = true;
            continue;
        }
        if (keyword == "version")
        {
            int version = 0;
            if (!ParseNumber<int>(NextWord(rest), 0x7FFFFFFF, version) || !NextWord(rest).empty())
                return fail(lineNo, "a version line is \"version N\"");
            // Strict ascent is what lets NewestVersion read the last element and FilesAfter treat
            // a later entry as newer.
            if (!m_versions.empty() && version <= m_versions.back().version)
                return fail(lineNo, "versions must ascend");
            m_versions.push_back(PatchVersion{version, {}});
            // A path may return in a later version, but not within the same one.
            pathsOfVersion.clear();
            continue;
        }
        if (keyword == "file")
        {
            if (m_versions.empty())
                return fail(lineNo, "a file line before the first version line");
            PatchFile file;
            // Paths cannot contain a space: "a b.pak" would give the path "a" and fail on "b.pak"
            // as the size.
            file.path = std::string(NextWord(rest));
            if (!IsSafeRelativePath(file.path))
                return fail(lineNo, "refused path \"" + file.path + "\"");
            if (!ParseNumber<std::int64_t>(NextWord(rest), kMaxFileSize, file.size))
                return fail(lineNo, "the size is not a whole number up to 2^40");
            if (!ParseMd5(NextWord(rest), file.md5))
                return fail(lineNo, "the MD5 is not 32 hexadecimal digits");
            if (!NextWord(rest).empty())
                return fail(lineNo, "text after the MD5");
            if (!pathsOfVersion.insert(file.path).second)
                return fail(lineNo, "the path is listed twice in one version");
            // The limit counts file lines over all versions together, not per version.
            if (++fileCount > kMaxFiles)
                return fail(lineNo, "more than " + std::to_string(kMaxFiles) + " files");
            m_versions.back().files.push_back(std::move(file));
            continue;
        }
        return fail(lineNo, "unknown line \"" + std::string(keyword) + "\"");
    }
    // Reached for empty text or for comments alone. A header with no versions is accepted and
    // leaves an empty list.
    if (!headerSeen)
        return fail(lineNo, "the list does not begin with \"ktpatch 1\"");
    error.clear();
    return true;
}

int PatchVersionList::NewestVersion() const
{
    return m_versions.empty() ? -1 : m_versions.back().version;
}

std::vector<PatchFileOfVersion> PatchVersionList::FilesAfter(int localVersion) const
{
    std::vector<PatchFileOfVersion> files;
    std::unordered_map<std::string, std::size_t> index;
    for (const PatchVersion& version : m_versions)
    {
        if (version.version <= localVersion)
            continue;
        for (const PatchFile& file : version.files)
        {
            // The map holds each path's slot in files. With version 2 listing b, a and version 3
            // listing a, a local version of 1 gives b from 2, then a from 3 in its old slot.
            const auto [it, added] = index.emplace(file.path, files.size());
            if (added)
                files.push_back(PatchFileOfVersion{file, version.version});
            else
                files[it->second] = PatchFileOfVersion{file, version.version};
        }
    }
    return files;
}
