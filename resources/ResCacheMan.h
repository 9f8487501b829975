// ResCacheMan: the released-instance cache. Only the calls of the game core
// are here, with the least behaviour; the cache itself is built later.
#pragma once

#include <memory>

class ResCacheMan
{
public:
    static ResCacheMan& Instance();

    // Prepares the cache for a start of the game; nothing to prepare yet.
    void Init() {}
    // The registered reset: forgets the cache.
    static void ClearStaticState();

private:
    static inline std::unique_ptr<ResCacheMan> m_instance;
};
