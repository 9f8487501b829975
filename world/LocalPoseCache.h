// LocalPoseCache: a copy of a transform's local position and rotation that
// one writer (the main thread) publishes as one unit and any thread reads
// (the Lua worker-thread job): a sequence lock over atomic numbers, so that
// a read never returns half of one pose and half of another, and takes no
// lock that could make the writer wait.
#pragma once

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

#include <array>
#include <atomic>
#include <cstdint>

class LocalPoseCache
{
public:
    struct Pose
    {
        Ostrel::Vector3 position;
        Ostrel::Quaternion rotation;
    };

    // The one writer's publication.
    void Store(const Ostrel::Vector3& position, const Ostrel::Quaternion& rotation)
    {
        const std::uint32_t seq = m_seq.load(std::memory_order_relaxed);
        m_seq.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        const float values[kCount] = {position.x, position.y, position.z, rotation.x,
                                      rotation.y, rotation.z, rotation.w};
        for (int i = 0; i < kCount; ++i)
            m_values[static_cast<std::size_t>(i)].store(values[i], std::memory_order_relaxed);
        m_seq.store(seq + 2, std::memory_order_release);
    }

    // A pose as one writer's publication stored it.
    Pose Load() const
    {
        float values[kCount];
        for (;;)
        {
            const std::uint32_t before = m_seq.load(std::memory_order_acquire);
            if ((before & 1U) != 0)
                continue;
            for (int i = 0; i < kCount; ++i)
                values[i] = m_values[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (m_seq.load(std::memory_order_relaxed) == before)
                break;
        }
        return Pose{Ostrel::Vector3(values[0], values[1], values[2]),
                    Ostrel::Quaternion(values[3], values[4], values[5], values[6])};
    }

private:
    static constexpr int kCount = 7;

    std::atomic<std::uint32_t> m_seq{0};
    std::array<std::atomic<float>, kCount> m_values{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};
