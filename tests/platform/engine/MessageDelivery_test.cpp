// Delivery of text messages to named objects: every enabled receiver with
// the method takes it, a missing object or method is a warning and false,
// and a receiver may destroy another one while it handles the message. The
// parameterless message reaches every behaviour of an active object, enabled
// or not, without a warning when none takes it.
#include "platform/engine/EngineFixture.h"

#include "platform/engine/MessageDelivery.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two small behaviours stand at the receiving end of MessageDelivery: Listener takes a method with
// text, Stopper takes a method alone. Both answer true just for the method they know, and that
// answer decides what SendMessage returns and whether the text form warns. Listeners write to one
// list owned by the fixture, so a test sees who received what and in which order, while warnings
// are picked out of the fixture's log.
class Listener : public Ostrel::Behaviour, public Ostrel::MessageReceiver
{
public:
    bool ReceiveMessage(const std::string& method, const std::string& text) override
    {
        if (method != "OnText")
            return false;
        (*received).push_back(Name() + ":" + text);
        if (onReceive)
            onReceive();
        return true;
    }

    // Points to the list that collects the deliveries. It must be set before a message arrives,
    // which AddListener does.
    std::vector<std::string>* received = nullptr;
    // Runs after the text is recorded, so whatever it destroys, this listener's own entry is
    // already in the list. Left empty, it is skipped.
    std::function<void()> onReceive;
};

// Takes the parameterless message "Stop".
class Stopper : public Ostrel::Behaviour
{
public:
    // Counts the deliveries it accepts. An unknown method returns false and leaves the count
    // alone, so the sender can tell that nobody took it.
    bool OnMessage(const std::string& method) override
    {
        if (method != "Stop")
            return false;
        ++stops;
        return true;
    }

    int stops = 0;
};

class MessageDeliveryTest : public EngineTesting::EngineFixture
{
protected:
    Listener* AddListener(Ostrel::SceneObject& target)
    {
        Listener* listener = target.AddComponent<Listener>();
        listener->received = &m_received;
        return listener;
    }

    // Keeps the text of the warnings alone, in log order, so that other log lines do not disturb
    // the comparisons.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == Ostrel::LogType::Warning)
                lines.push_back(m.condition);
        return lines;
    }

    std::vector<std::string> m_received;
};

TEST_F(MessageDeliveryTest, EveryEnabledReceiverOfTheNamedObjectTakesTheMessage)
{
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    AddListener(*target);
    // The disabled listener sits between two enabled ones, so delivery has to pass over it and go
    // on; stopping there would give one entry instead of two.
    AddListener(*target)->SetEnabled(false);
    AddListener(*target);
    AddListener(*Ostrel::SceneObject::Create("Other"));
    EXPECT_TRUE(Ostrel::MessageDelivery::SendMessage("Target", "OnText", "<a/>"));
    EXPECT_THAT(m_received, ElementsAre("Target:<a/>", "Target:<a/>"));
    EXPECT_THAT(Warnings(), IsEmpty());
}

TEST_F(MessageDeliveryTest, AMissingObjectOrMethodIsAWarning)
{
    AddListener(*Ostrel::SceneObject::Create("Target"));
    EXPECT_FALSE(Ostrel::MessageDelivery::SendMessage("Nobody", "OnText", "x"));
    EXPECT_FALSE(Ostrel::MessageDelivery::SendMessage("Target", "OnOther", "x"));
    EXPECT_THAT(m_received, IsEmpty());
    EXPECT_THAT(Warnings(), ElementsAre("SendMessage OnText: no receiver on object Nobody",
                                        "SendMessage OnOther: no receiver on object Target"));
}

TEST_F(MessageDeliveryTest, AReceiverDestroyedByAnEarlierOneIsSkipped)
{
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    Listener* first = AddListener(*target);
    Listener* second = AddListener(*target);
    // The first listener destroys the second while the message is still being handed out. Delivery
    // must notice this before calling the second one, or it would call into a destroyed component.
    first->onReceive = [second] { Ostrel::Object::DestroyImmediate(second); };
    EXPECT_TRUE(Ostrel::MessageDelivery::SendMessage("Target", "OnText", "x"));
    EXPECT_THAT(m_received, ElementsAre("Target:x"));
}

TEST_F(MessageDeliveryTest, AParameterlessMessageNeedsNoReceiver)
{
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    Stopper* enabled = target->AddComponent<Stopper>();
    Stopper* disabled = target->AddComponent<Stopper>();
    disabled->SetEnabled(false);
    Stopper* elsewhere = Ostrel::SceneObject::Create("Other")->AddComponent<Stopper>();
    EXPECT_TRUE(Ostrel::MessageDelivery::SendMessage(*target, "Stop"));
    EXPECT_FALSE(Ostrel::MessageDelivery::SendMessage(*target, "Start"));
    EXPECT_EQ(enabled->stops, 1);
    EXPECT_EQ(disabled->stops, 1);
    EXPECT_EQ(elsewhere->stops, 0);
    target->SetActive(false);
    // An inactive object takes nothing: the result is false and the count stays at 1, although the
    // same message reached the disabled behaviour above.
    EXPECT_FALSE(Ostrel::MessageDelivery::SendMessage(*target, "Stop"));
    EXPECT_EQ(enabled->stops, 1);
    Ostrel::SceneObject* bare = Ostrel::SceneObject::Create("Bare");
    EXPECT_FALSE(Ostrel::MessageDelivery::SendMessage(*bare, "Stop"));
    EXPECT_THAT(Warnings(), IsEmpty());
}

} // namespace
