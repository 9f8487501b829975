// The routine runner's instance and reset.
#include "host/KTRuntime.h"

#include "platform/engine/SceneObject.h"
#include "util/StopGameCleaner.h"

namespace
{
// The variable exists for its initialiser, which registers the reset; nothing reads its value.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&KTRuntime::ClearStaticState);
} // namespace

KTRuntime& KTRuntime::Instance()
{
    // A null handle, as before first use or after ClearStaticState, leads to the search below.
    if (KTRuntime* runtime = m_instance.Get())
        return *runtime;
    Ostrel::SceneObject* object = Ostrel::SceneObject::Find("/KTFunction");
    if (object == nullptr)
        object = Ostrel::SceneObject::Create("KTRuntime");
    // A found object may already carry the component; reusing it avoids a second runner on the
    // same object.
    KTRuntime* runtime = object->GetComponent<KTRuntime>();
    if (runtime == nullptr)
        runtime = object->AddComponent<KTRuntime>();
    m_instance = Ostrel::Handle<KTRuntime>(runtime);
    return *runtime;
}

void KTRuntime::ClearStaticState()
{
    if (KTRuntime* runtime = m_instance.Get())
    {
        runtime->StopAllRoutines();
        Ostrel::Object::Destroy(runtime->GetSceneObject());
    }
    // Emptied even when no instance was live, so the next Instance call searches again.
    m_instance = {};
}
