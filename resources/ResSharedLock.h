// ResSharedLock: a non-blocking shared/exclusive flag lock for the main
// thread, which keeps the loads of large object templates apart from other
// bundle work. Every successful Try is paired with one unlock by its caller.
#pragma once

#include <cstdint>

class ResSharedLock
{
public:
    // False while the exclusive lock is held; else one more shared holder.
    bool TryLockShadred();
    void UnlockShadred() { --m_sharedLockCount; }
    bool IsSharedLocked() const { return m_sharedLockCount > 0; }
    // False while shared holders exist or the exclusive lock is held.
    bool TryLockExclusive();
    void UnlockExclusive() { m_exclusiveLockState = false; }
    bool IsExclusiveLocked() const { return m_exclusiveLockState; }

private:
    std::int32_t m_sharedLockCount = 0;
    bool m_exclusiveLockState = false;
};
