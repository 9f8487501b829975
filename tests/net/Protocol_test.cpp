// Framing: the frame bytes, the incremental decoder under any chunking, the
// refused frames with their log texts, the nested-frame decoder and the
// pools of received objects.
#include "net/vexo/CommonData.h"
#include "net/vexo/DirInfo.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/ProtocolException.h"
#include "net/vexo/io/Stream.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

using VEXO::CommonData;
using VEXO::DirInfo;
using VEXO::Common::Octets;
using VEXO::Common::OctetsStream;
using VEXO::IO::Protocol;
using VEXO::IO::ProtocolException;
using VEXO::IO::Stream;
using Bytes = std::vector<std::uint8_t>;

// Fixture for tests that touch process-wide state: the log handlers, the two object pools and the
// protocol size limit. SetUp empties the pools and TearDown empties them again and restores the
// limit, so the exact pool counts and log counts that the tests compare do not depend on which
// test ran before.
class ProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        // The handler captures this, so TearDown has to remove it before the fixture is destroyed;
        // a later log line would otherwise write into a dead m_logs.
        m_handler = Ostrel::EngineLog::AddHandler(
            [this](const std::string& text, const std::string&, Ostrel::LogType) { m_logs.push_back(text); });
        // Several tests expect an exact count such as 0 or 1, which holds only when both pools
        // start empty.
        Protocol::ClearCommonDataCache();
        Stream::ClearCache();
    }
    void TearDown() override
    {
        Ostrel::EngineLog::RemoveHandler(m_handler);
        Ostrel::EngineLog::SetEchoToStderr(true);
        // The limit is static and outlives the fixture. The size cases here depend on the default
        // of 10485760 bytes.
        Protocol::SetMaxProtocolSize(Protocol::DefaultMaxProtocolSize);
        Protocol::ClearCommonDataCache();
        Stream::ClearCache();
    }

    // Builds the wire form through the real encoder: compact type, compact length, then the body.
    // FrameBytes pins that encoder to literal bytes, so the other tests may use this to make their
    // input.
    static Bytes Frame(std::int32_t type, const Bytes& body)
    {
        CommonData data(type, std::make_shared<OctetsStream>(Octets(std::span<const std::uint8_t>(body))));
        return data.Encode()->getBytes();
    }

    // A protocol of another class and a CommonData without data both give an empty result, so
    // comparing with an empty body does not tell these cases apart. Tests that care check the type
    // as well.
    static Bytes BodyOf(const std::shared_ptr<Protocol>& p)
    {
        const auto data = std::dynamic_pointer_cast<CommonData>(p);
        return data != nullptr && data->GetData() != nullptr ? data->GetData()->getBytes() : Bytes{};
    }

    // Feeds the bytes in the given chunk sizes and decodes after every
    // append, as a session does.
    static std::vector<std::shared_ptr<Protocol>> Feed(const Bytes& bytes,
                                                       const std::vector<std::size_t>& chunks)
    {
        // One stream serves the whole feed: the bytes of an unfinished frame and the state of its
        // header check must carry over from one append to the next.
        Stream ism(nullptr);
        std::vector<std::shared_ptr<Protocol>> out;
        std::size_t at = 0;
        for (std::size_t chunk : chunks)
        {
            // Cuts the last chunk to what is left, so a chunk list may add up to more than the
            // input. With 10 bytes and chunks 6 and 600, the second append takes 4.
            const std::size_t n = std::min(chunk, bytes.size() - at);
            ism.push_bytes(std::span<const std::uint8_t>(bytes).subspan(at, n));
            at += n;
            // One append can complete several frames, so decoding repeats until Decode returns
            // null, which means that the remaining bytes hold no whole frame yet.
            while (auto p = Protocol::Decode(ism))
                out.push_back(p);
        }
        // Catches a chunk list that adds up to less than the input. It is an EXPECT because the
        // fatal ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(at, bytes.size());
        return out;
    }

    std::vector<std::string> m_logs;
    // The number AddHandler gave out; TearDown needs it to remove this handler.
    int m_handler = 0;
};

TEST_F(ProtocolTest, FrameBytes)
{
    EXPECT_EQ(Frame(1, {1, 2, 3}), (Bytes{0x01, 0x03, 0x01, 0x02, 0x03}));
    // 8192 is 0x2000 and takes the four-byte length form, marked by 0xC0 in the first byte:
    // 0xC0002000.
    const Bytes big = Frame(1, Bytes(8192, 7));
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 5), (Bytes{0x01, 0xC0, 0x00, 0x20, 0x00}));
    // Two-byte forms have the top bit set: type 300 is 0x012C and becomes 0x81 0x2C, and length 64
    // becomes 0x80 0x40. The header is thus 4 bytes long.
    const Bytes small = Frame(300, Bytes(64, 7));
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 4), (Bytes{0x81, 0x2C, 0x80, 0x40}));
    EXPECT_EQ(small.size(), 4u + 64u);
}

TEST_F(ProtocolTest, AnyChunkingGivesTheSameProtocols)
{
    Bytes stream;
    // The frames mix header sizes: 3 fits a one-byte length, 200 needs two bytes and 9000 needs
    // four, while type 5000 needs two. The empty body checks that a frame can end with its header,
    // and the last small frame shows that the long one was consumed exactly.
    const std::vector<std::pair<std::int32_t, Bytes>> frames = {
        {1, {1, 2, 3}}, {34, Bytes(200, 9)}, {90, {}}, {5000, Bytes(9000, 4)}, {2, {0xFF}}};
    for (const auto& [type, body] : frames)
    {
        const Bytes f = Frame(type, body);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // The fixed seed gives the same cuts on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 rng(17);
    // The two extremes come first: everything in one append, and one byte per append, which cuts
    // inside each multi-byte type and length.
    std::vector<std::vector<std::size_t>> chunkings = {{stream.size()},
                                                       std::vector<std::size_t>(stream.size(), 1)};
    for (int i = 0; i < 20; ++i)
    {
        std::vector<std::size_t> chunks;
        // The last random chunk may reach past the end of the stream; Feed trims it.
        for (std::size_t total = 0; total < stream.size();)
        {
            chunks.push_back(std::uniform_int_distribution<std::size_t>(1, 600)(rng));
            total += chunks.back();
        }
        chunkings.push_back(chunks);
    }
    for (const auto& chunks : chunkings)
    {
        const auto got = Feed(stream, chunks);
        // Fatal, because the loop below indexes got by the positions of frames.
        ASSERT_EQ(got.size(), frames.size()) << chunks.size() << " chunks";
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ(got[i]->getProtocolType(), frames[i].first);
            EXPECT_EQ(BodyOf(got[i]), frames[i].second);
        }
    }
}

TEST_F(ProtocolTest, AFrameFedByteByByteComesOnItsLastByteAfterOneHeaderCheck)
{
    const Bytes frame = Frame(7, {1, 2, 3, 4});
    Stream ism(nullptr);
    // The frame is 07 04 01 02 03 04. After byte 0 only the type is there and the check is still
    // due (check_policy true). From byte 1 to byte 4 the header has passed and the flag is false,
    // so it is not checked again. Byte 5 completes the frame, and the flag returns to true for the
    // next one.
    for (std::size_t i = 0; i < frame.size(); ++i)
    {
        ism.push_bytes(std::span<const std::uint8_t>(&frame[i], 1));
        const auto p = Protocol::Decode(ism);
        // The header (type and length) is complete after the second byte.
        EXPECT_EQ(ism.check_policy, i < 1 || i + 1 == frame.size()) << i;
        EXPECT_EQ(p != nullptr, i + 1 == frame.size()) << i;
    }
    // Nothing of the frame may stay unread, or the next header would start at the wrong byte.
    EXPECT_TRUE(ism.eos());
}

TEST_F(ProtocolTest, TwoFramesInOneReadComeInOrder)
{
    Bytes two = Frame(3, {1});
    const Bytes second = Frame(4, {2, 2});
    two.insert(two.end(), second.begin(), second.end());
    // Both frames arrive in a single append, so the second must be decoded without waiting for
    // more input.
    const auto got = Feed(two, {two.size()});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->getProtocolType(), 3);
    EXPECT_EQ(got[1]->getProtocolType(), 4);
}

TEST_F(ProtocolTest, RefusedFramesEndTheConnectionWithTheirTexts)
{
    // The two size cases hold nothing but a header, so they must be refused before any body
    // arrives. 0xC0A00001 is length 10485761, one over the default limit. 0xE0 announces a
    // four-byte length after it, and 0x80000000 must count as 2147483648, not as a negative number
    // that slips under the limit. Type 7101 is 0x1BBD, sent as 0x9B 0xBD.
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* text;
    } cases[] = {
        {"type 0", {0x00, 0x00}, "Protocol Decode Invalid Type: type=0"},
        {"one past the limit",
         {0x01, 0xC0, 0xA0, 0x00, 0x01},
         "Protocol Decode Invalid Size: type=PROTOCOL_CHALLENGE, size=10485761"},
        {"a length of 2^31",
         {0x05, 0xE0, 0x80, 0x00, 0x00, 0x00},
         "Protocol Decode Invalid Size: type=5, size=2147483648"},
        {"a DirInfo too short for its fields",
         {0x80 | (7101 >> 8), 7101 & 0xFF, 0x03, 0x00, 0x00, 0x00},
         "Protocol Decode Unmarshal Error: type=7101, size=3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is shared by the cases, and each one expects exactly one line.
        m_logs.clear();
        // A fresh stream for each case, so nothing left by a refused frame reaches the next.
        Stream ism(nullptr);
        ism.push_bytes(c.bytes);
        try
        {
            Protocol::Decode(ism);
            // Reached only when Decode returns, with a protocol or with null: waiting for more
            // bytes counts as a failure here too.
            ADD_FAILURE() << "accepted";
        }
        catch (const ProtocolException& e)
        {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        ASSERT_EQ(m_logs.size(), 1u);
        EXPECT_EQ(m_logs[0], c.text);
    }
}

TEST_F(ProtocolTest, TheSizeLimitItselfIsAccepted)
{
    Stream ism(nullptr);
    ism.push_bytes(Bytes{0x01, 0xC0, 0xA0, 0x00, 0x00});
    // Null without an exception means that the header passed and the body is awaited: 0xC0A00000
    // is 10485760, equal to the limit.
    EXPECT_EQ(Protocol::Decode(ism), nullptr);
    EXPECT_FALSE(ism.check_policy);
    // The accepted length is kept in the stream, so later calls need not check the header again.
    EXPECT_EQ(ism.checked_size, 10485760);
    // No body stream is taken while the body is missing.
    EXPECT_EQ(Stream::CacheCount(), 0u);
}

TEST_F(ProtocolTest, AnUnmarshalErrorAfterAnEarlierHeaderCheckShowsSizeZero)
{
    Stream ism(nullptr);
    // Type and length without the body: the header check runs in this first call and passes.
    ism.push_bytes(Bytes{0x80 | (7101 >> 8), 7101 & 0xFF, 0x03});
    EXPECT_EQ(Protocol::Decode(ism), nullptr);
    ism.push_bytes(Bytes{0x00, 0x00, 0x00});
    EXPECT_THROW(Protocol::Decode(ism), ProtocolException);
    // The text shows the size only when the header was checked in the same call. Here the failing
    // call skipped the check, so it reports 0 although the length byte says 3; the same frame fed
    // at once reports size=3.
    EXPECT_EQ(m_logs.back(), "Protocol Decode Unmarshal Error: type=7101, size=0");
}

TEST_F(ProtocolTest, DirInfoRoundTrip)
{
    DirInfo info;
    info.serverList.setString("servers");
    info.version.setString("v");
    // The largest 32-bit value shows that the field stays unsigned through encoding and decoding.
    info.versionListLength = 0xFFFFFFFF;
    const Bytes frame = info.Encode()->getBytes();
    const auto got = Feed(frame, {frame.size()});
    ASSERT_EQ(got.size(), 1u);
    // For type 7101 the decoder must build a DirInfo; a CommonData with the raw body would make
    // this cast null.
    const auto dir = std::dynamic_pointer_cast<DirInfo>(got[0]);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->serverList.getString(), "servers");
    EXPECT_EQ(dir->version.getString(), "v");
    EXPECT_EQ(dir->versionList.size(), 0);
    EXPECT_EQ(dir->versionListLength, 0xFFFFFFFFu);
    // The body stream that nobody kept went back to the pool.
    EXPECT_EQ(Stream::CacheCount(), 1u);
}

TEST_F(ProtocolTest, DecodeMarshalReturnsNoneAndLogsForAShortFrame)
{
    // A nested frame that is cut short gives null and a log line instead of an exception. Empty
    // input leaves the type at 0 in the text; the second case reads type 0x22 but finds one body
    // byte where the length promises five.
    const struct
    {
        Bytes bytes;
        const char* text;
    } cases[] = {
        {{}, "Protocol decode error, type 0"},
        {{0x22, 0x05, 0x01}, "Protocol decode error, type PROTOCOL_GAMEDATASEND"},
    };
    for (const auto& c : cases)
    {
        m_logs.clear();
        EXPECT_EQ(Protocol::DecodeMarshal(Octets(std::span<const std::uint8_t>(c.bytes))), nullptr);
        ASSERT_EQ(m_logs.size(), 1u);
        EXPECT_EQ(m_logs[0], c.text);
    }
    const Bytes inner = Frame(90, {0x01});
    const auto p = Protocol::DecodeMarshal(Octets(std::span<const std::uint8_t>(inner)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getProtocolType(), 90);
    EXPECT_EQ(BodyOf(p), Bytes{0x01});
}

TEST_F(ProtocolTest, PoolsAreLastInFirstOutBoundedAndClearedAtStop)
{
    auto first = std::dynamic_pointer_cast<CommonData>(Protocol::Create(5));
    ASSERT_NE(first, nullptr);
    Protocol::AddCommonDataToCache(first);
    // The object released last comes back, now carrying the new type. The test still holds it in
    // first, so comparing the pointers proves the reuse.
    EXPECT_EQ(Protocol::Create(6), first);
    EXPECT_EQ(first->getProtocolType(), 6);
    EXPECT_NE(std::dynamic_pointer_cast<DirInfo>(Protocol::Create(7101)), nullptr);

    // Five more than the bound are released; the surplus is dropped and the count stops at the
    // bound.
    for (std::size_t i = 0; i < Protocol::MaxPooledCommonData + 5; ++i)
        Protocol::AddCommonDataToCache(std::make_shared<CommonData>(1));
    EXPECT_EQ(Protocol::CommonDataCacheCount(), Protocol::MaxPooledCommonData);

    auto stream = Stream::GetFromCahceOrNew(nullptr, 10);
    // Leaves bytes and a cleared flag behind, so the checks after the reuse can show that both are
    // reset.
    stream->push_bytes(Bytes{1, 2});
    stream->check_policy = false;
    Stream::AddToCache(stream);
    // A stream with a capacity over the bound is not pooled, so the count stays at 1.
    Stream::AddToCache(std::make_shared<Stream>(nullptr, Stream::MaxPooledCapacity + 1));
    EXPECT_EQ(Stream::CacheCount(), 1u);
    // Asks for more than the 10 bytes requested at first: the pooled stream must grow instead of
    // being handed out too small.
    const auto reused = Stream::GetFromCahceOrNew(nullptr, 300);
    EXPECT_EQ(reused, stream);
    EXPECT_EQ(reused->size(), 0);
    EXPECT_TRUE(reused->check_policy);
    EXPECT_GE(reused->capacity(), 300);
    // Puts the stream back so that ClearAll finds something in both pools.
    Stream::AddToCache(reused);

    StopGameCleaner::ClearAll();
    EXPECT_EQ(Protocol::CommonDataCacheCount(), 0u);
    EXPECT_EQ(Stream::CacheCount(), 0u);
}

// A second release of an object that is still in its pool would hand it to
// two frames: it is refused and logged, and the pools stay usable.
TEST_F(ProtocolTest, ASecondReleaseIsRefusedAndLogged)
{
    auto data = std::dynamic_pointer_cast<CommonData>(Protocol::Create(5));
    ASSERT_NE(data, nullptr);
    Protocol::AddCommonDataToCache(data);
    EXPECT_TRUE(m_logs.empty());
    Protocol::AddCommonDataToCache(data);
    EXPECT_EQ(Protocol::CommonDataCacheCount(), 1u);
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_NE(m_logs[0].find("released twice"), std::string::npos) << m_logs[0];
    // Two creates follow the double release. The first takes the pooled object and the second must
    // get a new one, or two users would share one body.
    const auto first = Protocol::Create(6);
    const auto second = Protocol::Create(7);
    EXPECT_EQ(first, data);
    EXPECT_NE(second, first);
    // Taken out again, it may be released again.
    Protocol::AddCommonDataToCache(data);
    EXPECT_EQ(Protocol::CommonDataCacheCount(), 1u);

    auto stream = Stream::GetFromCahceOrNew(nullptr, 10);
    Stream::AddToCache(stream);
    Stream::AddToCache(stream);
    EXPECT_EQ(Stream::CacheCount(), 1u);
    ASSERT_EQ(m_logs.size(), 2u);
    EXPECT_NE(m_logs[1].find("returned twice"), std::string::npos) << m_logs[1];
    // The first call empties the pool, so the second has to make a new stream.
    EXPECT_EQ(Stream::GetFromCahceOrNew(nullptr, 10), stream);
    EXPECT_NE(Stream::GetFromCahceOrNew(nullptr, 10), stream);

    // After a stop empties the pools, a held object goes back once more.
    StopGameCleaner::ClearAll();
    // The object was in the pool when ClearAll ran. Clearing must also drop its mark as pooled, or
    // this release would be taken for a second one and logged.
    Protocol::AddCommonDataToCache(data);
    EXPECT_EQ(Protocol::CommonDataCacheCount(), 1u);
    EXPECT_EQ(m_logs.size(), 2u);
}

TEST_F(ProtocolTest, CommonDataCannotBeCloned)
{
    CommonData data(1);
    // Clone refuses by throwing; no null or partial copy is returned.
    EXPECT_THROW(data.Clone(), std::logic_error);
}

} // namespace
