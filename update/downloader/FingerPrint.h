// The fingerprint file beside a partial download ("<target>.fp"): the
// server's Last-Modified text and the file size, as one XML element
//   <finger_print time_stamp="..."
//   file_size="..."/>
// Readers ignore the layout; anything unreadable is the empty fingerprint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Downloader
{

struct FingerPrint
{
    // Longer files are not fingerprints.
    static constexpr std::size_t kMaxFileSize = 64 * 1024;

    std::string timeStamp;
    std::int64_t fileSize = 0;

    bool operator==(const FingerPrint&) const = default;

    // ("", 0) when the bytes are no XML, lack the element or an attribute,
    // or the file size is not a decimal number.
    static FingerPrint Parse(std::string_view bytes);
    std::string Format() const;
};

} // namespace Downloader
