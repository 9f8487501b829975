/* JPEG reading and writing over libjpeg for ImageCodec, in C: libjpeg's
   errors long-jump back into the frame that called it, which holds nothing
   with a destructor, and become a failed return. Any warning (corrupt or
   truncated data) counts as a failure too. Use ImageCodec rather than
   these. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* Reads the header only: on success returns 1 with the picture's size.
       Returns 0 and leaves the outputs alone otherwise. */
    int KtJpegReadSize(const unsigned char* data, size_t size, int* width, int* height);

    /* Decodes into rgba, width * height RGBA quadruples (alpha 255) with the
       top row first, which the caller allocated for the size KtJpegReadSize
       gave. Returns 1 on success; 0, with rgba partly written, when the data
       is damaged or its size is not width * height. */
    int KtJpegDecodeRgba(const unsigned char* data, size_t size, int width, int height, unsigned char* rgba);

    /* Encodes width * height RGBA quadruples (top row first, alpha dropped)
       at a quality of 1 to 100. On success returns 1 with *out a malloc'ed
       block of *outSize bytes (free it with free); 0 otherwise. */
    int KtJpegEncodeRgba(const unsigned char* rgba, int width, int height, int quality, unsigned char** out,
                         size_t* outSize);

#ifdef __cplusplus
}
#endif
