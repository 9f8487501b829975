// PatcherConfig: the configuration that the resource update hands to the
// native patcher, and its packing into the 156-byte record that
// Patcher_init reads (little-endian, 4-byte packing, zero-filled; 64-bit
// addresses of zero-terminated UTF-16 texts, 0 for a missing text, the
// address of a lone zero for an empty one).
#pragma once

#include "util/NullableString.h"

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace PatcherSpace
{

// A resource version; negative when invalid.
struct PatcherVersionInfo
{
    int ver = -1;

    static PatcherVersionInfo MakeInvalid() { return PatcherVersionInfo{-1}; }
    bool IsValid() const { return ver >= 0; }
    bool operator<(const PatcherVersionInfo& other) const { return ver < other.ver; }
    bool operator>(const PatcherVersionInfo& other) const { return ver > other.ver; }
    // "--" when negative, else the decimal number.
    std::string ToString() const;
    // The integer of the text, or -1 when it is not one.
    static PatcherVersionInfo FromString(const std::string& text);
};

struct PatcherConfig
{
    struct Address
    {
        KTString value;
    };
    static constexpr int MAX_ADDRESS_COUNT = 8;

    PatcherVersionInfo minimumVersion;
    PatcherVersionInfo resBaseVersion;
    bool emptyBaseRes = false;
    bool resBaseCanDowngrade = false;
    KTString resBasePath;
    KTString resourcePath;
    KTString previewResourcePath;
    KTString cachePath;
    KTString stringTableContent;
    KTString packprefix;
    KTString packext;
    KTString project;
    // None: all eight slots are 0. Otherwise exactly MAX_ADDRESS_COUNT.
    std::optional<std::vector<Address>> addressArray;
    KTString newVersionFromDirInfo;
    bool previewMode = false;
    bool switchToPreview = false;
    bool isEvaluation = false;
    bool isPrologue = false;
    bool isScenePackSupport = false;
};

// The packed record with the texts it points at; both live as long as this
// object.
class PatcherConfigRecord
{
public:
    static constexpr std::size_t kSize = 156;

    // Throws ArgumentException when the address array does not have exactly
    // eight entries.
    explicit PatcherConfigRecord(const PatcherConfig& config);
    PatcherConfigRecord(const PatcherConfigRecord&) = delete;
    PatcherConfigRecord& operator=(const PatcherConfigRecord&) = delete;

    const std::uint8_t* Data() const { return m_bytes.data(); }
    const std::array<std::uint8_t, kSize>& Bytes() const { return m_bytes; }

private:
    void PutText(std::size_t offset, const KTString& text);

    std::array<std::uint8_t, kSize> m_bytes{};
    std::list<std::u16string> m_texts;
};

} // namespace PatcherSpace
