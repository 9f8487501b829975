// Reading and writing the fingerprint element.
#include "update/downloader/FingerPrint.h"

#include "update/XmlLayoutWriter.h"

#include <pugixml.hpp>

#include <charconv>

namespace Downloader
{

// Converts between a fingerprint and its XML text. Parse is all or nothing: any defect yields the
// empty fingerprint, never a half-filled one.
FingerPrint FingerPrint::Parse(std::string_view bytes)
{
    if (bytes.size() > kMaxFileSize)
    {
        return {};
    }
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
    {
        return {};
    }
    const pugi::xml_node element = document.child("finger_print");
    const pugi::xml_attribute timeStamp = element.attribute("time_stamp");
    const pugi::xml_attribute fileSize = element.attribute("file_size");
    // pugixml returns null handles for absent nodes, and attributes of a null node are null too,
    // so one test after the lookups suffices.
    if (!element || !timeStamp || !fileSize)
    {
        return {};
    }
    const std::string_view sizeText = fileSize.value();
    std::int64_t size = 0;
    // The whole text must be consumed: "4096" is accepted, "4096x" stops at the x and is refused,
    // as is an overflowing number.
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (sizeText.empty() || error != std::errc() || end != sizeText.data() + sizeText.size())
    {
        return {};
    }
    return FingerPrint{timeStamp.value(), size};
}

std::string FingerPrint::Format() const
{
    return "<finger_print time_stamp=\"" + XmlLayoutWriter::EscapeAttribute(timeStamp) + "\"\nfile_size=\"" +
           std::to_string(fileSize) + "\"/>\n";
}

} // namespace Downloader
