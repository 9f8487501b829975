// The update's hooks bound to the telemetry wrapper, the entry cache and the
// game core.
#include "host/UpdateHostHooksInstaller.h"

#include "host/EntryPointCache.h"
#include "host/KTGame.h"
#include "host/Velmora.h"
#include "update/UpdateHostHooks.h"

void InstallUpdateHostHooks()
{
    UpdateHostHooks::s_logStepLogReport.store(&VM::Velmora::LogStepLogReport);
    UpdateHostHooks::s_isProcessJustResumed.store(&EntryPointCache::IsJustResumed);
    UpdateHostHooks::s_resourcePackageLayer.store([] { return KTGame::Instance().ResourcePackageLayer; });
}
