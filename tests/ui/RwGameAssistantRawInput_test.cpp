// The assistant pipe's receiver without a device: frames fed in chunks
// through the receive buffer, the integer and text parameters, unknown and
// registered types, frames that can never fit, pause, and sends without a
// connection.
#include "ui/RwGameAssistantRawInput.h"

#include "platform/engine/EngineLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace RWGameAssistant;

// Builds one wire frame: a 32-bit length, lowest byte first, then the text with no terminator. The
// length counts only the text, so "KEYDOWN:30" gives 0A 00 00 00 and ten characters, 14 bytes in
// all.
std::string Frame(const std::string& text)
{
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string bytes{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                      static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    return bytes + text;
}

// Feeds bytes as one read; answers what the receiver answers.
bool Feed(RwGameAssistantRawInput& input, const std::string& bytes)
{
    // The space has to be asked for again before each read, since accepted bytes change what is
    // free. Bytes beyond it are cut off without a failure here, so a caller must pass chunks that
    // fit.
    const std::span<std::uint8_t> space = input.FreeReceiveSpace();
    const std::size_t n = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), n);
    return input.AcceptReceivedBytes(n);
}

// What one message should hold. An empty optional in data stands for a null pointer in the
// message, which is not the same as a present but empty string.
struct Expected
{
    int type;
    MessageParamFormat format;
    int arg1, arg2, arg3;
    std::optional<std::string> data;
};

// Takes the messages out of the queue, so a second call sees only what arrived in between. The
// ASSERT on the count leaves this helper only, not the calling test; it keeps the loop from
// indexing past the end.
void ExpectMessages(RwGameAssistantRawInput& input, const std::vector<Expected>& expected,
                    const std::string& what)
{
    std::vector<ReceivedMessage> messages;
    input.GetMessages(messages);
    ASSERT_EQ(messages.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const ReceivedMessage& m = messages[i];
        const Expected& e = expected[i];
        EXPECT_EQ(m.type, e.type) << what << " #" << i;
        EXPECT_EQ(m.paramFormat, e.format) << what << " #" << i;
        EXPECT_EQ(m.arg1, e.arg1) << what << " #" << i;
        EXPECT_EQ(m.arg2, e.arg2) << what << " #" << i;
        EXPECT_EQ(m.arg3, e.arg3) << what << " #" << i;
        EXPECT_EQ(m.data != nullptr, e.data.has_value()) << what << " #" << i;
        if (m.data && e.data)
        {
            EXPECT_EQ(*m.data, *e.data) << what << " #" << i;
        }
    }
}

// The echo switch is static and outlives a test, so TearDown turns it back on for whatever runs
// next in the same process.
class RawInputTest : public ::testing::Test
{
protected:
    void SetUp() override { Ostrel::EngineLog::SetEchoToStderr(false); }
    void TearDown() override { Ostrel::EngineLog::SetEchoToStderr(true); }
};

constexpr auto Ints = MessageParamFormat::Integers;
constexpr auto None = MessageParamFormat::Invalid;

// Pins down the number parser. Digits build up a value, a minus anywhere in the field negates it,
// and any other character starts it again: "3-0" gives -30, "12x34" gives 34 and "12 " ends at 0.
// Overflow wraps at 32 bits, so 4294967297, which is 2^32 + 1, gives 1.
TEST_F(RawInputTest, FramesAndIntegerParameters)
{
    struct Case
    {
        const char* what;
        std::string text;
        Expected expected;
    };
    // An empty name and an unknown name both give type 0; only the format tells them apart,
    // Integers for the first and Invalid for the second.
    const std::vector<Case> cases = {
        {"key down", "KEYDOWN:30", {1, Ints, 30, 0, 0, {}}},
        {"sys key up", "SYSKEYUP:28", {4, Ints, 28, 0, 0, {}}},
        {"mouse move", "MOUSEMOVE:640|-12", {11, Ints, 640, -12, 0, {}}},
        {"wheel", "MOUSEWHEEL:0|0|-120", {12, Ints, 0, 0, -120, {}}},
        {"fourth field ignored", "MBUTTONUP:1|2|3|4", {10, Ints, 1, 2, 3, {}}},
        {"minus anywhere", "KEYDOWN:3-0", {1, Ints, -30, 0, 0, {}}},
        {"other character drops digits", "KEYDOWN:12x34", {1, Ints, 34, 0, 0, {}}},
        {"trailing other character", "KEYDOWN:12 ", {1, Ints, 0, 0, 0, {}}},
        {"empty fields", "MOUSEMOVE:|7", {11, Ints, 0, 7, 0, {}}},
        {"no parameters", "LBUTTONDOWN", {5, Ints, 0, 0, 0, {}}},
        {"wraps at 32 bits", "KEYDOWN:4294967297", {1, Ints, 1, 0, 0, {}}},
        {"2^31 wraps negative", "KEYDOWN:2147483648", {1, Ints, INT_MIN, 0, 0, {}}},
        {"long digit run", "KEYDOWN:99999999999999999999999", {1, Ints, -159383553, 0, 0, {}}},
        {"empty name is type 0", ":5|6", {0, Ints, 5, 6, 0, {}}},
        {"empty frame", "", {0, Ints, 0, 0, 0, {}}},
        {"unknown type", "KEYPRESS:30|1|2", {0, None, 0, 0, 0, {}}},
        {"names match by bytes", "keydown:30", {0, None, 0, 0, 0, {}}},
    };
    for (const Case& c : cases)
    {
        // A new receiver for each case, so bytes left over from one cannot shift the frame
        // boundaries of the next.
        RwGameAssistantRawInput input;
        ASSERT_TRUE(Feed(input, Frame(c.text))) << c.what;
        ExpectMessages(input, {c.expected}, c.what);
    }
}

TEST_F(RawInputTest, ChunkingOfFrames)
{
    const std::string a = Frame("KEYDOWN:30");
    const std::string b = Frame("KEYUP:30");
    struct Case
    {
        const char* what;
        std::vector<std::string> chunks;
        // Messages complete after each chunk.
        std::vector<std::size_t> counts;
    };
    // The first frame is 14 bytes long. A cut at 7 falls after the length and "KEY", a cut at 2
    // falls inside the length itself, and five bytes of the second frame are its length and one
    // letter.
    const std::vector<Case> cases = {
        {"two frames in one read", {a + b}, {2}},
        {"split in the text", {a.substr(0, 7), a.substr(7)}, {0, 1}},
        {"split in the length", {a.substr(0, 2), a.substr(2)}, {0, 1}},
        {"one byte at a time", {}, {}},
        {"frame and a half, then the rest", {a + b.substr(0, 5), b.substr(5)}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        RwGameAssistantRawInput input;
        std::vector<std::string> chunks = c.chunks;
        std::vector<std::size_t> counts = c.counts;
        // The case without chunks is filled in here: 14 reads of one byte, of which only the last
        // completes a message.
        if (chunks.empty())
        {
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                chunks.emplace_back(1, a[i]);
                counts.push_back(i + 1 == a.size() ? 1 : 0);
            }
        }
        for (std::size_t i = 0; i < chunks.size(); ++i)
        {
            ASSERT_TRUE(Feed(input, chunks[i])) << c.what;
            EXPECT_EQ(input.QueuedMessageCount(), counts[i]) << c.what << " after chunk " << i;
            std::vector<ReceivedMessage> drained;
            input.GetMessages(drained);
        }
        // With no partial frame left over, the whole buffer must be free again; a receiver that
        // failed to reclaim consumed bytes would slowly run out of room.
        EXPECT_EQ(input.FreeReceiveSpace().size(), RwGameAssistantRawInput::BufferSize) << c.what;
    }
}

TEST_F(RawInputTest, FrameLengthsAgainstTheBuffer)
{
    // The length field shares the buffer with the text, so the longest text is four bytes shorter
    // than the buffer.
    constexpr std::size_t room = RwGameAssistantRawInput::BufferSize - 4;
    struct Case
    {
        const char* what;
        std::uint32_t length;
        bool accepted;
    };
    // The last two lengths would be negative as signed 32-bit numbers and would slip through a
    // signed "not larger than" test, so they show that the length is compared unsigned.
    const std::vector<Case> cases = {
        {"largest that fits", static_cast<std::uint32_t>(room), true},
        {"one more", static_cast<std::uint32_t>(room + 1), false},
        {"top bit set", 0x80000010u, false},
        {"all ones", 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        RwGameAssistantRawInput input;
        const std::string header{
            static_cast<char>(c.length & 0xFF), static_cast<char>((c.length >> 8) & 0xFF),
            static_cast<char>((c.length >> 16) & 0xFF), static_cast<char>((c.length >> 24) & 0xFF)};
        // The four length bytes alone decide: a frame that cannot fit is refused before any of its
        // text arrives.
        EXPECT_EQ(Feed(input, header), c.accepted) << c.what;
        if (c.accepted)
        {
            // The rest arrives in pieces and completes the frame.
            const std::string body = "KEYDOWN:30" + std::string(c.length - 10, 'x');
            for (std::size_t at = 0; at < body.size(); at += 4096)
                ASSERT_TRUE(Feed(input, body.substr(at, 4096))) << c.what;
            // The filling of x characters follows the digits and resets the number, so arg1 is 0
            // and not 30.
            ExpectMessages(input, {{1, Ints, 0, 0, 0, {}}}, c.what);
        }
    }
}

TEST_F(RawInputTest, FramesBeforeOneThatCanNeverFitAreKept)
{
    RwGameAssistantRawInput input;
    // The second length is 0x7FFFFFFF, too large even as a signed number. The false answer
    // concerns that frame only; the message parsed before it in the same read stays queued.
    EXPECT_FALSE(Feed(input, Frame("KEYDOWN:30") + std::string("\xff\xff\xff\x7f", 4)));
    ExpectMessages(input, {{1, Ints, 30, 0, 0, {}}}, "kept");
    input.ResetReceiveBuffer();
    EXPECT_TRUE(Feed(input, Frame("KEYUP:30")));
    ExpectMessages(input, {{2, Ints, 30, 0, 0, {}}}, "after the reset");
}

TEST_F(RawInputTest, RegisteredTypesAndTextParameters)
{
    RwGameAssistantRawInput input;
    // Numbers are given out in the order of registration, starting at 14 on a new receiver.
    const int text = input.RegisterNewMessageType("Chat", MessageParamFormat::String);
    const int numbers = input.RegisterNewMessageType("Pad", MessageParamFormat::Integers);
    const int bare = input.RegisterNewMessageType("Ping", MessageParamFormat::Invalid);
    EXPECT_EQ(text, 14);
    EXPECT_EQ(numbers, 15);
    EXPECT_EQ(bare, 16);
    // A String type takes everything after the first colon as it stands, further colons and bars
    // included. No colon gives null data, a bare colon an empty string, and the invalid byte FF
    // becomes the UTF-8 replacement character EF BF BD. An Invalid type still arrives as a
    // message, but without its parameters.
    ASSERT_TRUE(Feed(input, Frame("Chat:h\xc3\xa9llo:x|1") + Frame("Chat") + Frame("Chat:") +
                                Frame("Chat:a\xff") + Frame("Pad:1|2|3") + Frame("Ping:9|9")));
    ExpectMessages(input,
                   {{text, MessageParamFormat::String, 0, 0, 0, "h\xc3\xa9llo:x|1"},
                    {text, MessageParamFormat::String, 0, 0, 0, {}},
                    {text, MessageParamFormat::String, 0, 0, 0, ""},
                    {text, MessageParamFormat::String, 0, 0, 0, "a\xef\xbf\xbd"},
                    {numbers, Ints, 1, 2, 3, {}},
                    {bare, None, 0, 0, 0, {}}},
                   "registered");
}

TEST_F(RawInputTest, PerformanceTextIsStoredNotQueued)
{
    RwGameAssistantRawInput input;
    EXPECT_EQ(input.PerformanceData(), "");
    // The text is kept whole, bar included, and never reaches GetMessages; it has to be read
    // through PerformanceData.
    ASSERT_TRUE(Feed(input, Frame("getPerformance:cpu=3|gpu=4")));
    EXPECT_EQ(input.QueuedMessageCount(), 0u);
    EXPECT_EQ(input.PerformanceData(), "cpu=3|gpu=4");
}

TEST_F(RawInputTest, PauseDropsMessages)
{
    RwGameAssistantRawInput input;
    ASSERT_TRUE(Feed(input, Frame("KEYDOWN:30")));
    // Pausing also throws away what was already waiting. Later frames are still parsed and
    // accepted, so the stream stays in step and performance text is still stored, but their
    // messages are lost: after the resume only 32 comes out, not 30 or 31.
    input.SetPause(true);
    EXPECT_EQ(input.QueuedMessageCount(), 0u);
    ASSERT_TRUE(Feed(input, Frame("KEYDOWN:31") + Frame("getPerformance:p")));
    EXPECT_EQ(input.QueuedMessageCount(), 0u);
    EXPECT_EQ(input.PerformanceData(), "p");
    input.SetPause(false);
    ASSERT_TRUE(Feed(input, Frame("KEYDOWN:32")));
    ExpectMessages(input, {{1, Ints, 32, 0, 0, {}}}, "resumed");
}

TEST_F(RawInputTest, SendingWithoutAConnection)
{
    RwGameAssistantRawInput input;
    EXPECT_FALSE(input.Connected());
    EXPECT_FALSE(input.SendData("ShowCursor:1"));
    EXPECT_FALSE(input.SendMessage({SentMessageType::SetCursorPos, 1, 2}));
    // A type outside the known range throws even with no connection, where a valid one merely
    // returns false.
    EXPECT_THROW(input.SendMessage({static_cast<SentMessageType>(7), 0, 0}), std::invalid_argument);
}

} // namespace
