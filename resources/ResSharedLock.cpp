// The flag lock's two attempts.
#include "resources/ResSharedLock.h"

// Grants shared or exclusive holds without waiting: shared holders exclude an exclusive one, and
// it excludes both kinds.
bool ResSharedLock::TryLockShadred()
{
    if (m_exclusiveLockState)
        return false;
    ++m_sharedLockCount;
    return true;
}

bool ResSharedLock::TryLockExclusive()
{
    if (m_sharedLockCount > 0 || m_exclusiveLockState)
        return false;
    m_exclusiveLockState = true;
    return true;
}
