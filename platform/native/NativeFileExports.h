// The stdio-like C entries of the native library over NativeFile handles:
// open a real file (a pack file or a loose file, by the path a location
// query returned), read, write, seek, tell, read one byte and close, and the
// limit of open handles. A handle is an opaque pointer; null means failure.
#pragma once

#include <cstdint>

extern "C"
{
    // Opens path with mode "rb" or "wb"; null on failure.
    void* exp_af_fopen(const char* path, const char* mode);
    // Closes a handle; null is accepted.
    void exp_af_fclose(void* file);
    // Reads up to size bytes at the handle's position into buffer and
    // advances; the number read, fewer at the end, 0 or less when nothing
    // was read.
    std::int32_t exp_af_fread(void* buffer, std::int32_t size, void* file);
    std::int32_t exp_af_fwrite(const void* buffer, std::int32_t size, void* file);
    // origin: 0 begin, 1 current, 2 end; 0 on success, non-zero (position
    // unchanged) for another origin or a resulting position below 0.
    std::int32_t exp_af_fseek(void* file, std::int64_t offset, std::int32_t origin);
    // The handle's position; -1 for a null handle.
    std::int64_t exp_af_ftell(void* file);
    // The next byte (0 to 255) and advances, or -1 at the end.
    std::int32_t exp_af_read_byte(void* file);
    // Sets the limit of open handles (1 to 8192); the new limit, or -1.
    std::int32_t exp_af_SetMaxStdio(std::int32_t newMaximum);
}
