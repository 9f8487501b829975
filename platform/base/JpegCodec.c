/* JPEG to and from RGBA rows with libjpeg, every error and warning a
   failure. */
#include "platform/base/JpegCodec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

/* After stdio.h, which it needs. */
#include <jpeglib.h>

/* Carries the jump target along with libjpeg's error manager, so that a callback can get back to
   the function that called the library. Each entry point validates its arguments, installs the
   callbacks, arms setjmp and then runs the libjpeg steps in their fixed order. An error or warning
   jumps back to the setjmp branch, which destroys the libjpeg object and returns 0. */
typedef struct
{
    /* Must stay the first member: libjpeg keeps a pointer to it, and KtJpegFail casts that pointer
       back to the whole struct. */
    struct jpeg_error_mgr base;
    jmp_buf escape;
} KtJpegErrors;

/* libjpeg requires that error_exit does not return. The function that called setjmp must still be
   running when this jumps. */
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

static void KtJpegSetErrors(KtJpegErrors* errors)
{
    /* Fills in the default handlers first; the assignments below then replace three of them, so
       the order matters. */
    jpeg_std_error(&errors->base);
    errors->base.error_exit = KtJpegFail;
    errors->base.emit_message = KtJpegMessage;
    errors->base.output_message = KtJpegSilent;
}

/* The upper limit keeps the later cast to unsigned long lossless where that type has 32 bits. */
static int KtJpegUsable(const unsigned char* data, size_t size)
{
    return data != NULL && size != 0 && size <= (size_t)0xFFFFFFFFu;
}

int KtJpegReadSize(const unsigned char* data, size_t size, int* width, int* height)
{
    struct jpeg_decompress_struct info;
    KtJpegErrors errors;

    if (!KtJpegUsable(data, size))
        return 0;
    info.err = &errors.base;
    KtJpegSetErrors(&errors);
    /* Armed before the object is created, since creation itself can raise an error. */
    if (setjmp(errors.escape) != 0)
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    /* 0x7FFFFFFF is the largest 32-bit int, so the casts below cannot turn negative. */
    if (info.image_width > 0x7FFFFFFFu || info.image_height > 0x7FFFFFFFu)
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    *width = (int)info.image_width;
    *height = (int)info.image_height;
    jpeg_destroy_decompress(&info);
    return 1;
}

int KtJpegDecodeRgba(const unsigned char* data, size_t size, int width, int height, unsigned char* rgba)
{
    struct jpeg_decompress_struct info;
    KtJpegErrors errors;

    if (!KtJpegUsable(data, size) || rgba == NULL || width <= 0 || height <= 0)
        return 0;
    info.err = &errors.base;
    KtJpegSetErrors(&errors);
    if (setjmp(errors.escape) != 0)
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    /* Reading the header sets a default output colour space, so this choice must come after it and
       before decompression starts. */
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    /* Checked before any row is written: rgba was sized for the caller's width and height, not for
       what this header says. */
    if (info.output_components != 4 || info.output_width != (JDIMENSION)width ||
        info.output_height != (JDIMENSION)height)
    {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    {
        const size_t stride = (size_t)width * 4u;
        while (info.output_scanline < info.output_height)
        {
            /* Rows are packed: at a width of 100 the stride is 400, so row 3 starts at byte 1200. */
            JSAMPROW row = rgba + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    /* Still under the setjmp above, so an error or warning raised while finishing fails the decode
       as well. */
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 1;
}

int KtJpegEncodeRgba(const unsigned char* rgba, int width, int height, int quality, unsigned char** out,
                     size_t* outSize)
{
    struct jpeg_compress_struct info;
    KtJpegErrors errors;
    unsigned char* volatile buffer = NULL;
    unsigned long length = 0;

    if (rgba == NULL || width <= 0 || height <= 0 || quality < 1 || quality > 100)
        return 0;
    info.err = &errors.base;
    KtJpegSetErrors(&errors);
    if (setjmp(errors.escape) != 0)
    {
        jpeg_destroy_compress(&info);
        free(buffer);
        return 0;
    }
    jpeg_create_compress(&info);
    /* libjpeg grows the block with malloc and free and stores it here. */
    jpeg_mem_dest(&info, (unsigned char**)&buffer, &length);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    /* The defaults depend on the input colour space set above, and they reset the quality, so
       jpeg_set_quality has to follow. */
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    {
        const size_t stride = (size_t)width * 4u;
        while (info.next_scanline < info.image_height)
        {
            JSAMPROW row = (JSAMPROW)(rgba + stride * info.next_scanline);
            jpeg_write_scanlines(&info, &row, 1);
        }
    }
    /* Writes out what is still pending and settles the block's final address and length, so the
       outputs are set only afterwards. */
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    *out = buffer;
    *outSize = (size_t)length;
    return 1;
}
