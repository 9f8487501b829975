// CompressARCFourSecurity: MPPC compression, then RC4, with its compressor
// Compress. Every Update ends in a complete block, so each call's output
// decompresses on its own.
#pragma once

#include "net/vexo/ARCFourSecurity.h"
#include "net/vexo/Mppc.h"
#include "net/vexo/Security.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace VEXO::Common::Security
{

class CompressARCFourSecurity final : public Security
{
public:
    // The MPPC compressor: bytes wait in the history until it is full or
    // Final is called; each block is the RFC 2118 codes of its bytes and
    // the end-of-block code, padded to a byte boundary.
    class Compress
    {
    public:
        // Adds oin's bytes to the history; oin then holds the blocks of every
        // history that filled up (empty when none did).
        Octets& Update(Octets& oin);
        // Update, then the waiting bytes as one more block; with an empty oin
        // and nothing waiting, oin is left empty.
        Octets& Final(Octets& oin);

    private:
        // Compresses the isize history bytes from m_histptr on as one block
        // into obuf from byte pos on; pos ends past the last byte written.
        void compress_block(std::uint8_t* obuf, std::size_t& pos, std::uint32_t isize);
        // The largest number of bytes a block of isize bytes takes.
        static std::size_t BlockBound(std::uint32_t isize);

        std::array<std::uint8_t, MPPC_HIST_LEN> m_history{};
        // The first history byte not yet compressed.
        std::uint32_t m_histptr = 0;
        // Per byte value, the last history position at which it was looked at.
        std::array<std::uint32_t, 256> m_hash{};
        // The bytes waiting in the history from m_histptr on.
        std::uint32_t m_legacyIn = 0;
    };

    CompressARCFourSecurity();
    // The RC4 key.
    void SetParameter(const Octets& key) override;
    Octets& Update(Octets& o) override;
    std::shared_ptr<Security> Clone() override;

private:
    std::shared_ptr<ARCFourSecurity> m_arc4;
    Compress m_compress;
};

} // namespace VEXO::Common::Security
