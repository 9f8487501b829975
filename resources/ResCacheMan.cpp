// The released-instance cache's instance and reset.
#include "resources/ResCacheMan.h"

ResCacheMan& ResCacheMan::Instance()
{
    if (!m_instance)
        m_instance = std::make_unique<ResCacheMan>();
    return *m_instance;
}

void ResCacheMan::ClearStaticState()
{
    m_instance.reset();
}
