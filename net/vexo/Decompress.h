// Decompress: the MPPC decompressor. Input may be cut anywhere: bytes that
// do not yet hold a whole token (with 8 more bits behind it) wait for the
// next call, so the end-of-block code of the last block received is read at
// the start of the next call while its data bytes are delivered at once.
// A corrupt stream (a copy reaching outside the history, a literal into a
// full history, a length code of 12 or more leading ones) throws
// DecompressError, and every later call throws it again. So does a call
// whose output would pass the output limit: copies let a few bytes stand
// for a whole history (about 1,170 bytes out for one in), so the receiver
// bounds what one call may give and stops before allocating more.
#pragma once

#include "net/vexo/Mppc.h"
#include "net/vexo/Security.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace VEXO::Common::Security
{

class DecompressError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Decompress
{
public:
    // Replaces oin's bytes (the next piece of the compressed stream) by the
    // bytes they decode to.
    Octets& Update(Octets& oin);

    // The input bytes kept for the next call.
    std::size_t Pending() const { return m_legacyIn.size(); }

    // The most bytes one Update may give; no limit until set.
    void SetOutputLimit(std::int64_t limit) { m_outputLimit = limit; }

private:
    // Decodes tokens from the bit position m_l of m_legacyIn while each has
    // 8 more bits behind it; returns the bit position after the last token.
    std::uint64_t DecodeTokens(Octets& oin, std::uint64_t totalBits);
    // Appends count history bytes to oin within the output limit.
    void Deliver(Octets& oin, const std::uint8_t* from, std::uint32_t count);
    [[noreturn]] void Fail(const std::string& what);

    std::array<std::uint8_t, MPPC_HIST_LEN> m_history{};
    // The next write position in the history.
    std::uint32_t m_histptr = 0;
    // Input bytes received but not yet decoded.
    std::vector<std::uint8_t> m_legacyIn;
    // The bit position (0 to 7) inside the first byte of m_legacyIn.
    std::uint32_t m_l = 0;
    std::int64_t m_outputLimit = std::numeric_limits<std::int64_t>::max();
    bool m_failed = false;
};

} // namespace VEXO::Common::Security
