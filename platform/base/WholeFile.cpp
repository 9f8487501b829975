// The whole content of a file read at once.
#include "platform/base/WholeFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

// Reading and replacing a whole file, with failures reported through the result. Replacing writes
// a sibling file first and renames it into place, so an incomplete write does not touch the file
// at the target path.
std::optional<std::string> TryReadWholeFile(const std::filesystem::path& path)
{
    // The error_code form reports a failed query without throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool TryReplaceWholeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
        {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            // Closing flushes the buffered bytes, so a failure that shows only then is still
            // caught by the test that follows.
            out.close();
            written = !out.fail();
        }
    }
    std::error_code error;
    if (written)
    {
        std::filesystem::rename(temporary, path, error);
        if (!error)
            return true;
    }
    // Reached after a failed write or a failed rename; the result of the removal itself is not
    // looked at.
    std::filesystem::remove(temporary, error);
    return false;
}
