// The native file handles behind the stdio-like entries exp_af_fopen and its
// neighbours: a descriptor with a position of its own, read and written with
// pread and pwrite. The number of handles open at once is limited (as the C
// runtime limits its streams); exp_af_SetMaxStdio raises the limit.
#pragma once

#include <cstdint>

class NativeFile
{
public:
    static constexpr int DefaultMaxOpen = 512;
    // The highest limit that SetMaxOpen accepts.
    static constexpr int MaxOpenLimit = 8192;

    // Opens path with mode "rb" (reading) or "wb" (writing, created or
    // truncated); null when it cannot be opened, the mode is another, or the
    // limit of open handles is reached.
    static NativeFile* Open(const char* path, const char* mode);
    static void Close(NativeFile* file);

    // Sets the limit of open handles; the new limit, or -1 (limit unchanged)
    // for a value below 1 or above MaxOpenLimit.
    static int SetMaxOpen(int maximum);
    static int OpenCount();

    // Reads up to size bytes at the position and advances; the number read,
    // 0 at the end, -1 on failure.
    std::int32_t Read(void* buffer, std::int32_t size);
    std::int32_t Write(const void* buffer, std::int32_t size);
    // 0 on success; -1 for an unknown origin or a position below 0.
    std::int32_t Seek(std::int64_t offset, std::int32_t origin);
    std::int64_t Tell() const { return m_position; }
    // The next byte (0 to 255) and advances, or -1 at the end.
    std::int32_t ReadByte();

private:
    NativeFile(int fd, bool forWrite) : m_fd(fd), m_forWrite(forWrite) {}
    ~NativeFile();

    int m_fd;
    bool m_forWrite;
    std::int64_t m_position = 0;
};
