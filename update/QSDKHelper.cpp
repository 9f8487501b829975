// The install channel id and its record.
#include "update/QSDKHelper.h"

#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/DeviceServices.h"
#include "resources/MD5Helper.h"
#include "resources/StreamingAssetHelper.h"
#include "update/XmlLayoutWriter.h"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <system_error>

namespace
{

std::filesystem::path PersistentFile(const char* name)
{
    return std::filesystem::path(Ostrel::Application::PersistentDataPath()) / name;
}

} // namespace

void QSDKHelper::PreUpdateInit()
{
    InitChannelID();
    InitExternalChannelFlag();
}

// The saved record wins over the id in the package, so an id once recorded stays in force even if
// a later package carries another. Only when the record gives no id is the packaged one read and
// saved. An empty result is not saved, so the next call tries both sources again.
void QSDKHelper::InitChannelID()
{
    std::string id = LoadChannelIDFromConfig();
    if (id.empty())
    {
        id = LoadOriginalChannelID();
        if (!id.empty())
            SaveChannelIDToConfig(id);
    }
    m_channelID = std::move(id);
}

std::string QSDKHelper::GetInstallChannelID()
{
    // Tests whether an id was ever loaded, not whether it is empty; an empty id is returned as it
    // is without another read.
    if (!m_channelID)
        InitChannelID();
    return *m_channelID;
}

std::string QSDKHelper::LoadChannelIDFromConfig()
{
    const std::filesystem::path file = PersistentFile(kChannelRecordFile);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return "";
    std::string text;
    try
    {
        std::ifstream in(file, std::ios::binary);
        in.exceptions(std::ios::badbit);
        if (!in.is_open())
            throw std::runtime_error("cannot open");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogError("LoadChannelIDFromConfig: cannot read " + file.string() + ": " +
                                    e.what());
        return "";
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        return "";
    const pugi::xml_node record = document.child("qsdk_channel");
    const std::string channel = record.attribute("channel").value();
    // The checksum is recomputed for this device and application, so a record copied from another
    // device does not match. It then counts as absent, and InitChannelID replaces it from the
    // package.
    return MakeChannelIDChecksum(channel) == record.attribute("checksum").value() ? channel : "";
}

std::string QSDKHelper::LoadOriginalChannelID()
{
    const std::optional<std::string> text = StreamingAssetHelper::ReadFileText(kPackagedChannelFile);
    if (!text)
        return "";
    // Only the first line counts, and without a line break the whole text is that line. From
    // "channel=abc \r\n" the id is "abc"; the key before the equals sign is not checked.
    const std::string line = text->substr(0, text->find('\n'));
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return "";
    std::string id = line.substr(equals + 1);
    // For an id of nothing but blanks the search returns npos, and adding 1 wraps to 0, so the
    // whole text is erased.
    id.erase(id.find_last_not_of(" \t\r\f\v") + 1);
    return id;
}

void QSDKHelper::SaveChannelIDToConfig(const std::string& channel)
{
    pugi::xml_document document;
    pugi::xml_node record = document.append_child("qsdk_channel");
    record.append_attribute("channel").set_value(channel.c_str());
    record.append_attribute("checksum").set_value(MakeChannelIDChecksum(channel).c_str());
    const std::filesystem::path file = PersistentFile(kChannelRecordFile);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << XmlLayoutWriter::Write(document);
    // Closing before the test flushes the buffer, so a write that fails only at that point is
    // still reported.
    out.close();
    if (!out)
        Ostrel::EngineLog::LogError("SaveChannelIDToConfig: cannot write " + file.string());
}

// Saving and loading both build the text here, so any change to its wording or order invalidates
// the records already on devices.
std::string QSDKHelper::MakeChannelIDChecksum(const std::string& channelID)
{
    const std::string text =
        "channel=" + channelID + ", deviceid=" + DeviceServices::DeviceUniqueIdentifier() +
        ", bundleid=" + Ostrel::Application::Identifier() + ", token=" + m_channelChecksumToken;
    return MD5Helper::CalcMD5(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void QSDKHelper::InitExternalChannelFlag()
{
    // Only the presence of the packaged file matters, not its content. Without it the method
    // leaves a flag written earlier in place.
    if (!StreamingAssetHelper::ReadFileBytes(kForceExternalFlagFile))
        return;
    const std::filesystem::path folder = Ostrel::Application::PersistentDataPath();
    std::error_code error;
    // An error here is not acted on at once; it is added to the message only if writing the file
    // then fails.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / kForceExternalFlagFile;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "true";
    out.close();
    if (!out)
        Ostrel::EngineLog::LogError("InitExternalChannelFlag: cannot write " + file.string() +
                                    (error ? ": " + error.message() : ""));
}
