// The MPPC decompressor: reads the bit stream 32 bits at a time from any bit
// position and writes into the history, which it hands on at every
// end-of-block code and at the end of each call.
#include "net/vexo/Decompress.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace VEXO::Common::Security
{

namespace
{

// Zero bytes kept behind the input so that a 32-bit read at any bit
// position up to the end stays inside the array; they never decide an
// accepted token, since a token that reaches them is not accepted.
constexpr std::size_t kPad = 8;

// The 64 bits from the bit position on; the last (bit mod 8) are zero.
std::uint64_t Peek64(const std::uint8_t* in, std::uint64_t bit)
{
    std::uint64_t word;
    std::memcpy(&word, in + (bit >> 3), sizeof word);
    if constexpr (std::endian::native == std::endian::little)
    {
        word = __builtin_bswap64(word);
    }
    return word << (bit & 7);
}

// The literal at the top of bits, whose first bit is high: 0 and 7 bits, or
// 1, 0 and 7 bits for 0x80 and above; no branch on the first bit, which
// random data cannot predict.
std::uint8_t LiteralOf(std::uint64_t bits, unsigned high)
{
    return static_cast<std::uint8_t>(((bits >> (56 - high)) & 0x7Fu) | (high << 7));
}

std::uint32_t Peek32(const std::uint8_t* in, std::uint64_t bit)
{
    return static_cast<std::uint32_t>(Peek64(in, bit) >> 32);
}

} // namespace

void Decompress::Fail(const std::string& what)
{
    m_failed = true;
    throw DecompressError(what);
}

void Decompress::Deliver(Octets& oin, const std::uint8_t* from, std::uint32_t count)
{
    if (count == 0)
    {
        return;
    }
    if (oin.size() + static_cast<std::int64_t>(count) > m_outputLimit)
    {
        Fail("MPPC: one call expands to more than " + std::to_string(m_outputLimit) + " bytes");
    }
    oin.insert(oin.size(), std::span<const std::uint8_t>(from, count));
}

Octets& Decompress::Update(Octets& oin)
{
    if (m_failed)
    {
        throw DecompressError("MPPC: the stream is already corrupt");
    }
    const std::size_t kept = m_legacyIn.size();
    const std::size_t count = static_cast<std::size_t>(oin.size());
    m_legacyIn.resize(kept + count + kPad);
    std::memcpy(m_legacyIn.data() + kept, oin.buffer()->data(), count);
    std::memset(m_legacyIn.data() + kept + count, 0, kPad);
    oin.clear();

    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(kept + count);
    const std::uint64_t pos = DecodeTokens(oin, totalBits);

    const std::size_t consumed = static_cast<std::size_t>(pos >> 3);
    m_l = static_cast<std::uint32_t>(pos & 7);
    m_legacyIn.erase(m_legacyIn.begin(), m_legacyIn.begin() + static_cast<std::ptrdiff_t>(consumed));
    m_legacyIn.resize(kept + count - consumed);
    return oin;
}

std::uint64_t Decompress::DecodeTokens(Octets& oin, std::uint64_t totalBits)
{
    std::uint64_t pos = m_l;
    if (totalBits < 16)
    {
        return pos;
    }
    // A token is accepted only when it ends at or before limit, so that at
    // least 8 input bits remain after it.
    const std::uint64_t limit = totalBits - 8;
    const std::uint8_t* in = m_legacyIn.data();
    std::uint8_t* hist = m_history.data();
    std::uint32_t hp = m_histptr;
    std::uint32_t out = hp;
    bool stop = false;
    while (!stop && pos + 8 <= limit)
    {
        // A run of literals is taken from one 64-bit window, so that only a
        // shift lies between one literal and the next; at least 57 of its
        // bits are input.
        const std::uint64_t window = Peek64(in, pos);
        unsigned used = 0;
        if (pos + 64 <= limit && hp <= MPPC_HIST_LEN - 7)
        {
            // Far from the end of the input and of the history: no checks.
            while (used <= 57 - 9)
            {
                const std::uint64_t bits = window << used;
                if ((bits >> 62) == 3)
                {
                    break;
                }
                const unsigned high = static_cast<unsigned>(bits >> 63);
                hist[hp++] = LiteralOf(bits, high);
                used += 8 + high;
            }
        }
        while (used <= 57 - 9)
        {
            const std::uint64_t bits = window << used;
            if ((bits >> 62) == 3)
            {
                break; // a copy or an end code
            }
            const unsigned high = static_cast<unsigned>(bits >> 63);
            const unsigned length = 8 + high;
            if (pos + used + length > limit)
            {
                stop = true;
                break;
            }
            if (hp >= MPPC_HIST_LEN)
            {
                m_histptr = hp;
                Fail("MPPC: a literal into a full history");
            }
            hist[hp++] = LiteralOf(bits, high);
            used += length;
        }
        pos += used;
        if (used > 0 || stop)
        {
            continue;
        }
        const std::uint32_t w = static_cast<std::uint32_t>(window >> 32);
        std::uint32_t offset;
        unsigned offsetBits;
        if ((w >> 28) == 0xFu)
        {
            offset = (w >> 22) & 0x3Fu;
            offsetBits = 10;
            if (offset == CTRL_OFF_EOB)
            {
                // The end of a block: the code and its padding up to the byte
                // boundary are taken together.
                const std::uint64_t next = (pos + offsetBits + 7) & ~static_cast<std::uint64_t>(7);
                if (next > limit)
                {
                    break;
                }
                Deliver(oin, hist + out, hp - out);
                if (hp == MPPC_HIST_LEN)
                {
                    hp = 0;
                }
                out = hp;
                pos = next;
                continue;
            }
        }
        else if ((w >> 28) == 0xEu)
        {
            offset = ((w >> 20) & 0xFFu) + 64;
            offsetBits = 12;
        }
        else
        {
            offset = ((w >> 16) & 0x1FFFu) + 320;
            offsetBits = 16;
        }
        const std::uint32_t lw = Peek32(in, pos + offsetBits);
        std::uint32_t length;
        unsigned lengthBits;
        if ((lw & 0x80000000u) == 0)
        {
            length = 3;
            lengthBits = 1;
        }
        else
        {
            const unsigned ones = static_cast<unsigned>(std::countl_one(lw));
            if (ones >= 12)
            {
                if (pos + offsetBits + 12 > limit)
                {
                    break;
                }
                m_histptr = hp;
                Fail("MPPC: a length code of 12 or more leading ones");
            }
            const unsigned k = ones + 1;
            lengthBits = 2 * k;
            length = (1u << k) | ((lw >> (32 - lengthBits)) & ((1u << k) - 1));
        }
        if (pos + offsetBits + lengthBits > limit)
        {
            break;
        }
        if (offset > hp || length > MPPC_HIST_LEN - hp)
        {
            m_histptr = hp;
            Fail("MPPC: a copy outside the history");
        }
        std::uint8_t* dst = hist + hp;
        const std::uint8_t* src = dst - offset;
        if (offset >= 8 && length <= 64 && hp + length + 8 <= MPPC_HIST_LEN)
        {
            // A short copy in 8-byte steps: each step reads bytes already
            // written; the up to 7 bytes written past the copy lie beyond
            // the history position and are written again before use.
            for (std::uint32_t i = 0; i < length; i += 8)
            {
                std::memcpy(dst + i, src + i, 8);
            }
        }
        else if (offset >= length)
        {
            std::memcpy(dst, src, length);
        }
        else if (offset == 1)
        {
            std::memset(dst, *src, length);
        }
        else
        {
            // The copy overlaps itself and repeats the pattern.
            for (std::uint32_t i = 0; i < length; ++i)
            {
                dst[i] = src[i];
            }
        }
        hp += length;
        pos += offsetBits + lengthBits;
    }
    m_histptr = hp;
    Deliver(oin, hist + out, hp - out);
    return pos;
}

} // namespace VEXO::Common::Security
