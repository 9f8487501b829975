// Delivery of text messages to named scene objects.
#include "platform/engine/MessageDelivery.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

namespace Ostrel
{

// Delivery runs in two passes: handles to the target's behaviours are collected first, then each
// is called through its handle, so one destroyed by an earlier call is skipped. Sending by name
// adds the lookup and the warning around Deliver, while the parameterless form checks the target's
// active state and also reaches disabled behaviours.
bool MessageDelivery::Deliver(SceneObject& target, const std::string& method, const std::string& text)
{
    // A receiver may destroy others (or itself) while it handles the
    // message: each is looked at through a handle.
    bool received = false;
    std::vector<Handle<Behaviour>> receivers;
    for (Behaviour* behaviour : target.GetComponents<Behaviour>())
        if (dynamic_cast<MessageReceiver*>(behaviour) != nullptr)
            receivers.emplace_back(behaviour);
    // The call stands left of ||, so a receiver is still offered the message after another took
    // it. Enabled is read just before the call, so a receiver disabled by an earlier one is passed
    // over.
    for (const Handle<Behaviour>& receiver : receivers)
        if (Behaviour* live = receiver.Get(); live != nullptr && live->Enabled())
            received = dynamic_cast<MessageReceiver*>(live)->ReceiveMessage(method, text) || received;
    return received;
}

bool MessageDelivery::SendMessage(const std::string& objectName, const std::string& method,
                                  const std::string& text)
{
    SceneObject* target = SceneObject::Find(objectName);
    // A null target short-circuits to false and ends in the same warning.
    const bool received = target != nullptr && Deliver(*target, method, text);
    if (!received)
        EngineLog::LogWarning("SendMessage " + method + ": no receiver on object " + objectName);
    return received;
}

bool MessageDelivery::SendMessage(SceneObject& target, const std::string& method)
{
    if (!target.ActiveInHierarchy())
        return false;
    std::vector<Handle<Behaviour>> behaviours;
    for (Behaviour* behaviour : target.GetComponents<Behaviour>())
        behaviours.emplace_back(behaviour);
    bool received = false;
    for (const Handle<Behaviour>& behaviour : behaviours)
        if (Behaviour* live = behaviour.Get())
            received = live->OnMessage(method) || received;
    return received;
}

} // namespace Ostrel
