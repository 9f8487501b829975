// The install channel: the packaged id recorded with its checksum, the
// record preferred while its checksum holds for this device, application
// and token, the packaged file's first line, unreadable records and
// folders, and the copy of the force-external marker.
#include "update/UpdateFixture.h"

#include "platform/engine/Application.h"
#include "resources/MD5Helper.h"
#include "update/QSDKHelper.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <span>

namespace
{

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Checks where the install channel id comes from and when it is recorded. A record in
// qsdk_channel.xml wins while its checksum, taken over the id, the device, the application
// identifier and a token, still fits; otherwise the packaged channel.ini gives the id, which is
// then recorded anew. The settled id is held in a static member, so the fixture resets it around
// each test and restores the token and the identifier, which tests change for the whole process.
// Logged errors are checked as well, to tell silent refusals from reported ones.
class QSDKHelperTest : public UpdateTesting::UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        DeviceServices::SetDeviceUniqueIdentifier("device-1");
        QSDKHelper::m_channelID.reset();
    }

    void TearDown() override
    {
        QSDKHelper::m_channelID.reset();
        QSDKHelper::SetChannelChecksumToken(m_defaultToken);
        Ostrel::Application::SetIdentifier("com.kthost.client");
        UpdateFixture::TearDown();
    }

    std::filesystem::path Record() const { return m_root / "qsdk_channel.xml"; }

    std::string ReadFile(const std::filesystem::path& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == Ostrel::LogType::Error)
                lines.push_back(m.condition);
        return lines;
    }

    // The digest covers the bytes of the text without a terminating zero.
    static std::string Md5(const std::string& text)
    {
        return MD5Helper::CalcMD5(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    // Taken when the fixture is built, before a test can change the token, so TearDown and the
    // change cases can put it back.
    const std::string m_defaultToken = QSDKHelper::ChannelChecksumToken();
};

TEST_F(QSDKHelperTest, ThePackagedIdIsRecordedWithItsChecksumAndThenPreferred)
{
    // The blanks, the tab and the carriage return after the id are cut off; the second line plays
    // no part.
    WriteStreamingAsset("channel.ini", "channel=store_07 \t\r\nother=x\n");
    EXPECT_EQ(QSDKHelper::GetInstallChannelID(), "store_07");
    const std::string checksum =
        Md5("channel=store_07, deviceid=device-1, bundleid=com.kthost.client, token=" +
            QSDKHelper::ChannelChecksumToken());
    EXPECT_EQ(QSDKHelper::MakeChannelIDChecksum("store_07"), checksum);
    EXPECT_EQ(ReadFile(Record()), "<qsdk_channel channel=\"store_07\"\nchecksum=\"" + checksum + "\"/>\n");

    // The record wins over a changed packaged file, and the id stays settled.
    WriteStreamingAsset("channel.ini", "channel=store_99\n");
    EXPECT_EQ(QSDKHelper::GetInstallChannelID(), "store_07");
    // Dropping the held id forces the next lookup to go back to the record, not to memory.
    QSDKHelper::m_channelID.reset();
    EXPECT_EQ(QSDKHelper::LoadChannelIDFromConfig(), "store_07");
    EXPECT_EQ(QSDKHelper::GetInstallChannelID(), "store_07");
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(QSDKHelperTest, ARecordThatNoLongerMatchesGivesWayToThePackagedId)
{
    // Each change breaks one input of the checksum; the last edits the id in the record and leaves
    // the checksum as it was.
    const std::function<void()> changes[] = {
        [] { DeviceServices::SetDeviceUniqueIdentifier("device-2"); },
        [] { Ostrel::Application::SetIdentifier("com.other.client"); },
        [] { QSDKHelper::SetChannelChecksumToken("zzz"); },
        [this]
        {
            std::string text = ReadFile(Record());
            text.replace(text.find("store_07"), 8, "store_08");
            WriteFile(Record(), text);
        },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i)
    {
        SCOPED_TRACE(i);
        // All inputs go back to their first values before the record is saved, so it is valid
        // until the change below.
        DeviceServices::SetDeviceUniqueIdentifier("device-1");
        Ostrel::Application::SetIdentifier("com.kthost.client");
        QSDKHelper::SetChannelChecksumToken(m_defaultToken);
        QSDKHelper::SaveChannelIDToConfig("store_07");
        WriteStreamingAsset("channel.ini", "channel=store_99");
        changes[i]();
        EXPECT_EQ(QSDKHelper::LoadChannelIDFromConfig(), "");
        QSDKHelper::InitChannelID();
        EXPECT_EQ(QSDKHelper::GetInstallChannelID(), "store_99");
        EXPECT_EQ(QSDKHelper::LoadChannelIDFromConfig(), "store_99") << "recorded again for this device";
    }
}

TEST_F(QSDKHelperTest, ThePackagedFileGivesTheTextAfterTheFirstEqualsOfItsFirstLine)
{
    // The split is at the first equals sign: a=b=c gives b=c. Spaces at the end go, those at the
    // start stay, and a first line that is empty or has no equals sign gives nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"a=b=c  \nd=e", "b=c"}, {"=x", "x"}, {"k= lead", " lead"},
        {"no equals\nk=v", ""},  {"", ""},    {"k=\n", ""},
        {"\nk=v", ""},
    };
    for (const auto& [text, id] : cases)
    {
        WriteStreamingAsset("channel.ini", text);
        EXPECT_EQ(QSDKHelper::LoadOriginalChannelID(), id) << text;
    }
    std::filesystem::remove(m_root / "Data/StreamingAssets/channel.ini");
    EXPECT_EQ(QSDKHelper::LoadOriginalChannelID(), "");
    // Nothing to settle: the id is empty and nothing is recorded.
    EXPECT_EQ(QSDKHelper::GetInstallChannelID(), "");
    EXPECT_FALSE(std::filesystem::exists(Record()));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(QSDKHelperTest, UnreadableRecordsGiveNoIdMalformedOnesSilently)
{
    for (const char* text : {"", "not xml <", "<qsdk_channel channel=\"a\"/>", "<other channel=\"a\"/>"})
    {
        WriteFile(Record(), text);
        EXPECT_EQ(QSDKHelper::LoadChannelIDFromConfig(), "") << text;
    }
    EXPECT_THAT(Errors(), IsEmpty());

    std::filesystem::remove(Record());
    // A folder in the record's place exists but cannot be read, which is logged, unlike the
    // malformed texts above. It also blocks the write further down.
    std::filesystem::create_directories(Record());
    EXPECT_EQ(QSDKHelper::LoadChannelIDFromConfig(), "");
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("LoadChannelIDFromConfig: cannot read")));

    m_logs.clear();
    QSDKHelper::SaveChannelIDToConfig("store_07");
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("SaveChannelIDToConfig: cannot write")));
}

TEST_F(QSDKHelperTest, TheForceExternalMarkerIsCopiedWhenPackaged)
{
    const std::filesystem::path persistent = m_root / "persistent";
    Ostrel::Application::SetPersistentDataPath(persistent.string());
    QSDKHelper::PreUpdateInit();
    EXPECT_FALSE(std::filesystem::exists(persistent)) << "nothing to copy";

    WriteStreamingAsset("channel.forceexternal.flag", "");
    QSDKHelper::PreUpdateInit();
    // The packaged marker is empty but the copy holds the word true, so the content is written and
    // not copied.
    EXPECT_EQ(ReadFile(persistent / "channel.forceexternal.flag"), "true") << "the folder is made";
    EXPECT_THAT(Errors(), IsEmpty());

    // A plain file where the folder belongs.
    const std::filesystem::path blocked = m_root / "blocked";
    WriteFile(blocked, "");
    Ostrel::Application::SetPersistentDataPath(blocked.string());
    QSDKHelper::InitExternalChannelFlag();
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("InitExternalChannelFlag: cannot write")));
}

} // namespace
