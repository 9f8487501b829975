// Packing the patcher configuration field by field at the offsets the
// native patcher reads.
#include "update/PatcherConfig.h"

#include "platform/base/Utf16Codec.h"
#include "platform/native/PatcherConfigRecord.h"
#include "util/ArgumentErrors.h"
#include "util/WholeNumber.h"

#include <cstring>

namespace PatcherSpace
{

// Turns versions into text and back, and flattens a PatcherConfig into the byte record for the
// native patcher. The record's constructor checks the address array, then writes each field at its
// fixed offset over zeroed bytes. PutText keeps a UTF-16 copy in m_texts and stores only its
// address, so the record must outlive every use of its bytes.
std::string PatcherVersionInfo::ToString() const
{
    return ver < 0 ? std::string("--") : std::to_string(ver);
}

// Text that ParseWholeNumber rejects becomes -1, which IsValid refuses and ToString shows as "--".
PatcherVersionInfo PatcherVersionInfo::FromString(const std::string& text)
{
    return PatcherVersionInfo{ParseWholeNumber<int>(text).value_or(-1)};
}

namespace
{

// Copies the value in the machine's own byte order; memcpy puts no alignment demand on offset.
void PutInt(std::array<std::uint8_t, PatcherConfigRecord::kSize>& bytes, std::size_t offset,
            std::int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

PatcherConfigRecord::PatcherConfigRecord(const PatcherConfig& config)
{
    static_assert(kSize == PatcherConfigOffsets::size);
    namespace at = PatcherConfigOffsets;
    // A ninth entry would be written at addressArray + 64, past the eight slots. A missing array
    // passes and leaves the slots zero.
    if (config.addressArray && config.addressArray->size() != PatcherConfig::MAX_ADDRESS_COUNT)
    {
        throw ArgumentException("", "Type could not be marshaled because the length of an embedded array "
                                    "instance does not match the declared length in the layout.");
    }
    PutInt(m_bytes, at::minimumVersion, config.minimumVersion.ver);
    PutInt(m_bytes, at::resBaseVersion, config.resBaseVersion.ver);
    m_bytes[at::emptyBaseRes] = config.emptyBaseRes ? 1 : 0;
    m_bytes[at::resBaseCanDowngrade] = config.resBaseCanDowngrade ? 1 : 0;
    PutText(at::resBasePath, config.resBasePath);
    PutText(at::resourcePath, config.resourcePath);
    PutText(at::previewResourcePath, config.previewResourcePath);
    PutText(at::cachePath, config.cachePath);
    PutText(at::stringTableContent, config.stringTableContent);
    PutText(at::packprefix, config.packprefix);
    PutText(at::packext, config.packext);
    PutText(at::project, config.project);
    if (config.addressArray)
    {
        // Slots are 8 bytes apart, so entry 3 lands at addressArray + 24.
        for (std::size_t i = 0; i < config.addressArray->size(); ++i)
            PutText(at::addressArray + 8 * i, (*config.addressArray)[i].value);
    }
    PutText(at::newVersionFromDirInfo, config.newVersionFromDirInfo);
    m_bytes[at::previewMode] = config.previewMode ? 1 : 0;
    m_bytes[at::switchToPreview] = config.switchToPreview ? 1 : 0;
    m_bytes[at::isEvaluation] = config.isEvaluation ? 1 : 0;
    m_bytes[at::isPrologue] = config.isPrologue ? 1 : 0;
    m_bytes[at::isScenePackSupport] = config.isScenePackSupport ? 1 : 0;
}

// m_texts is a list because appending never moves its elements; a short string may hold its
// characters inside itself, so moving it would invalidate an address already written.
void PatcherConfigRecord::PutText(std::size_t offset, const KTString& text)
{
    std::uint64_t address = 0;
    if (text)
    {
        // A std::u16string keeps its zero unit behind the characters.
        const std::u16string& stored = m_texts.emplace_back(Utf16Codec::FromUtf8(*text));
        address = reinterpret_cast<std::uintptr_t>(stored.c_str());
    }
    std::memcpy(m_bytes.data() + offset, &address, sizeof address);
}

} // namespace PatcherSpace
