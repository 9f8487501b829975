// Zip extraction over libarchive: one pass that checks every header, then
// one that writes.
#include "platform/native/ZipExtractExports.h"

#include "platform/native/LogicalPath.h"
#include "platform/native/NativeLog.h"
#include "platform/native/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The components of a relative name, "." and empty ones dropped; none when
// the name is empty, absolute, or holds a ".." component. Backslashes count
// as separators for the check, so a name written on another system cannot
// slip a ".." past it.
std::optional<std::vector<std::string>> SafeComponents(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':'))
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size())
    {
        // Without a further separator the search gives npos, which min turns into the end of the
        // name. For "a//b" the parts are "a", an empty one that is dropped, and "b"; start then
        // becomes 5, past the size of 4, and the loop ends.
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    // A name such as "./" leaves no component to put below the target folder.
    if (parts.empty())
        return std::nullopt;
    return parts;
}

// Prefers the UTF-8 name and falls back to the raw one when no conversion is possible. The result
// may still be null, and it belongs to the entry, so it must be used before the next header is
// read.
const char* EntryName(archive_entry* entry)
{
    const char* name = archive_entry_pathname_utf8(entry);
    return name != nullptr ? name : archive_entry_pathname(entry);
}

// Why the entry is refused, or empty when it may be extracted.
std::string CheckEntry(archive_entry* entry)
{
    const char* name = EntryName(entry);
    if (name == nullptr || !SafeComponents(name))
        return "unsafe entry name";
    // Tested before the file type, because a hard link entry can also carry the type of a regular
    // file.
    if (archive_entry_hardlink(entry) != nullptr)
        return "hard link entry";
    switch (archive_entry_filetype(entry))
    {
    case AE_IFREG:
    case AE_IFDIR:
        return {};
    case AE_IFLNK:
    {
        const char* target = archive_entry_symlink_utf8(entry);
        if (target == nullptr)
            target = archive_entry_symlink(entry);
        // The target must pass the same rules as an entry name, so even a ".." that would resolve
        // inside the target folder is refused.
        if (target == nullptr || !SafeComponents(target))
            return "link leaving the target folder";
        return {};
    }
    default:
        return "special file entry";
    }
}

// One object serves one extraction. Run fixes the byte limit, then CheckAll reads the archive
// without writing entries, and WriteAll opens it again and writes. Files and links are made under
// a temporary name and renamed, so a final name never shows a half-written file. When a later
// entry fails, those already in place stay.
class Extraction
{
public:
    Extraction(std::string zipPath, fs::path target, const ZipExtractLimits& limits)
        : m_zipPath(std::move(zipPath)), m_target(std::move(target)), m_limits(limits)
    {
    }

    bool Run()
    {
        std::error_code error;
        fs::create_directories(m_target, error);
        if (!fs::is_directory(m_target, error))
            return Refuse("cannot make the target folder");
        const fs::space_info space = fs::space(m_target, error);
        m_byteLimit = m_limits.maxTotalBytes;
        // The smaller bound wins: with a limit of 1000 bytes and 400 available, 400 is used. If
        // the space query fails, the configured limit stands alone.
        if (!error)
            m_byteLimit = std::min<std::uint64_t>(m_byteLimit, space.available);
        return CheckAll() && WriteAll();
    }

private:
    // Always returns false, so callers can log and fail in one expression. WriteAll passes on a
    // failure of WriteEntry without logging it again.
    bool Refuse(const std::string& why)
    {
        NativeLogWarning("zip extraction of " + LogicalPath::Quoted(m_zipPath) + " refused: " + why);
        return false;
    }

    bool CheckAll()
    {
        ZipReader::ArchiveHandle handle = ZipReader::OpenZip(m_zipPath);
        if (!handle)
            return Refuse("cannot open the archive");
        archive_entry* entry = nullptr;
        std::string error;
        std::uint64_t count = 0;
        while (ZipReader::NextHeader(handle.get(), entry, error))
        {
            // Counted before the comparison, so with maxEntries 3 the third entry passes and the
            // fourth is refused.
            if (++count > m_limits.maxEntries)
                return Refuse("too many entries");
            if (std::string why = CheckEntry(entry); !why.empty())
            {
                why += ' ';
                why += LogicalPath::Quoted(EntryName(entry) != nullptr ? EntryName(entry) : "");
                return Refuse(why);
            }
            if (archive_read_data_skip(handle.get()) != ARCHIVE_OK)
                return Refuse("damaged archive");
        }
        // NextHeader ends the loop both at the end of the archive and on an error; only the error
        // text tells them apart.
        return error.empty() || Refuse(error);
    }

    bool WriteAll()
    {
        ZipReader::ArchiveHandle handle = ZipReader::OpenZip(m_zipPath);
        if (!handle)
            return Refuse("cannot open the archive");
        archive_entry* entry = nullptr;
        std::string error;
        while (ZipReader::NextHeader(handle.get(), entry, error))
        {
            const char* name = EntryName(entry);
            const std::optional<std::vector<std::string>> parts =
                name != nullptr ? SafeComponents(name) : std::nullopt;
            // The checks are repeated because the file is opened a second time and may differ from
            // what CheckAll saw.
            if (!parts || !CheckEntry(entry).empty())
                return Refuse("the archive changed while it was extracted");
            fs::path path = m_target;
            // Built from the checked components rather than the raw name, so "a\b" lands in a
            // folder "a" like "a/b".
            for (const std::string& part : *parts)
                path /= part;
            if (!WriteEntry(handle.get(), entry, path))
                return false;
        }
        return error.empty() || Refuse(error);
    }

    bool WriteEntry(archive* handle, archive_entry* entry, const fs::path& path)
    {
        std::error_code error;
        if (archive_entry_filetype(entry) == AE_IFDIR)
        {
            fs::create_directories(path, error);
            return fs::is_directory(path, error) || Refuse("cannot make a folder");
        }
        // An archive need not list a folder before its files. The error is not read here, since
        // creating the temporary fails if the folder is missing.
        fs::create_directories(path.parent_path(), error);
        if (archive_entry_filetype(entry) == AE_IFLNK)
        {
            const char* target = archive_entry_symlink_utf8(entry);
            const fs::path temporary = TemporaryName(path);
            // CheckEntry has already made sure that one of the two target texts is present. The
            // link gets a temporary name because create_symlink fails on an existing one, while
            // the rename replaces it.
            fs::create_symlink(target != nullptr ? target : archive_entry_symlink(entry), temporary, error);
            if (error)
                return Refuse("cannot make a link");
            return Commit(temporary, path);
        }
        return WriteFile(handle, path);
    }

    bool WriteFile(archive* handle, const fs::path& path)
    {
        std::string pattern = (path.parent_path() / HiddenName(path, ".XXXXXX")).string();
        // mkstemp overwrites the X characters in place, so pattern holds the real name only after
        // this call. The file sits beside its destination, for example "data/.a.bin.XXXXXX" for
        // "data/a.bin", which keeps the rename within one folder.
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return Refuse("cannot create a file");
        const fs::path temporary = pattern;
        bool ok = true;
        std::string why;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        for (;;)
        {
            const int result = archive_read_data_block(handle, &block, &size, &offset);
            if (result == ARCHIVE_EOF)
                break;
            if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
            {
                ok = false;
                const char* text = archive_error_string(handle);
                why = text != nullptr ? text : "damaged entry";
                break;
            }
            // The order keeps the unsigned subtractions from wrapping: m_written never exceeds the
            // limit, and size is known to fit before it is subtracted. With limit 100 and 70
            // written, a block of 40 fails since only 30 remain; with nothing written, a block of
            // 20 at offset 90 fails because 90 is above 80.
            if (offset < 0 || size > m_byteLimit - m_written ||
                static_cast<std::uint64_t>(offset) > m_byteLimit - size)
            {
                ok = false;
                why = "the archive expands past the size limit";
                break;
            }
            m_written += size;
            if (!WriteAt(fd, static_cast<const unsigned char*>(block), size, offset))
            {
                ok = false;
                why = "cannot write a file";
                break;
            }
        }
        // The calls stand left of && so that they run even after a failure; otherwise the
        // descriptor would stay open. mkstemp creates the file for its owner only, and this sets a
        // fixed mode whatever the archive records.
        ok = fchmod(fd, 0644) == 0 && ok;
        ok = close(fd) == 0 && ok;
        if (!ok)
        {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            // The reason is still empty when only fchmod or close failed.
            return Refuse(why.empty() ? "cannot write a file" : why);
        }
        return Commit(temporary, path);
    }

    // pwrite may take fewer bytes than asked: if 4 of 10 are written, the next round writes 6 at
    // offset + 4. A result of 0 counts as failure, so the loop cannot spin.
    static bool WriteAt(int fd, const unsigned char* data, std::size_t size, la_int64_t offset)
    {
        while (size > 0)
        {
            const ssize_t written = pwrite(fd, data, size, static_cast<off_t>(offset));
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<std::size_t>(written);
            offset += written;
        }
        return true;
    }

    // A name beside path that no other extraction of this process uses.
    static fs::path TemporaryName(const fs::path& path)
    {
        // Shared by all Extraction objects, while the process id keeps the names of separate
        // processes apart.
        static std::atomic<std::uint64_t> counter{0};
        std::string suffix = ".link-";
        suffix += std::to_string(getpid());
        suffix += '-';
        suffix += std::to_string(++counter);
        return path.parent_path() / HiddenName(path, suffix);
    }

    // "." + the file name + suffix, appended piece by piece.
    static std::string HiddenName(const fs::path& path, const std::string& suffix)
    {
        std::string name = ".";
        name += path.filename().string();
        name += suffix;
        return name;
    }

    // Moves a finished temporary file or link to its final name; the
    // temporary goes when that fails.
    bool Commit(const fs::path& temporary, const fs::path& path)
    {
        std::error_code error;
        // Replaces an existing file, and an existing link itself rather than what it points to.
        fs::rename(temporary, path, error);
        if (!error)
            return true;
        fs::remove(temporary, error);
        return Refuse("cannot put a file in place");
    }

    std::string m_zipPath;
    fs::path m_target;
    ZipExtractLimits m_limits;
    std::uint64_t m_byteLimit = 0;
    // Bytes of all files together, not per file; WriteFile keeps it at or below m_byteLimit.
    std::uint64_t m_written = 0;
};

} // namespace

bool ExtractZipArchive(const std::string& zipPath, const std::string& targetDir,
                       const ZipExtractLimits& limits)
{
    if (targetDir.empty())
        return false;
    // Turns exceptions, such as a failed allocation or path conversion, into a logged false
    // result.
    try
    {
        return Extraction(zipPath, fs::path(targetDir), limits).Run();
    }
    catch (const std::exception& e)
    {
        NativeLogWarning(std::string("zip extraction failed: ") + e.what());
        return false;
    }
}

extern "C" std::uint8_t exp_extractZipFile(const char* zipPath, const char* targetDir)
{
    // Tested first because std::string parameters are built from both pointers.
    if (zipPath == nullptr || targetDir == nullptr)
        return 0;
    return ExtractZipArchive(zipPath, targetDir, ZipExtractLimits{}) ? 1 : 0;
}
