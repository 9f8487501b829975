// BundleStreamSource: a host stream handed to the engine's bundle creation
// from a stream, read from its start.
#pragma once

#include "platform/engine/AssetBundle.h"
#include "util/Stream.h"

class BundleStreamSource : public Ostrel::BundleSource
{
public:
    explicit BundleStreamSource(Stream& stream) : m_stream(stream) {}

    std::int64_t Length() override { return m_stream.Length(); }
    void SeekTo(std::int64_t position) override { m_stream.SetPosition(position); }
    std::int32_t Read(std::span<std::uint8_t> buffer) override { return m_stream.Read(buffer); }

private:
    Stream& m_stream;
};
