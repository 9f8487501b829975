// The input controller's frame step.
#include "ui/KTInputCtrl.h"

bool KTInputCtrl::Init()
{
    m_currentFilter = &KTInputCtrl::MainFilter;
    return true;
}

bool KTInputCtrl::Tick(float deltaTime)
{
    return m_currentFilter ? m_currentFilter(deltaTime) : true;
}
