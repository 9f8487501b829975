// Fuzz target for the reader of download fingerprint files: arbitrary bytes
// as "<target>.fp". Reading must never fail, and whatever it reads must come
// back unchanged from the written form.
#include "update/downloader/FingerPrint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Downloader::FingerPrint print = Downloader::FingerPrint::Parse(bytes);
    if (Downloader::FingerPrint::Parse(print.Format()) != print)
    {
        std::abort();
    }
    return 0;
}
