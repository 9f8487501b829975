// Whole reads and writes on file descriptors at an offset, retried when a
// signal interrupts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Reads bytes.size() bytes at offset; returns the count read, short at the
// end of the file or on an error (errno tells which).
std::size_t PreadAll(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes);
// Writes all bytes at offset; returns the count written, short on an error
// (errno set, or 0 when the system wrote nothing without one).
std::size_t PwriteAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);
