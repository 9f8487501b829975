// Runnable: a task that the library's thread pool runs.
#pragma once

namespace VEXO::Common
{

class Runnable
{
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

} // namespace VEXO::Common
