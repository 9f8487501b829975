// Progress and completion of an asynchronous operation.
#include "platform/engine/AsyncOperation.h"

#include <algorithm>

namespace Ostrel
{

void AsyncOperation::SetProgress(float progress)
{
    if (!m_done)
    {
        m_progress = std::clamp(progress, 0.0f, 1.0f);
    }
}

void AsyncOperation::Complete()
{
    m_done = true;
    m_progress = 1.0f;
}

} // namespace Ostrel
