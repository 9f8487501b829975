/* JPEG to RGB rows with libjpeg, every error and warning a failure. */
#include "platform/engine/JpegDecoder.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

/* After stdio.h, which it needs. */
#include <jpeglib.h>

/* Decodes a JPEG held in memory into a malloc'ed RGB block, using libjpeg with its error callbacks
   replaced. A fatal error or a warning jumps back to the setjmp in KtJpegDecodeRgb, which frees
   what exists and returns 0. */
typedef struct
{
    /* Must stay the first member: KtJpegFail casts libjpeg's pointer to this base back to the
       whole struct to reach escape. */
    struct jpeg_error_mgr base;
    jmp_buf escape;
} KtJpegErrors;

static void KtJpegFail(j_common_ptr info)
{
    KtJpegErrors* errors = (KtJpegErrors*)info->err;
    longjmp(errors->escape, 1);
}

/* Level -1 is a warning about damaged data: fail. Trace messages are
   dropped. */
static void KtJpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        KtJpegFail(info);
}

static void KtJpegSilent(j_common_ptr info)
{
    (void)info;
}

int KtJpegDecodeRgb(const unsigned char* data, size_t size, int maxSide, unsigned char** pixels, int* width,
                    int* height)
{
    struct jpeg_decompress_struct info;
    KtJpegErrors errors;
    /* volatile because it is assigned after setjmp; otherwise its value after the longjmp would be
       indeterminate and the free unreliable. */
    unsigned char* volatile out = NULL;

    /* The upper limit keeps the cast to unsigned long below lossless where that type has 32 bits. */
    if (data == NULL || size == 0 || size > (size_t)0xFFFFFFFFu)
        return 0;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = KtJpegFail;
    errors.base.emit_message = KtJpegMessage;
    errors.base.output_message = KtJpegSilent;
    /* Has to be armed before the first libjpeg call that can fail, since KtJpegFail jumps here. */
    if (setjmp(errors.escape) != 0)
    {
        jpeg_destroy_decompress(&info);
        free(out);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > (JDIMENSION)maxSide ||
        info.image_height > (JDIMENSION)maxSide)
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    {
        const size_t stride = (size_t)info.output_width * 3u;
        out = (unsigned char*)malloc(stride * info.output_height);
        if (out == NULL)
        {
            jpeg_destroy_decompress(&info);
            return 0;
        }
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = out + stride * info.output_scanline;
            /* Reads one row per call; libjpeg advances output_scanline, which moves row and ends
               the loop. */
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    jpeg_finish_decompress(&info);
    *width = (int)info.output_width;
    *height = (int)info.output_height;
    *pixels = out;
    jpeg_destroy_decompress(&info);
    return 1;
}
