// The per-frame call of EntryPointLastUpdate.
#include "host/EntryPointLastUpdate.h"

#include "host/EntryPoint.h"

void EntryPointLastUpdate::Update()
{
    if (EntryPoint* entry = EntryPoint::Instance())
        entry->LastUpdate();
}
