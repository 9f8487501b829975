// KTRuntime: a component that runs routines for classes that are not
// components themselves. It sits on the root object "/KTFunction", or on an
// object "KTRuntime" made for it. Its reset, registered with StopGameCleaner,
// stops its routines and destroys its object. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

class KTRuntime : public Ostrel::Behaviour
{
public:
    // The live instance, made on first use.
    static KTRuntime& Instance();
    // The registered reset.
    static void ClearStaticState();

private:
    static inline Ostrel::Handle<KTRuntime> m_instance;
};
