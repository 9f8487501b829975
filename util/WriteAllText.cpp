// Whole-file text writes.
#include "util/WriteAllText.h"

#include "util/IOErrors.h"

#include <fstream>

// Runs open, write and close on one stream whose failure state carries forward, so a single test
// at the end covers all three.
void WriteAllText(const std::string& path, std::string_view text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered bytes, so a full disk may show only here.
    if (file)
        file.close();
    if (!file)
        throw IOException("cannot write " + path);
}
