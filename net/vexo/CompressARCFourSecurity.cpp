// The MPPC compressor: one table lookup per position, checked by a
// three-byte comparison, and the RFC 2118 token codes.
#include "net/vexo/CompressARCFourSecurity.h"

#include <cstring>
#include <stdexcept>

namespace VEXO::Common::Security
{

namespace
{

// Writes codes most significant bit first, whole bytes at a time.
class BitWriter
{
public:
    explicit BitWriter(std::uint8_t* out) : m_out(out) {}

    // The code must fit in the given number of bits. Between calls at most 7 bits wait in m_acc;
    // bits already written stay above them and are cut off by the cast to a byte.
    void Put(std::uint32_t code, unsigned bits)
    {
        m_acc = (m_acc << bits) | code;
        m_bits += bits;
        while (m_bits >= 8)
        {
            m_bits -= 8;
            *m_out++ = static_cast<std::uint8_t>(m_acc >> m_bits);
        }
    }
    void PutLiteral(std::uint8_t b)
    {
        if (b < 0x80)
        {
            Put(b, 8);
        }
        else
        {
            // A high byte is the prefix 10 and its 7 low bits: 0xC1 becomes 0x141 in 9 bits.
            Put(0x100u | (b & 0x7Fu), 9);
        }
    }
    // The offset counts back from the current position, and its range picks the prefix: 100 takes
    // the 12-bit form, 0xE00 + 36 = 0xE24. The length must be at least 3.
    void PutCopy(std::uint32_t offset, std::uint32_t length)
    {
        if (offset < 64)
        {
            Put((0xFu << 6) | offset, 10);
        }
        else if (offset < 320)
        {
            Put((0xEu << 8) | (offset - 64), 12);
        }
        else
        {
            Put((0x6u << 13) | (offset - 320), 16);
        }
        if (length == 3)
        {
            Put(0, 1);
            return;
        }
        // k - 1 ones, a zero and the k low bits, for a length in [2^k, 2^(k+1)).
        const unsigned k = 31u - static_cast<unsigned>(__builtin_clz(length));
        const std::uint32_t ones = (1u << (k - 1)) - 1;
        // Length 10 gives k = 3: two ones, a zero and the low bits 010, so 110010 in 6 bits.
        Put((ones << (k + 1)) | (length & ((1u << k) - 1)), 2 * k);
    }
    // The end code is the 10-bit copy form with a reserved offset. Padding empties m_acc, so End
    // is exact only after this call.
    void PutEndOfBlock()
    {
        Put((0xFu << 6) | CTRL_OFF_EOB, 10);
        if (m_bits > 0)
        {
            Put(0, 8 - m_bits);
        }
    }
    std::uint8_t* End() const { return m_out; }

private:
    std::uint8_t* m_out;
    std::uint64_t m_acc = 0;
    unsigned m_bits = 0;
};

// The cap of 2^30 also keeps the later casts of the bound to int from overflowing.
void EnsureSize(std::size_t bytes)
{
    if (bytes > static_cast<std::size_t>(1) << 30)
    {
        throw std::length_error("Compress: input too large");
    }
}

} // namespace

// Literals are the worst case: even a three-byte copy takes at most 17 bits, against 27 for three
// high literals. An empty block needs (10 + 7) / 8 = 2 bytes.
std::size_t CompressARCFourSecurity::Compress::BlockBound(std::uint32_t isize)
{
    // At most 9 bits a byte, the 10-bit end code and the padding.
    return (9 * static_cast<std::size_t>(isize) + 10 + 7) / 8;
}

void CompressARCFourSecurity::Compress::compress_block(std::uint8_t* obuf, std::size_t& pos,
                                                       std::uint32_t isize)
{
    BitWriter writer(obuf + pos);
    const std::uint8_t* h = m_history.data();
    std::uint32_t r = m_histptr;
    const std::uint32_t end = r + isize;
    // The comparison reads h[r + 2], which must lie inside the block; the last one or two bytes
    // therefore go out as literals.
    while (end - r > 2)
    {
        const std::uint8_t b = h[r];
        const std::uint32_t j = m_hash[b];
        m_hash[b] = r;
        // After the history restarts at 0, m_hash still holds positions from the previous round; j
        // < r rejects those not yet refilled. An entry never set is 0 and passes only if the bytes
        // there really match.
        if (j < r && h[j + 1] == h[r + 1] && h[j + 2] == h[r + 2] && h[j] == b)
        {
            std::uint32_t k = 3;
            // The source may run into the bytes being copied: five equal bytes become one literal
            // and a copy with offset 1 and length 4.
            while (r + k < end && h[j + k] == h[r + k])
            {
                ++k;
            }
            writer.PutCopy(r - j, k);
            r += k;
        }
        else
        {
            writer.PutLiteral(b);
            ++r;
        }
    }
    while (r < end)
    {
        writer.PutLiteral(h[r++]);
    }
    writer.PutEndOfBlock();
    pos = static_cast<std::size_t>(writer.End() - obuf);
    m_histptr = end;
    m_legacyIn = 0;
}

// On entry m_histptr + m_legacyIn is below MPPC_HIST_LEN, so room is at least 1. Both paths keep
// this true, since reaching the end compresses the block and restarts at 0.
Octets& CompressARCFourSecurity::Compress::Update(Octets& oin)
{
    const std::uint32_t count = static_cast<std::uint32_t>(oin.size());
    const std::uint32_t room = MPPC_HIST_LEN - m_histptr - m_legacyIn;
    const std::uint8_t* in = oin.buffer()->data();
    if (count < room)
    {
        std::memcpy(m_history.data() + m_histptr + m_legacyIn, in, count);
        m_legacyIn += count;
        oin.clear();
        return oin;
    }
    const std::uint32_t full = (count - room) / MPPC_HIST_LEN;
    const std::uint32_t rest = (count - room) % MPPC_HIST_LEN;
    // Sized per block: one bound for the history filled now, one for each
    // further whole history.
    const std::size_t bound = BlockBound(m_legacyIn + room) + full * BlockBound(MPPC_HIST_LEN);
    // Checked before the history or its counters change, so a refused input leaves the compressor
    // as it was.
    EnsureSize(bound);
    Octets out;
    out.reserve(static_cast<int>(bound));
    std::size_t pos = 0;
    std::memcpy(m_history.data() + m_histptr + m_legacyIn, in, room);
    compress_block(out.buffer()->data(), pos, m_legacyIn + room);
    // The decompressor restarts its history when a block ends exactly at the end of it; both sides
    // must do so at the same block or copy offsets would no longer agree.
    m_histptr = 0;
    in += room;
    for (std::uint32_t i = 0; i < full; ++i, in += MPPC_HIST_LEN)
    {
        std::memcpy(m_history.data(), in, MPPC_HIST_LEN);
        compress_block(out.buffer()->data(), pos, MPPC_HIST_LEN);
        m_histptr = 0;
    }
    std::memcpy(m_history.data(), in, rest);
    m_legacyIn = rest;
    out.resize(static_cast<int>(pos));
    oin.swap(out);
    return oin;
}

Octets& CompressARCFourSecurity::Compress::Final(Octets& oin)
{
    if (oin.size() == 0 && m_legacyIn == 0)
    {
        return oin;
    }
    Update(oin);
    const std::size_t bound = static_cast<std::size_t>(oin.size()) + BlockBound(m_legacyIn);
    EnsureSize(bound);
    oin.reserve(static_cast<int>(bound));
    std::size_t pos = static_cast<std::size_t>(oin.size());
    // The last block goes behind those Update left in oin. If the input filled the history
    // exactly, nothing waits and this block is just the end code.
    compress_block(oin.buffer()->data(), pos, m_legacyIn);
    oin.resize(static_cast<int>(pos));
    return oin;
}

CompressARCFourSecurity::CompressARCFourSecurity()
    : Security(COMPRESSARCFOURSECURITY), m_arc4(std::make_shared<ARCFourSecurity>())
{
}

void CompressARCFourSecurity::SetParameter(const Octets& key)
{
    m_arc4->SetParameter(key);
}

Octets& CompressARCFourSecurity::Update(Octets& o)
{
    // Compression has to come first, as RC4 output has no repeats worth copying. Empty input
    // yields no bytes and leaves the key stream where it was.
    m_compress.Final(o);
    return m_arc4->Update(o);
}

std::shared_ptr<Security> CompressARCFourSecurity::Clone()
{
    auto copy = std::make_shared<CompressARCFourSecurity>();
    // The copy gets its own cipher, so the two filters never advance one key stream together. The
    // compressor is copied with its history and waiting bytes.
    copy->m_arc4 = std::static_pointer_cast<ARCFourSecurity>(m_arc4->Clone());
    copy->m_compress = m_compress;
    return copy;
}

} // namespace VEXO::Common::Security
