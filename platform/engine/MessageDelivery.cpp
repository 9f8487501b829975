// Delivery of text messages to named scene objects.
#include "platform/engine/MessageDelivery.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

namespace Ostrel
{

bool MessageDelivery::Deliver(SceneObject& target, const std::string& method, const std::string& text)
{
    // A receiver may destroy others (or itself) while it handles the
    // message: each is looked at through a handle.
    bool received = false;
    std::vector<Handle<MessageReceiver>> receivers;
    for (MessageReceiver* receiver : target.GetComponents<MessageReceiver>())
        receivers.emplace_back(receiver);
    for (const Handle<MessageReceiver>& receiver : receivers)
        if (MessageReceiver* live = receiver.Get(); live != nullptr && live->Enabled())
            received = live->ReceiveMessage(method, text) || received;
    return received;
}

bool MessageDelivery::SendMessage(const std::string& objectName, const std::string& method,
                                  const std::string& text)
{
    SceneObject* target = SceneObject::Find(objectName);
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
