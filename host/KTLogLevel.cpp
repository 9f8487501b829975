// The level table of the log file.
#include "host/KTLogLevel.h"

namespace
{

// This is a threshold: IsIncluded passes a type when the configured level is at least its number.
// At Warning (3), an Assert (2) is written and a plain Log (4) is not.
KTLogLevel LeastLevelFor(Ostrel::LogType type)
{
    switch (type)
    {
    case Ostrel::LogType::Error:
    case Ostrel::LogType::Assert:
        return KTLogLevel::Error;
    case Ostrel::LogType::Warning:
        return KTLogLevel::Warning;
    case Ostrel::LogType::Log:
        return KTLogLevel::Log;
    case Ostrel::LogType::Exception:
        return KTLogLevel::Exception;
    }
    // Reached only for a value outside the five cases.
    return KTLogLevel::All;
}

} // namespace

bool KTLogLevelExtension::IsIncluded(KTLogLevel level, Ostrel::LogType type)
{
    return static_cast<int>(level) >= static_cast<int>(LeastLevelFor(type));
}
