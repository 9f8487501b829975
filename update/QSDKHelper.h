// QSDKHelper: the install channel of the build. The id is kept in the
// channel record "qsdk_channel.xml" in the persistent data folder, whose
// checksum ties it to this device and application (a copied or edited
// record no longer counts); without a valid record it comes from the
// packaged "channel.ini" and is recorded. The packaged marker
// "channel.forceexternal.flag" is copied into the persistent data folder.
// Static members only; main thread only.
#pragma once

#include <optional>
#include <string>

class QSDKHelper
{
public:
    static constexpr const char* kChannelRecordFile = "qsdk_channel.xml";
    static constexpr const char* kPackagedChannelFile = "channel.ini";
    static constexpr const char* kForceExternalFlagFile = "channel.forceexternal.flag";

    // InitChannelID, then InitExternalChannelFlag.
    static void PreUpdateInit();
    // The recorded id, else the packaged one (recorded when not empty).
    static void InitChannelID();
    // When the packaged marker can be read, "true" into its copy in the
    // persistent data folder (made when missing); a failure is logged.
    static void InitExternalChannelFlag();
    // The record's channel when its checksum matches, else "". A record
    // that is no XML gives "" silently; a failure to read it is logged.
    static std::string LoadChannelIDFromConfig();
    // The text after the first "=" of the first line of the packaged
    // "channel.ini", trailing blanks removed; "" when the file is missing or
    // empty or the line has no "=".
    static std::string LoadOriginalChannelID();
    // Writes the record; a write failure is logged.
    static void SaveChannelIDToConfig(const std::string& channel);
    // The settled id; settles it first when needed.
    static std::string GetInstallChannelID();
    // The lower-case hexadecimal MD5 of "channel={0}, deviceid={1},
    // bundleid={2}, token={3}" with the id, the device's unique identifier,
    // the application's identifier and the checksum token.
    static std::string MakeChannelIDChecksum(const std::string& channelID);

    // The checksum's token, a setting: every build that must read existing
    // records uses the same one.
    static const std::string& ChannelChecksumToken() { return m_channelChecksumToken; }
    static void SetChannelChecksumToken(std::string token) { m_channelChecksumToken = std::move(token); }

    // The install channel id; none until settled.
    static inline std::optional<std::string> m_channelID;

private:
    static inline std::string m_channelChecksumToken = "qkt";
};
