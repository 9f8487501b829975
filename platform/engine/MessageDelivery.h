// MessageDelivery: the engine's delivery of a text message to a named scene
// object, the way platform code outside the engine (an Android SDK, say)
// calls back into the game: the object is found by name, and every
// MessageReceiver on it is offered the method name and the text. Beside it,
// the parameterless message to one scene object's behaviours, which needs no
// receiver. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"

#include <string>

namespace Ostrel
{

class SceneObject;

// What a behaviour that takes delivered messages adds (a class derives from
// Behaviour, or from a Behaviour subclass, and from this).
class MessageReceiver
{
public:
    virtual ~MessageReceiver() = default;
    // Handles the message when this receiver has the method; says whether
    // it had.
    virtual bool ReceiveMessage(const std::string& method, const std::string& text) = 0;
};

class SceneObject;

class MessageDelivery
{
public:
    // Offers the message to the enabled receivers on target; says whether
    // one had the method. Nothing is logged.
    static bool Deliver(SceneObject& target, const std::string& method, const std::string& text);
    // Offers the message to the receivers on the first active object named
    // objectName (SceneObject::Find). Without such an object, or when no
    // enabled receiver has the method, the warning "SendMessage {method}:
    // no receiver on object {objectName}" is logged and false returned.
    static bool SendMessage(const std::string& objectName, const std::string& method,
                            const std::string& text);

    // Offers method to every behaviour of target, enabled or not
    // (Behaviour::OnMessage), when target is active in the hierarchy; says
    // whether one ran it. Nothing is logged when none did.
    static bool SendMessage(SceneObject& target, const std::string& method);
};

} // namespace Ostrel
