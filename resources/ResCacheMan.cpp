// The released-instance cache's instance and reset.
#include "resources/ResCacheMan.h"

ResCacheMan& ResCacheMan::Instance()
{
    if (m_instance == nullptr)
        m_instance = new ResCacheMan();
    return *m_instance;
}

void ResCacheMan::ClearStaticState()
{
    delete m_instance;
    m_instance = nullptr;
}
