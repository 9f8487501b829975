// MPPC: the decompressor over hand-built bit strings of the token table,
// the 8192-byte block boundary, the delayed end-of-block code, corrupt
// streams, the bound on what one call may expand to, the compressor's
// block framing and round trips under random chunking, alone and with RC4.
#include "net/vexo/CompressARCFourSecurity.h"
#include "net/vexo/Decompress.h"
#include "net/vexo/Security.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

using VEXO::Common::Security::CompressARCFourSecurity;
using VEXO::Common::Security::Decompress;
using VEXO::Common::Security::DecompressError;
using VEXO::Common::Security::Octets;
using VEXO::Common::Security::Security;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(const Octets& o)
{
    return Bytes(o.buffer()->data(), o.buffer()->data() + o.size());
}

// Bits written most significant first; blanks are ignored; the last byte is
// filled with zero bits.
struct Bits
{
    std::string bits;

    Bits& Put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            bits += ((value >> i) & 1) ? '1' : '0';
        }
        return *this;
    }
    Bits& Literal(std::uint8_t b) { return b < 0x80 ? Put(b, 8) : Put(0x100u | (b & 0x7Fu), 9); }
    Bits& Literals(const std::string& text)
    {
        for (const char c : text)
        {
            Literal(static_cast<std::uint8_t>(c));
        }
        return *this;
    }
    Bits& Raw(const std::string& text)
    {
        for (const char c : text)
        {
            if (c != ' ')
            {
                bits += c;
            }
        }
        return *this;
    }
    Bits& EndOfBlock()
    {
        Raw("1111 000000");
        while (bits.size() % 8 != 0)
        {
            bits += '0';
        }
        return *this;
    }
    Bytes Done() const
    {
        Bytes out((bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < bits.size(); ++i)
        {
            if (bits[i] == '1')
            {
                out[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
            }
        }
        return out;
    }
};

Bytes DecodeWhole(const Bytes& stream, Decompress& decompress)
{
    Octets o{stream};
    return Of(decompress.Update(o));
}

// Passes the bytes through step cut at the given sizes (the rest in one
// last call) and returns everything step gave back.
template <class Step> Bytes InPieces(const Bytes& input, const std::vector<std::size_t>& pieces, Step&& step)
{
    Bytes out;
    std::size_t at = 0;
    for (std::size_t piece = 0; at < input.size(); ++piece)
    {
        const std::size_t left = input.size() - at;
        const std::size_t n = piece < pieces.size() ? std::min(pieces[piece], left) : left;
        Octets o{std::span(input.data() + at, n)};
        const Octets& got = step(o);
        out.insert(out.end(), got.buffer()->data(), got.buffer()->data() + got.size());
        at += n;
    }
    return out;
}

Bytes DecodeInPieces(const Bytes& stream, const std::vector<std::size_t>& pieces)
{
    Decompress decompress;
    return InPieces(stream, pieces, [&](Octets& o) -> Octets& { return decompress.Update(o); });
}

// The length code of 8191: eleven ones, a zero and twelve bits.
const std::string kLength8191 = std::string(11, '1') + "0" + std::string(12, '1');

struct TokenCase
{
    const char* name;
    Bytes stream;
    Bytes expected;
};

std::vector<TokenCase> TokenCases()
{
    const std::string a64(64, 'x');
    std::string a320;
    for (int i = 0; i < 320; ++i)
    {
        a320 += static_cast<char>('a' + i % 26);
    }
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    return {
        {"literal below 0x80", Bits().Raw("0 1100001").EndOfBlock().Done(), text("a")},
        {"literal 0x80 and above", Bits().Raw("10 1001000  10 1111111  10 0000000").EndOfBlock().Done(),
         Bytes{0xC8, 0xFF, 0x80}},
        {"offset 1 length 10 overlaps itself",
         Bits().Raw("0 1100001  1111 000001  110 010").EndOfBlock().Done(), text(std::string(11, 'a'))},
        {"offset below 64, length 3", Bits().Literals("abc").Raw("1111 000011  0").EndOfBlock().Done(),
         text("abcabc")},
        {"offset 64 to 319", Bits().Literals(a64).Raw("1110 00000000  10 00").EndOfBlock().Done(),
         text(a64 + "xxxx")},
        {"offset 320 to 8511, length 7",
         Bits().Literals(a320).Raw("110 0000000000000  10 11").EndOfBlock().Done(), text(a320 + "abcdefg")},
        {"length 4095, the longest but one length code",
         Bits().Literal('z').Raw("1111 000001  11111111110 11111111111").EndOfBlock().Done(),
         text(std::string(4096, 'z'))},
        {"an empty block", Bits().EndOfBlock().Literal('q').EndOfBlock().Done(), text("q")},
    };
}

TEST(MppcDecompress, TokenTableDecodesWholeAndOneByteAtATime)
{
    for (const TokenCase& c : TokenCases())
    {
        Decompress whole;
        EXPECT_EQ(DecodeWhole(c.stream, whole), c.expected) << c.name;
        EXPECT_EQ(DecodeInPieces(c.stream, std::vector<std::size_t>(c.stream.size(), 1)), c.expected)
            << c.name;
    }
}

TEST(MppcDecompress, ABlockEndingAtTheHistoryEndRestartsTheHistory)
{
    // 'a' and a copy of 8191 fill the history; after the end code the next
    // block's copies count from the history's start.
    const Bits full = Bits().Literal('a').Raw("1111 000001").Raw(kLength8191).EndOfBlock();
    Bits next = full;
    next.Literals("bc").Raw("1111 000010  10 00").EndOfBlock().Literal('!');
    Bytes expected(8192, 'a');
    for (const char c : std::string("bcbcbc"))
    {
        expected.push_back(static_cast<std::uint8_t>(c));
    }
    Decompress decompress;
    EXPECT_EQ(DecodeWhole(next.Done(), decompress), expected);

    // An offset reaching before the new history's start is refused.
    Bits reachBack = full;
    reachBack.Literals("bc").Raw("1111 000011  0").EndOfBlock();
    Decompress refused;
    EXPECT_THROW(DecodeWhole(reachBack.Done(), refused), DecompressError);
}

TEST(MppcDecompress, CorruptStreamsEndTheStream)
{
    const Bits full = Bits().Literal('a').Raw("1111 000001").Raw(kLength8191);
    const std::pair<const char*, Bytes> cases[] = {
        {"offset past the bytes written", Bits().Literals("ab").Raw("1111 000011  0").EndOfBlock().Done()},
        {"copy past the history end", Bits(full).Raw("1111 000001  0").EndOfBlock().Done()},
        {"literal into a full history", Bits(full).Literal('b').EndOfBlock().Done()},
        {"length code of 12 ones",
         Bits().Literal('a').Raw("1111 000001  111111111111 0 000000000000").EndOfBlock().Done()},
        {"offset 320 form with nothing written", Bits().Raw("110 0000000000000  0").EndOfBlock().Done()},
    };
    for (const auto& [name, stream] : cases)
    {
        Decompress decompress;
        EXPECT_THROW(DecodeWhole(stream, decompress), DecompressError) << name;
        Octets more{Bits().Literal('a').EndOfBlock().Done()};
        EXPECT_THROW(decompress.Update(more), DecompressError) << name;
    }
}

// Full histories of copies (about 1,170 bytes out for each byte in): a call
// may give up to the limit; past it the call fails without growing the
// output beyond the limit, and so does every later call.
TEST(MppcDecompress, OneCallExpandsToAtMostTheOutputLimit)
{
    const Bits block = Bits().Literal('a').Raw("1111 000001").Raw(kLength8191).EndOfBlock();
    const auto blocks = [&](int count)
    {
        Bits all;
        for (int i = 0; i < count; ++i)
        {
            all.Raw(block.bits);
        }
        return all.Literal('z').Done();
    };
    constexpr std::int64_t kLimit = 16 * 8192;
    struct Case
    {
        int blocks;
        bool refused;
    } const cases[] = {{1, false}, {16, false}, {17, true}, {9000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blocks);
        Decompress decompress;
        decompress.SetOutputLimit(kLimit);
        Octets o{blocks(c.blocks)};
        if (!c.refused)
        {
            EXPECT_EQ(decompress.Update(o).size(), c.blocks * 8192);
            continue;
        }
        EXPECT_THROW(decompress.Update(o), DecompressError);
        EXPECT_LE(o.capacity(), 2 * kLimit) << "nothing grew past the limit";
        Octets more{Bits().Literal('b').Done()};
        EXPECT_THROW(decompress.Update(more), DecompressError);
    }
}

TEST(MppcDecompress, ABlockAloneDeliversItsDataAndKeepsItsEndCode)
{
    const Bytes block = Bits().Literals("hello").Raw("1111 000101  0").EndOfBlock().Done();
    Decompress decompress;
    EXPECT_EQ(DecodeWhole(block, decompress), (Bytes{'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l'}));
    EXPECT_GT(decompress.Pending(), 0u);
    EXPECT_LE(decompress.Pending(), 3u);
    // The next block's first call takes the kept end code first.
    EXPECT_EQ(DecodeWhole(Bits().Literals("!!").EndOfBlock().Done(), decompress), (Bytes{'!', '!'}));
    EXPECT_LE(decompress.Pending(), 3u);
}

TEST(MppcDecompress, AChunkEndingInsideATokenDeliversWhatCameBefore)
{
    const Bytes stream = Bits().Literals("ab").Raw("1111 000010  110 010").Literal('c').EndOfBlock().Done();
    // The copy token spans bits 16 to 31: a first chunk of 3 bytes ends
    // inside it and delivers "ab".
    Decompress decompress;
    Octets first{std::span(stream.data(), 3)};
    EXPECT_EQ(Of(decompress.Update(first)), (Bytes{'a', 'b'}));
    Octets rest{std::span(stream.data() + 3, stream.size() - 3)};
    EXPECT_EQ(Of(decompress.Update(rest)), (Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'c'}));
}

// ---- compressor ----

Bytes CompressFinal(CompressARCFourSecurity::Compress& compress, const Bytes& input)
{
    Octets o{input};
    return Of(compress.Final(o));
}

TEST(MppcCompress, WritesTheTokenCodes)
{
    CompressARCFourSecurity::Compress compress;
    // One literal and a self-overlapping copy: the hand-built stream above.
    EXPECT_EQ(CompressFinal(compress, Bytes(11, 'a')),
              Bits().Raw("0 1100001  1111 000001  110 010").EndOfBlock().Done());
    CompressARCFourSecurity::Compress high;
    EXPECT_EQ(CompressFinal(high, Bytes{0xC8, 0x01}), Bits().Literal(0xC8).Literal(0x01).EndOfBlock().Done());
}

TEST(MppcCompress, BytesWaitUntilTheHistoryFillsOrFinal)
{
    CompressARCFourSecurity::Compress compress;
    Octets some{Bytes(100, 'k')};
    EXPECT_EQ(compress.Update(some).size(), 0);
    Octets none;
    const Bytes block = Of(compress.Final(none));
    Decompress decompress;
    EXPECT_EQ(DecodeWhole(block, decompress), Bytes(100, 'k'));

    // A call that fills the history exactly leaves nothing waiting, so Final
    // adds the end code alone.
    CompressARCFourSecurity::Compress exact;
    Octets history{Bytes(8192, 'e')};
    const Bytes blocks = Of(exact.Final(history));
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[blocks.size() - 2], 0xF0);
    EXPECT_EQ(blocks.back(), 0x00);
    Octets empty;
    EXPECT_EQ(exact.Final(empty).size(), 0);
}

// Worst case: bytes of 0x80 and above that never repeat three in a row.
Bytes HighBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
    {
        b = static_cast<std::uint8_t>(0x80 | (rng() & 0x7F));
    }
    return bytes;
}

Bytes RandomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
    {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

Bytes RepetitiveBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const std::string words[] = {"move ", "turn ", "attack ", "skill 17 ", "hp=100 ", "\x90\x91\x92"};
    Bytes bytes;
    while (bytes.size() < count)
    {
        const std::string& w = words[rng() % 6];
        bytes.insert(bytes.end(), w.begin(), w.end());
        if (rng() % 8 == 0)
        {
            bytes.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    bytes.resize(count);
    return bytes;
}

std::vector<std::size_t> RandomPieces(std::mt19937& rng, std::size_t total, std::size_t largest)
{
    std::vector<std::size_t> pieces;
    for (std::size_t sum = 0; sum < total;)
    {
        const std::size_t n = 1 + rng() % largest;
        pieces.push_back(n);
        sum += n;
    }
    return pieces;
}

TEST(MppcCompress, TwoFullHistoriesOfHighBytesFitTheOutput)
{
    // Two whole blocks and a part in one call: the output is sized per block.
    for (const std::size_t count : {8192u * 2, 8192u * 2 + 100, 8192u * 5 - 1})
    {
        const Bytes input = HighBytes(count, static_cast<std::uint32_t>(count));
        CompressARCFourSecurity::Compress compress;
        const Bytes stream = CompressFinal(compress, input);
        Decompress decompress;
        EXPECT_EQ(DecodeInPieces(stream, {}), input) << count;
    }
}

TEST(MppcRoundTrip, RandomDataUnderRandomChunking)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 24; ++round)
    {
        const std::size_t size = rng() % 50000;
        const Bytes input = round % 3 == 0   ? HighBytes(size, rng())
                            : round % 3 == 1 ? RepetitiveBytes(size, rng())
                                             : RandomBytes(size, rng());
        // Compressed in random pieces, some calls ending in Final (as the
        // session filter does), some only adding to the history.
        CompressARCFourSecurity::Compress compress;
        Bytes stream = InPieces(input, RandomPieces(rng, input.size(), 20000),
                                [&](Octets& o) -> Octets&
                                { return rng() % 2 ? compress.Final(o) : compress.Update(o); });
        Octets last;
        const Bytes tail = Of(compress.Final(last));
        stream.insert(stream.end(), tail.begin(), tail.end());

        EXPECT_EQ(DecodeInPieces(stream, RandomPieces(rng, stream.size(), 700)), input) << round;
        EXPECT_EQ(DecodeInPieces(stream, RandomPieces(rng, stream.size(), 3)), input) << round;
    }
}

TEST(MppcRoundTrip, CompressionWithRc4ThroughTheRegistry)
{
    std::mt19937 rng(7);
    const Octets key{Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0,
                           0xF0, 0xFF}};
    const auto sender = Security::Create("COMPRESSARCFOURSECURITY");
    const auto receiver = Security::Create("DecompressArcFourSecurity");
    sender->SetParameter(key);
    receiver->SetParameter(key);
    const Bytes input = RepetitiveBytes(30000, 3);
    const Bytes stream = InPieces(input, RandomPieces(rng, input.size(), 5000),
                                  [&](Octets& o) -> Octets& { return sender->Update(o); });
    const Bytes output = InPieces(stream, RandomPieces(rng, stream.size(), 300),
                                  [&](Octets& o) -> Octets& { return receiver->Update(o); });
    // The last end code waits for more input; every data byte has come.
    EXPECT_EQ(output, input);

    // The plain decompressor through the registry reads the same framing.
    CompressARCFourSecurity::Compress compress;
    const Bytes plain = CompressFinal(compress, input);
    const auto decompress = Security::Create(7);
    Octets o{plain};
    EXPECT_EQ(Of(decompress->Update(o)), input);
}

} // namespace
