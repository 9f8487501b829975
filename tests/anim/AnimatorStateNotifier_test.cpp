// The state notifier: refused registrations, one report per registration,
// re-registration, and listeners that register, disable or destroy the
// notifier while it raises.
#include "AssistFixture.h"
#include "anim/AnimatorStateNotifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Registers states with a notifier and collects the paths it raises once those states become
// current. MakeNotifier adds one listener that first records the path and then runs m_onHeard, the
// hook through which a test interferes in the middle of a raise. A successful registration enables
// the notifier, which looks at the animator on later frames and switches itself off when nothing
// is left to watch. The recorded paths belong to the fixture and not to the engine, so an engine
// reset does not clear them.
class AnimatorStateNotifierTest : public AnimTesting::AssistFixture
{
public:
    AnimatorStateNotifier* MakeNotifier()
    {
        m_animator = MakeModel();
        m_notifier = m_model->AddComponent<AnimatorStateNotifier>();
        m_notifier->m_onStateActivate.AddListener(
            [this](const std::string& path)
            {
                m_heard.push_back(path);
                // Runs after the path is stored, so a hook that looks at m_heard.size() sees 1
                // during the first report. The hook may be empty, and calling an empty
                // std::function would throw.
                if (m_onHeard)
                    m_onHeard(path);
            });
        return m_notifier;
    }
    std::string Heard() const
    {
        std::string text;
        for (const std::string& path : m_heard)
            text += (text.empty() ? "" : ",") + path;
        return text;
    }
    Ostrel::Animator* m_animator = nullptr;
    AnimatorStateNotifier* m_notifier = nullptr;
    std::vector<std::string> m_heard;
    std::function<void(const std::string&)> m_onHeard;
};

TEST_F(AnimatorStateNotifierTest, RegistrationsNeedAWorkingAnimatorAndAStateOfTheLayer)
{
    struct Case
    {
        const char* what;
        std::function<void(AnimatorStateNotifierTest&)> prepare;
        int layer;
        const char* path;
        bool registered;
    };
    // The path has to exist in the very layer asked for: Base.Run is accepted on layer 0 and
    // refused on layer 1. The last three rows take the animator away in steps: disabled, without a
    // controller, destroyed.
    const Case cases[] = {
        {"a state of the layer", nullptr, 0, "Base.Run", true},
        {"a state of another layer", nullptr, 1, "Base.Run", false},
        {"no such state", nullptr, 0, "Base.Fly", false},
        {"animator disabled", [](AnimatorStateNotifierTest& t) { t.m_animator->SetEnabled(false); }, 0,
         "Base.Run", false},
        {"no controller",
         [](AnimatorStateNotifierTest& t) { t.m_animator->SetRuntimeAnimatorController(nullptr); }, 0,
         "Base.Run", false},
        {"no animator", [](AnimatorStateNotifierTest& t) { Ostrel::Object::DestroyImmediate(t.m_animator); },
         0, "Base.Run", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Engine::Instance().Reset();
        MakeNotifier();
        // Starting from disabled makes the final check meaningful: an accepted registration must
        // turn the notifier on, and a refused one must leave it off.
        m_notifier->SetEnabled(false);
        if (c.prepare)
            c.prepare(*this);
        EXPECT_EQ(m_notifier->RegisterState(c.layer, c.path), c.registered);
        EXPECT_EQ(m_notifier->Enabled(), c.registered);
    }
}

TEST_F(AnimatorStateNotifierTest, EachRegistrationFiresOnceOnTheFirstFrameItsStateIsCurrent)
{
    MakeNotifier();
    EXPECT_TRUE(m_notifier->RegisterState(0, "Base.Run"));
    // The same state twice counts as one registration; a second entry would show up as a second
    // Base.Run below.
    EXPECT_TRUE(m_notifier->RegisterState(0, "Base.Run"));
    RunFrames(1);
    EXPECT_EQ(Heard(), "") << "not current yet";
    m_animator->Play("Run", 0, 0.0f);
    // Run stays current for several of these frames, yet it is reported only on the first, because
    // the registration is used up by its report.
    RunFrames(3);
    EXPECT_EQ(Heard(), "Base.Run");
    EXPECT_FALSE(m_notifier->Enabled()) << "nothing left to watch";
    // Run is already current here, so a new registration fires without a new Play. It also has to
    // wake the notifier, which had disabled itself.
    EXPECT_TRUE(m_notifier->RegisterState(0, "Base.Run"));
    RunFrames(2);
    EXPECT_EQ(Heard(), "Base.Run,Base.Run");
}

TEST_F(AnimatorStateNotifierTest, ListenersMayRegisterDisableOrDestroyWhileItRaises)
{
    struct Case
    {
        const char* what;
        std::function<void(AnimatorStateNotifierTest&, const std::string&)> onHeard;
        const char* heard; // after two frames
        bool alive;
    };
    // The changes happen while the notifier is going through its registrations, so it has to cope
    // with new entries, with being switched off and with its own destruction. Two frames leave
    // time for a registration made during the raise to be reported.
    const Case cases[] = {
        {"registers another state current on a later layer",
         [](AnimatorStateNotifierTest& t, const std::string& path)
         {
             if (path == "Base.Run")
                 t.m_notifier->RegisterState(1, "Upper.Wave");
         },
         "Base.Run,Upper.Wave", true},
        {"registers its own state again",
         [](AnimatorStateNotifierTest& t, const std::string& path)
         {
             // Without this limit every report would register the state again and the list would
             // grow with each frame.
             if (t.m_heard.size() == 1)
                 t.m_notifier->RegisterState(0, path);
         },
         "Base.Run,Base.Run", true},
        {"disables the notifier",
         [](AnimatorStateNotifierTest& t, const std::string&) { t.m_notifier->SetEnabled(false); },
         "Base.Run", true},
        {"destroys the notifier",
         [](AnimatorStateNotifierTest& t, const std::string&)
         { Ostrel::Object::DestroyImmediate(t.m_notifier); },
         "Base.Run", false},
        {"destroys the animator",
         [](AnimatorStateNotifierTest& t, const std::string&)
         { Ostrel::Object::DestroyImmediate(t.m_animator); },
         "Base.Run", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Engine::Instance().Reset();
        // The member still holds the paths of the previous case, which the engine reset leaves in
        // place.
        m_heard.clear();
        MakeNotifier();
        const Ostrel::Handle<AnimatorStateNotifier> alive(m_notifier);
        m_onHeard = [this, &c](const std::string& path) { c.onHeard(*this, path); };
        m_animator->Play("Run", 0, 0.0f);
        m_animator->Play("Wave", 1, 0.0f);
        // The zero step makes Run and Wave current before anything is registered, so the first
        // frame can already report. Wave on layer 1 must be current for the registration made
        // inside the listener.
        m_animator->Update(0.0f);
        ASSERT_TRUE(m_notifier->RegisterState(0, "Base.Run"));
        RunFrames(2);
        EXPECT_EQ(Heard(), c.heard);
        // The handle gives null after destruction, so it can be asked even in the case where
        // m_notifier dangles. Destroying the animator alone must leave the notifier alive.
        EXPECT_EQ(alive.Get() != nullptr, c.alive);
        // The hook refers to a row of the local table, while the member holding it outlives the
        // test body.
        m_onHeard = nullptr;
    }
}

} // namespace
