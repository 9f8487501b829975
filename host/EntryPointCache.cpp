// The resume test of EntryPointCache.
#include "host/EntryPointCache.h"

#include "util/KTUtility.h"

// Tests one clock reading against both stored times; their initial 0 makes early calls true.
bool EntryPointCache::IsJustResumed()
{
    const double now = KTUtility::GetTime();
    return now - m_lastResumeTime.load() < ResumeGapSeconds ||
           now - m_lastUpdateTime.load() > ResumeGapSeconds;
}
