// MD5 (RFC 1321 test suite) of byte arrays, streams and files, SHA-1
// (FIPS 180 examples) of texts and of bytes followed by a secret with the
// shared hasher, and zlib round trips with exact, too small and too large
// stated sizes, corrupt streams, stated sizes refused before anything is
// allocated, and the zeroed tail of the caller's buffer.
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/native/ZlibExports.h"
#include "resources/MD5Helper.h"
#include "resources/SHA1Util.h"
#include "resources/ZlibWrapper.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PackTree.h"
#include "tests/support/VectorStream.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct DigestCase
{
    std::string input;
    const char* digest;
};

const std::string Digits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

TEST(MD5Helper, RfcVectorsForBytesStreamsAndFiles)
{
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {Digits, "57edf4a22be3c955ac49da2e2107b67a"},
    };
    PackTree tree;
    for (const DigestCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(MD5Helper::CalcMD5(Bytes(c.input)), c.digest);
        tree.Write("f.bin", c.input);
        EXPECT_EQ(MD5Helper::CalcFileMD5(tree.Path("f.bin")), c.digest);
        // A stream is digested from its position: skip a prefix, in short
        // pieces.
        VectorStream stream(Bytes("prefix" + c.input), true, 7);
        stream.SetPosition(6);
        EXPECT_EQ(MD5Helper::CalcMD5(stream), c.digest);
    }
}

TEST(MD5Helper, FileErrorsAreRaised)
{
    PackTree tree;
    EXPECT_THROW(MD5Helper::CalcFileMD5(tree.Path("missing.bin")), IOException);
    EXPECT_THROW(MD5Helper::CalcFileMD5(tree.Root().string()), IOException);
}

TEST(SHA1Util, VectorsOfTextsAndOfBytesWithASecret)
{
    const DigestCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const DigestCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(SHA1Util::SHA1_Hash(c.input), c.digest);
        // The bytes and the secret are digested as one message, wherever
        // they are split.
        for (std::size_t split = 0; split <= c.input.size(); split += 13)
            EXPECT_EQ(SHA1Util::SHA1_Hash(Bytes(c.input.substr(0, split)), c.input.substr(split)), c.digest);
    }
    EXPECT_TRUE(SHA1Util::HasHasher());
    SHA1Util::Dispose();
    EXPECT_FALSE(SHA1Util::HasHasher());
    EXPECT_EQ(SHA1Util::SHA1_Hash("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    SHA1Util::Dispose();
    SHA1Util::Initialize();
    EXPECT_TRUE(SHA1Util::HasHasher());
}

class Zlib : public ::testing::Test
{
protected:
    // The stream of original through the wrapper, with room to spare: the
    // zeros behind the stream are ignored when it is inflated.
    static std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& original)
    {
        const auto padded = ZlibWrapper::compress(original, static_cast<std::int32_t>(original.size() + 64));
        EXPECT_TRUE(padded.has_value());
        return padded.value_or(std::vector<std::uint8_t>{});
    }
};

TEST_F(Zlib, RoundTripsAtTheStatedSize)
{
    std::vector<std::uint8_t> mixed(100000);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, Bytes("a"), Bytes(std::string(70000, 'z')), mixed};
    for (const auto& original : inputs)
    {
        SCOPED_TRACE(original.size());
        const std::vector<std::uint8_t> stream = Compressed(original);
        const auto back = ZlibWrapper::uncompress(stream, static_cast<std::int32_t>(original.size()));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, original);
    }
}

TEST_F(Zlib, WrongStatedSizesAndCorruptStreams)
{
    const std::vector<std::uint8_t> original = Bytes("hello hello hello zlib");
    const std::vector<std::uint8_t> stream = Compressed(original);
    // Too small: none.
    EXPECT_FALSE(ZlibWrapper::uncompress(stream, static_cast<std::int32_t>(original.size() - 1)).has_value());
    // Too large: the bytes, then zeros.
    const auto larger = ZlibWrapper::uncompress(stream, static_cast<std::int32_t>(original.size() + 10));
    ASSERT_TRUE(larger.has_value());
    ASSERT_EQ(larger->size(), original.size() + 10);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), larger->begin()));
    EXPECT_EQ(std::count(larger->begin() + static_cast<long>(original.size()), larger->end(), 0), 10);
    // Corrupt or cut streams, negative sizes.
    std::vector<std::uint8_t> corrupt = stream;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[0] ^= 0x01;
    EXPECT_FALSE(ZlibWrapper::uncompress(corrupt, 1000).has_value());
    EXPECT_FALSE(ZlibWrapper::uncompress(std::span(stream).first(8), 1000).has_value());
    EXPECT_FALSE(ZlibWrapper::uncompress(Bytes("not zlib"), 1000).has_value());
    EXPECT_FALSE(ZlibWrapper::uncompress(stream, -1).has_value());
    // A compressed stream that does not fit.
    EXPECT_FALSE(ZlibWrapper::compress(Bytes(std::string(1000, 'x')), 4).has_value());
    EXPECT_FALSE(ZlibWrapper::compress(original, -1).has_value());
}

// A stated size above the cap, or (to inflate) above what the input can
// inflate to, is refused with a warning before the output is allocated.
TEST_F(Zlib, StatedSizesAreCheckedBeforeAllocating)
{
    std::vector<std::string> warnings;
    // Log handlers hear the engine's main thread at once: this one.
    Ostrel::Engine::Instance().Reset();
    Ostrel::EngineLog::SetEchoToStderr(false);
    const int handler = Ostrel::EngineLog::AddHandler(
        [&](const std::string& text, const std::string&, Ostrel::LogType type)
        {
            if (type == Ostrel::LogType::Warning)
                warnings.push_back(text);
        });
    const std::vector<std::uint8_t> small = Compressed(Bytes("abc"));
    const std::vector<std::uint8_t> large(70000, 0);
    const std::int32_t smallBound = static_cast<std::int32_t>(small.size() * ZlibWrapper::MaxInflateRatio);
    using Operation = std::function<std::optional<ZlibWrapper::Bytes>()>;
    struct Case
    {
        const char* name;
        Operation run;
        bool allowed;
    } const cases[] = {
        {"huge size of two bytes", [] { return ZlibWrapper::uncompress(Bytes("42"), 2147483647); }, false},
        {"at the inflate bound", [&] { return ZlibWrapper::uncompress(small, smallBound); }, true},
        {"above the inflate bound", [&] { return ZlibWrapper::uncompress(small, smallBound + 1); }, false},
        {"at the cap", [&] { return ZlibWrapper::compress(large, ZlibWrapper::MaxOutputSize); }, true},
        {"inflate above the cap",
         [&] { return ZlibWrapper::uncompress(large, ZlibWrapper::MaxOutputSize + 1); }, false},
        {"deflate above the cap",
         [&] { return ZlibWrapper::compress(large, ZlibWrapper::MaxOutputSize + 1); }, false},
        {"deflate of the largest size",
         [] { return ZlibWrapper::compress(Bytes("42"), std::numeric_limits<std::int32_t>::max()); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        warnings.clear();
        const AllocationCounter counter;
        const auto result = c.run();
        EXPECT_EQ(result.has_value(), c.allowed);
        if (c.allowed)
        {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        EXPECT_LT(AllocationCounter::LargestBytes(), 1u << 20) << "refused sizes allocate nothing large";
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("is refused"), std::string::npos) << warnings[0];
    }
    Ostrel::EngineLog::RemoveHandler(handler);
    Ostrel::EngineLog::SetEchoToStderr(true);
}

TEST_F(Zlib, TheEntriesZeroTheCallersBufferBehindTheirOutput)
{
    const std::vector<std::uint8_t> original = Bytes(std::string(5000, 'k'));
    std::vector<std::uint8_t> buffer(4096, 0xAA);
    ASSERT_EQ(exp_zlib_compress(original.data(), static_cast<std::int32_t>(original.size()), buffer.data(),
                                static_cast<std::int32_t>(buffer.size())),
              1);
    // The stream of 5000 equal bytes is a few dozen bytes; the rest of the
    // buffer is zero.
    EXPECT_EQ(std::count(buffer.begin() + 64, buffer.end(), 0), static_cast<long>(buffer.size() - 64));
    std::vector<std::uint8_t> inflated(6000, 0xAA);
    ASSERT_EQ(exp_zlib_uncompress(buffer.data(), static_cast<std::int32_t>(buffer.size()), inflated.data(),
                                  static_cast<std::int32_t>(inflated.size())),
              1);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), inflated.begin()));
    EXPECT_EQ(std::count(inflated.begin() + 5000, inflated.end(), 0), 1000);
    // A failure zeroes the whole buffer.
    std::vector<std::uint8_t> failed(16, 0xAA);
    EXPECT_EQ(exp_zlib_uncompress(buffer.data(), static_cast<std::int32_t>(buffer.size()), failed.data(), 16),
              0);
    EXPECT_EQ(std::count(failed.begin(), failed.end(), 0), 16);
    EXPECT_EQ(exp_zlib_compress(nullptr, 5, failed.data(), 16), 0);
}

} // namespace
