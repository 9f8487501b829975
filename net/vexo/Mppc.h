// The constants of the MPPC bit stream (RFC 2118 token codes, blocks ended
// by an end-of-block code and padded to a byte boundary) shared by the
// compressor and the decompressor.
#pragma once

#include <cstdint>

namespace VEXO::Common::Security
{

enum MPPC : std::uint32_t
{
    // The copy offset that marks the end of a block.
    CTRL_OFF_EOB = 0,
    // The length of the history shared by the blocks of a stream.
    MPPC_HIST_LEN = 8192,
};

} // namespace VEXO::Common::Security
