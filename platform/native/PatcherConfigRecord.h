// PatcherConfigRecord: the patcher's reading of the 156-byte configuration
// record that Patcher_init receives. Every field is copied out with memcpy
// (the 64-bit text addresses stand at offsets that are multiples of 4 only)
// and every text is copied, so the caller may free the record and its texts
// as soon as Patcher_init returns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct PatcherNativeConfig
{
    static constexpr std::size_t kAddressCount = 8;

    std::int32_t minimumVersion = -1;
    std::int32_t resBaseVersion = -1;
    bool emptyBaseRes = false;
    bool resBaseCanDowngrade = false;
    // Missing texts (address 0) are none; an empty text is "".
    std::optional<std::string> resBasePath;
    std::optional<std::string> resourcePath;
    std::optional<std::string> previewResourcePath;
    std::optional<std::string> cachePath;
    std::optional<std::string> stringTableContent;
    std::optional<std::string> packprefix;
    std::optional<std::string> packext;
    std::optional<std::string> project;
    std::array<std::optional<std::string>, kAddressCount> addressArray;
    std::optional<std::string> newVersionFromDirInfo;
    bool previewMode = false;
    bool switchToPreview = false;
    bool isEvaluation = false;
    bool isPrologue = false;
    bool isScenePackSupport = false;

    static PatcherNativeConfig Read(const std::uint8_t* record);
};

// The record's offsets.
namespace PatcherConfigOffsets
{
constexpr std::size_t minimumVersion = 0;
constexpr std::size_t resBaseVersion = 4;
constexpr std::size_t emptyBaseRes = 8;
constexpr std::size_t resBaseCanDowngrade = 9;
constexpr std::size_t resBasePath = 12;
constexpr std::size_t resourcePath = 20;
constexpr std::size_t previewResourcePath = 28;
constexpr std::size_t cachePath = 36;
constexpr std::size_t stringTableContent = 44;
constexpr std::size_t packprefix = 52;
constexpr std::size_t packext = 60;
constexpr std::size_t project = 68;
constexpr std::size_t addressArray = 76;
constexpr std::size_t newVersionFromDirInfo = 140;
constexpr std::size_t previewMode = 148;
constexpr std::size_t switchToPreview = 149;
constexpr std::size_t isEvaluation = 150;
constexpr std::size_t isPrologue = 151;
constexpr std::size_t isScenePackSupport = 152;
constexpr std::size_t size = 156;
} // namespace PatcherConfigOffsets
