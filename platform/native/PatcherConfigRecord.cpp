// Reading the configuration record field by field.
#include "platform/native/PatcherConfigRecord.h"

#include "platform/base/Utf16Codec.h"

#include <cstring>

namespace
{

// Decodes a packed binary configuration record into a PatcherNativeConfig whose texts are owned
// UTF-8 strings. Read walks the fields with three small readers, one each for integers, flags and
// texts, taking the positions from PatcherConfigOffsets. The readers do no bounds checks, so the
// caller must pass a record of the full PatcherConfigOffsets::size bytes.
std::int32_t ReadInt(const std::uint8_t* record, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

bool ReadBool(const std::uint8_t* record, std::size_t offset)
{
    // Any nonzero byte counts as true, so the stored flag need not be exactly 1.
    return record[offset] != 0;
}

std::optional<std::string> ReadText(const std::uint8_t* record, std::size_t offset)
{
    std::uint64_t address = 0;
    std::memcpy(&address, record + offset, sizeof address);
    if (address == 0)
        return std::nullopt;
    // Only a pointer is passed on, with no length, so the text must mark its own end and stay
    // readable during this call.
    return Utf16Codec::ToUtf8(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(address)));
}

} // namespace

PatcherNativeConfig PatcherNativeConfig::Read(const std::uint8_t* record)
{
    namespace at = PatcherConfigOffsets;
    PatcherNativeConfig config;
    config.minimumVersion = ReadInt(record, at::minimumVersion);
    config.resBaseVersion = ReadInt(record, at::resBaseVersion);
    config.emptyBaseRes = ReadBool(record, at::emptyBaseRes);
    config.resBaseCanDowngrade = ReadBool(record, at::resBaseCanDowngrade);
    config.resBasePath = ReadText(record, at::resBasePath);
    config.resourcePath = ReadText(record, at::resourcePath);
    config.previewResourcePath = ReadText(record, at::previewResourcePath);
    config.cachePath = ReadText(record, at::cachePath);
    config.stringTableContent = ReadText(record, at::stringTableContent);
    config.packprefix = ReadText(record, at::packprefix);
    config.packext = ReadText(record, at::packext);
    config.project = ReadText(record, at::project);
    // Eight addresses of 8 bytes each: index 7 is read at 76 + 56 = 132 and ends at 140, where
    // newVersionFromDirInfo begins.
    for (std::size_t i = 0; i < kAddressCount; ++i)
        config.addressArray[i] = ReadText(record, at::addressArray + 8 * i);
    config.newVersionFromDirInfo = ReadText(record, at::newVersionFromDirInfo);
    config.previewMode = ReadBool(record, at::previewMode);
    config.switchToPreview = ReadBool(record, at::switchToPreview);
    config.isEvaluation = ReadBool(record, at::isEvaluation);
    config.isPrologue = ReadBool(record, at::isPrologue);
    config.isScenePackSupport = ReadBool(record, at::isScenePackSupport);
    return config;
}
