// The per-frame call of EntryPointEarlyUpdate.
#include "host/EntryPointEarlyUpdate.h"

#include "host/EntryPoint.h"

void EntryPointEarlyUpdate::Update()
{
    if (EntryPoint* entry = EntryPoint::Instance())
        entry->EarlyUpdate();
}
