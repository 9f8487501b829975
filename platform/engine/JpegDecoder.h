/* JPEG decoding over libjpeg for Texture2D::LoadImage, in C: libjpeg's
   errors long-jump back into the decoding frame, which holds nothing with a
   destructor, and become a failed return. Any warning (corrupt or truncated
   data) counts as a failure too, and an image wider or taller than maxSide
   is refused before any pixel memory is allocated. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* On success returns 1 with *pixels a malloc'ed block of width * height RGB
       triples, top row first (free it with free), and the size. Returns 0 and
       leaves the outputs alone otherwise. */
    int KtJpegDecodeRgb(const unsigned char* data, size_t size, int maxSide, unsigned char** pixels,
                        int* width, int* height);

#ifdef __cplusplus
}
#endif
