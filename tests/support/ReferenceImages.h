// Independent reads of PNG and JPEG bytes straight through libpng and libjpeg,
// for tests that check what the system wrote: RGBA, the top row first. A PNG
// that libpng refuses gives an empty picture; a JPEG that libjpeg refuses
// ends the test program with libjpeg's own message (its standard error exit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReferenceImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

ReferenceImage ReferenceDecodePng(const void* data, std::size_t size);
ReferenceImage ReferenceDecodeJpeg(const void* data, std::size_t size);
// Of a whole file's bytes (ReadWholeFile) or an encoder's.
template <typename Bytes> ReferenceImage ReferenceDecodePng(const Bytes& bytes)
{
    return ReferenceDecodePng(bytes.data(), bytes.size());
}
template <typename Bytes> ReferenceImage ReferenceDecodeJpeg(const Bytes& bytes)
{
    return ReferenceDecodeJpeg(bytes.data(), bytes.size());
}
// PNG bytes made by libpng of a picture (any size, no limit of ours).
std::vector<std::uint8_t> ReferenceEncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
