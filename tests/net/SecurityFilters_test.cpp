// The stream filters: the registry by name and number, the random source,
// RC4 (RFC 6229), MD5 (RFC 1321) and HMAC-MD5 (RFC 2202) vectors.
#include "net/vexo/ARCFourSecurity.h"
#include "net/vexo/DecompressSecurity.h"
#include "net/vexo/HMAC_MD5Hash.h"
#include "net/vexo/MD5Hash.h"
#include "net/vexo/NullSecurity.h"
#include "net/vexo/Security.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using VEXO::Common::Security::Octets;
using VEXO::Common::Security::Security;
using Bytes = std::vector<std::uint8_t>;

// Callers pass temporaries such as Bytes(16, 0) and let the filters change the result in place, so
// the Octets needs storage of its own.
Octets Buffer(const Bytes& bytes)
{
    return Octets(bytes);
}

// Takes the characters as raw bytes without the terminator. Values above 0x7F, as in the HMAC data
// of 0xDD bytes, pass unchanged.
Octets Buffer(const std::string& text)
{
    return Octets(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Covers size() bytes and not the capacity, in lower case with the high half first, so that 0xB2
// gives "b2" and the result compares directly with the published vectors.
std::string Hex(const Octets& o)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < o.size(); ++i)
    {
        hex += digits[o.buffer()->data()[i] >> 4];
        hex += digits[o.buffer()->data()[i] & 15];
    }
    return hex;
}

// Both ends are included: Range(1, 5) is 01 02 03 04 05. The counter is an int, so a last value of
// 255 would still end the loop.
Bytes Range(int first, int last)
{
    Bytes bytes;
    for (int b = first; b <= last; ++b)
    {
        bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

// ---- registry ----

struct RegistryCase
{
    const char* name;
    int type;
};

// Names and numbers are written out here instead of taken from the class, so a renamed or
// renumbered filter fails the test.
const RegistryCase kRegistry[] = {
    {"RANDOM", 0},
    {"NULLSECURITY", 1},
    {"ARCFOURSECURITY", 2},
    {"MD5HASH", 3},
    {"HMAC_MD5HASH", 4},
    {"COMPRESSARCFOURSECURITY", 5},
    {"DECOMPRESSARCFOURSECURITY", 6},
    {"DECOMPRESSSECURITY", 7},
};

TEST(SecurityRegistry, EachFilterIsFoundByNameInAnyCaseAndByNumber)
{
    for (const RegistryCase& c : kRegistry)
    {
        std::string mixed = c.name;
        // Lowers each second letter, so "RANDOM" becomes "rAnDoM". The cast to unsigned char is
        // needed because tolower is undefined for negative values.
        for (std::size_t i = 0; i < mixed.size(); i += 2)
        {
            mixed[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[i])));
        }
        // Four ways to the same filter: the exact name, the mixed case, the number as decimal text
        // and the number itself.
        for (const auto& filter : {Security::Create(c.name), Security::Create(mixed),
                                   Security::Create(std::to_string(c.type)), Security::Create(c.type)})
        {
            EXPECT_EQ(filter->Type(), c.type) << c.name;
        }
    }
    // Type() is only a number the filter reports about itself; the cast checks that the right
    // class was made.
    EXPECT_NE(std::dynamic_pointer_cast<VEXO::Common::Security::DecompressSecurity>(
                  Security::Create("dEcOmPrEsSsEcUrItY")),
              nullptr);
}

TEST(SecurityRegistry, UnknownNamesGiveANewNullFilter)
{
    const auto shared = Security::Create("NULLSECURITY");
    // Near misses: a prefix of a real name, the first number past the table, a negative number, a
    // space inside a name and a letter outside ASCII. None may match a filter or throw.
    for (const char* name : {"", "NULL", "8", "-1", "DECOMPRESS SECURITY", "ÄRCFOURSECURITY"})
    {
        const auto filter = Security::Create(name);
        EXPECT_EQ(filter->Type(), Security::NULLSECURITY) << name;
        // The fallback is a separate object, not the shared one that the real name returns.
        EXPECT_NE(filter, shared) << name;
    }
    EXPECT_EQ(Security::Create(8)->Type(), Security::NULLSECURITY);
}

TEST(SecurityRegistry, StatelessFiltersAreSharedAndStatefulOnesStartFresh)
{
    EXPECT_EQ(Security::Create("RANDOM"), Security::Create(0));
    EXPECT_EQ(Security::Create("NULLSECURITY"), Security::Create(1));

    // A fed digest does not leak into the next one made.
    const auto first = Security::Create("MD5HASH");
    Octets fed = Buffer(std::string("abc"));
    // Fed but not finished, so this filter holds a partial digest while the next one is created.
    first->Update(fed);
    const auto second = Security::Create("MD5HASH");
    EXPECT_NE(first, second);
    Octets digest;
    // This is the MD5 of empty input, which proves that nothing of "abc" reached the second
    // filter.
    EXPECT_EQ(Hex(second->Final(digest)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(SecurityRegistry, NullFilterLeavesTheBytesAndIgnoresTheKey)
{
    const auto filter = Security::Create("");
    filter->SetParameter(Buffer(std::string("key")));
    Octets o = Buffer(Bytes{1, 2, 3});
    // Update and Final return the very buffer they were given, which lets the other tests pass the
    // result straight to Hex.
    EXPECT_EQ(&filter->Update(o), &o);
    EXPECT_EQ(&filter->Final(o), &o);
    EXPECT_EQ(Hex(o), "010203");
}

TEST(RandomFilter, FillsTheWholeCapacityAndKeepsTheCount)
{
    const auto filter = Security::Create("RANDOM");
    Octets a;
    a.resize(3);
    // Clears the whole storage first, so any nonzero byte found later must come from the filter.
    std::fill(a.buffer()->data(), a.buffer()->data() + a.capacity(), 0);
    filter->Update(a);
    EXPECT_EQ(a.size(), 3);
    // The checks below read the storage at fixed offsets up to 128, past the count of 3, so
    // another capacity has to stop the test here.
    ASSERT_EQ(a.capacity(), Octets::DEFAULT_SIZE);
    // The last bytes of the storage, past the count, are filled too (all
    // 16 of them zero with probability 2^-128).
    EXPECT_FALSE(std::all_of(a.buffer()->data() + 112, a.buffer()->data() + 128,
                             [](std::uint8_t b) { return b == 0; }));
    Octets b;
    // An empty buffer has its storage filled as well. Two random fills of 128 bytes agree with
    // probability 2^-1024, so a match means a repeated sequence.
    filter->Update(b);
    EXPECT_FALSE(std::equal(a.buffer()->data(), a.buffer()->data() + 128, b.buffer()->data()));
}

// ---- RC4 ----

struct Rc4Case
{
    Bytes key;
    // How many keystream bytes to run through before the 16 bytes that are compared.
    std::size_t offset;
    const char* keystream;
};

TEST(ARCFourSecurity, KeystreamMatchesRfc6229AtEveryCut)
{
    // Keys of 5, 16 and 32 bytes. The block at 240 includes keystream byte 255, where the first
    // index wraps from 255 to 0; the blocks near 4096 come after many such wraps.
    const Rc4Case cases[] = {
        {Range(1, 5), 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {Range(1, 5), 16, "6982944f18fc82d589c403a47a0d0919"},
        {Range(1, 5), 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {Range(1, 5), 4080, "068326a2118416d21f9d04b2cd1ca050"},
        {Range(1, 16), 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {Range(1, 16), 256, "d39d566bc6bce3010768151549f3873f"},
        {Range(1, 16), 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
        {Range(1, 32), 0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
        {Range(1, 32), 16, "cfa45c9f7e714b54bdfa80027cb14380"},
        {Range(1, 32), 4080, "a13a7c79c7e119b5ab0296ab28c300b9"},
    };
    for (const Rc4Case& c : cases)
    {
        // Zero bytes encrypt to the keystream; the stream is cut into pieces
        // of 1, 7 and 100 bytes before the vector's offset.
        for (const std::size_t piece : {1u, 7u, 100u})
        {
            // A new filter for each piece size, because its position in the keystream moves
            // forward with each byte and cannot be rewound.
            const auto filter = Security::Create("ARCFOURSECURITY");
            filter->SetParameter(Buffer(c.key));
            std::size_t done = 0;
            while (done < c.offset)
            {
                Octets skip;
                // The last piece is cut to end exactly at the offset: with offset 240 and pieces
                // of 100 the sizes are 100, 100 and 40. At offset 0 the loop does not run.
                skip.resize(static_cast<int>(std::min(piece, c.offset - done)));
                // What skip contains does not matter: the keystream advances by the number of
                // bytes, not by their values.
                filter->Update(skip);
                done += static_cast<std::size_t>(skip.size());
            }
            Octets block = Buffer(Bytes(16, 0));
            EXPECT_EQ(Hex(filter->Update(block)), c.keystream) << c.key.size() << " @" << c.offset;
        }
    }
}

// The key schedule as written, over any key length.
Bytes ReferenceKeystream(const Bytes& key, std::size_t count)
{
    // A plain RC4 kept apart from the filter, so the two can be compared at key lengths the RFC
    // vectors do not cover. The key must not be empty, since its size is the divisor below.
    std::uint8_t perm[256];
    for (int i = 0; i < 256; ++i)
    {
        perm[i] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i)
    {
        // A short key repeats and a long one is cut: with 3 bytes, index 3 uses key[0] again, and
        // with 300 bytes those from 256 on are not used. The cast keeps j within 0..255.
        j = static_cast<std::uint8_t>(j + perm[i] + key[i % key.size()]);
        std::swap(perm[i], perm[j]);
    }
    Bytes out;
    std::uint8_t i1 = 0, i2 = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        i1 = static_cast<std::uint8_t>(i1 + 1);
        i2 = static_cast<std::uint8_t>(i2 + perm[i1]);
        std::swap(perm[i1], perm[i2]);
        // The sum of the two swapped entries is cut to 8 bits before it serves as an index: 200 +
        // 100 selects entry 44.
        out.push_back(perm[static_cast<std::uint8_t>(perm[i1] + perm[i2])]);
    }
    return out;
}

TEST(ARCFourSecurity, KeysOfEveryLengthFollowTheSchedule)
{
    // The lengths surround 256, the number of steps in the key schedule, where a key changes from
    // being repeated to being cut.
    for (const std::size_t length : {1u, 3u, 255u, 256u, 257u, 300u, 1000u})
    {
        Bytes key(length);
        for (std::size_t i = 0; i < length; ++i)
        {
            // Varies the bytes by position and length, modulo 256: length 3 gives 3, 10, 17.
            key[i] = static_cast<std::uint8_t>(i * 7 + length);
        }
        const auto filter = Security::Create("ARCFOURSECURITY");
        filter->SetParameter(Buffer(key));
        Octets zeros = Buffer(Bytes(64, 0));
        EXPECT_EQ(Hex(filter->Update(zeros)), Hex(Buffer(ReferenceKeystream(key, 64)))) << length;
    }
    // An empty key has no byte to mix in, so it is refused with an exception.
    EXPECT_THROW(Security::Create("ARCFOURSECURITY")->SetParameter(Octets()), std::invalid_argument);
}

TEST(ARCFourSecurity, TwiceWithTheSameKeyRestoresTheInputAndACloneStartsAtIndexZero)
{
    const Octets key = Buffer(std::string("Key"));
    // Encryption and decryption need a filter each: both must start at the first keystream byte,
    // and a filter moves on as it works.
    const auto encrypt = Security::Create(2);
    const auto decrypt = Security::Create(2);
    encrypt->SetParameter(key);
    decrypt->SetParameter(key);
    const std::string plain = "Plaintext";
    Octets o = Buffer(plain);
    EXPECT_EQ(Hex(encrypt->Update(o)), "bbf316e8d940af0ad3"); // RC4("Key", "Plaintext")
    // RC4 adds the keystream by XOR, so the same keystream applied twice cancels out.
    decrypt->Update(o);
    EXPECT_EQ(Hex(o), Hex(Buffer(plain)));

    // A clone of a freshly keyed filter runs the same keystream.
    const auto keyed = Security::Create(2);
    keyed->SetParameter(key);
    // Cloned before either filter has processed a byte, so both start at the same position.
    // Nothing is checked here about a clone taken in the middle of a stream.
    const auto clone = keyed->Clone();
    Octets a = Buffer(plain);
    Octets b = Buffer(plain);
    EXPECT_EQ(Hex(keyed->Update(a)), Hex(clone->Update(b)));
}

// ---- MD5 and HMAC-MD5 ----

TEST(MD5Hash, Rfc1321Suite)
{
    // The 62-character text leaves no room for the padding byte and 8-byte length in its 64-byte
    // block, so a second block is needed; the 80-character text spans two blocks by itself.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One filter serves all the cases, so a digest that Final failed to reset would spoil the next
    // case.
    const auto filter = Security::Create("MD5HASH");
    for (const auto& [text, digest] : cases)
    {
        EXPECT_EQ(Hex(VEXO::Common::Security::MD5Hash::Digest(Buffer(text))), digest) << text;
        // Fed in pieces of 3 bytes, passed through unchanged; Final starts
        // the next digest.
        for (std::size_t i = 0; i < text.size(); i += 3)
        {
            Octets piece = Buffer(text.substr(i, 3));
            EXPECT_EQ(Hex(filter->Update(piece)), Hex(Buffer(text.substr(i, 3))));
        }
        // Filled beforehand, to show that Final replaces the contents and does not append to them.
        Octets out = Buffer(std::string("previous contents"));
        EXPECT_EQ(Hex(filter->Final(out)), digest) << text;
    }
}

struct HmacCase
{
    Bytes key;
    std::string data;
    const char* mac;
};

TEST(HMAC_MD5Hash, Rfc2202Cases)
{
    // "Jefe" is shorter than the 64-byte block and is padded with zeros; the 80-byte keys are
    // longer and are hashed first. The last text, at 73 bytes, also runs past one block. The full
    // 16-byte value is compared in each case.
    const HmacCase cases[] = {
        {Bytes(16, 0x0b), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {Bytes(16, 0xaa), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {Range(1, 25), std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {Bytes(16, 0x0c), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const HmacCase& c : cases)
    {
        const auto filter = Security::Create("HMAC_MD5HASH");
        // The key goes in before the data, because HMAC starts its inner digest with the padded
        // key.
        filter->SetParameter(Buffer(c.key));
        Octets data = Buffer(c.data);
        filter->Update(data);
        Octets mac;
        EXPECT_EQ(Hex(filter->Final(mac)), c.mac) << c.data;
    }
}

TEST(HMAC_MD5Hash, AKeyOverOneBlockEqualsItsDigestAsKey)
{
    // 65 bytes is the shortest key over the 64-byte block, so it is the first length at which the
    // key is replaced by its digest.
    Bytes longKey(65);
    for (std::size_t i = 0; i < longKey.size(); ++i)
    {
        longKey[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    // Makes a new keyed filter for each call, so the values compared share no state.
    const auto mac = [](const Octets& key)
    {
        const auto filter = Security::Create("HMAC_MD5HASH");
        filter->SetParameter(key);
        Octets data = Buffer(std::string("nonce"));
        filter->Update(data);
        Octets out;
        return Hex(filter->Final(out));
    };
    EXPECT_EQ(mac(Buffer(longKey)), mac(VEXO::Common::Security::MD5Hash::Digest(Buffer(longKey))));
    // A clone of a keyed filter carries the key.
    const auto keyed = Security::Create("HMAC_MD5HASH");
    keyed->SetParameter(Buffer(longKey));
    // The clone itself is never given a key. It can match the expected value only if the inner and
    // outer key state came along.
    const auto clone = keyed->Clone();
    Octets data = Buffer(std::string("nonce"));
    clone->Update(data);
    Octets out;
    EXPECT_EQ(Hex(clone->Final(out)), mac(Buffer(longKey)));
}

} // namespace
