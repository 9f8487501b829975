// KTLogLevel: the level of the log file (entry setting WriteLogLevel), and
// the table that says which engine message types a level includes.
#pragma once

#include "platform/engine/EngineLog.h"

enum class KTLogLevel
{
    None = 0,
    Exception = 1,
    Error = 2,
    Warning = 3,
    Log = 4,
    All = 5,
};

class KTLogLevelExtension
{
public:
    // True when level is at least the least level that includes type; a type
    // outside the engine's five needs All. Levels are compared by number, so
    // a configured value above All includes everything.
    static bool IsIncluded(KTLogLevel level, Ostrel::LogType type);
};
