// The exported stdio-like entries over NativeFile.
#include "platform/native/NativeFileExports.h"

#include "platform/native/LogicalPath.h"
#include "platform/native/NativeFile.h"
#include "platform/native/NativeLog.h"

#include <cstring>
#include <new>

namespace
{

// Wraps NativeFile in plain C entries that pass handles as untyped pointers. The entries that use
// an open handle test it for null and answer -1, then forward to the method; the cast itself
// checks nothing, so a pointer must come from exp_af_fopen and must not be used after
// exp_af_fclose.
NativeFile* Handle(void* file)
{
    return static_cast<NativeFile*>(file);
}

} // namespace

extern "C" void* exp_af_fopen(const char* path, const char* mode)
{
    try
    {
        // Repeats the tests of NativeFile::Open so that a bad argument gets a warning here; a null
        // from Open itself adds none in this entry.
        if (path == nullptr || mode == nullptr ||
            (std::strcmp(mode, "rb") != 0 && std::strcmp(mode, "wb") != 0))
        {
            NativeLogWarning("exp_af_fopen: refused path or mode " +
                             LogicalPath::Quoted(mode != nullptr ? mode : "(null)"));
            return nullptr;
        }
        return NativeFile::Open(path, mode);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

extern "C" void exp_af_fclose(void* file)
{
    // Null needs no test, since Close deletes the pointer and deleting null does nothing.
    NativeFile::Close(Handle(file));
}

extern "C" std::int32_t exp_af_fread(void* buffer, std::int32_t size, void* file)
{
    return file != nullptr ? Handle(file)->Read(buffer, size) : -1;
}

extern "C" std::int32_t exp_af_fwrite(const void* buffer, std::int32_t size, void* file)
{
    return file != nullptr ? Handle(file)->Write(buffer, size) : -1;
}

extern "C" std::int32_t exp_af_fseek(void* file, std::int64_t offset, std::int32_t origin)
{
    return file != nullptr ? Handle(file)->Seek(offset, origin) : -1;
}

extern "C" std::int64_t exp_af_ftell(void* file)
{
    return file != nullptr ? Handle(file)->Tell() : -1;
}

extern "C" std::int32_t exp_af_read_byte(void* file)
{
    return file != nullptr ? Handle(file)->ReadByte() : -1;
}

extern "C" std::int32_t exp_af_SetMaxStdio(std::int32_t newMaximum)
{
    // The limit is set outside the try block, so its result is returned even when the warning text
    // cannot be allocated.
    const int result = NativeFile::SetMaxOpen(newMaximum);
    try
    {
        if (result < 0)
            NativeLogWarning("exp_af_SetMaxStdio: refused limit " + std::to_string(newMaximum));
    }
    catch (const std::bad_alloc&)
    {
    }
    return result;
}
