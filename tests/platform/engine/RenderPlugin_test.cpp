// The render-plugin events and the render settings' fog colour and ambient
// light: events reach only registered callbacks, in the render phase of the
// frame, in order, once; the settings' defaults, the probe's bounds and the
// engine's reset.
#include "EngineFixture.h"

#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderPlugin.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using ::testing::ElementsAre;

// Both callbacks write here because they are plain functions with no context argument. SetUp
// clears it, so a test sees only its own calls.
std::vector<std::string> g_seen;

void First(int eventId)
{
    g_seen.push_back("first " + std::to_string(eventId));
}

// Event 1 queues event 2, and event 2 queues nothing, so the chain ends after one extra frame.
void Second(int eventId)
{
    g_seen.push_back("second " + std::to_string(eventId));
    // Issued from the render phase: waits for the next frame.
    if (eventId == 1)
        RenderPlugin::IssuePluginEvent(reinterpret_cast<const void*>(&Second), 2);
}

class RenderPluginTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        g_seen.clear();
        RenderPlugin::RegisterCallback(&First);
        // First goes in twice, yet each event must log it once and a single unregistration must
        // remove it: a repeated registration counts as one.
        RenderPlugin::RegisterCallback(&First);
        RenderPlugin::RegisterCallback(&Second);
    }

    void TearDown() override
    {
        // Registrations survive an engine reset, so they have to be taken off by hand or they
        // would carry over into later tests.
        RenderPlugin::UnregisterCallback(&First);
        RenderPlugin::UnregisterCallback(&Second);
        EngineFixture::TearDown();
    }

    // A function pointer converts to an object pointer only through reinterpret_cast;
    // IssuePluginEvent takes the address in that form.
    static const void* Address(RenderPlugin::EventCallback callback)
    {
        return reinterpret_cast<const void*>(callback);
    }
};

TEST_F(RenderPluginTest, EventsRunInTheRenderPhaseInTheOrderIssued)
{
    EXPECT_TRUE(RenderPlugin::IssuePluginEvent(Address(&First), 7));
    EXPECT_TRUE(RenderPlugin::IssuePluginEvent(Address(&Second), 1));
    EXPECT_TRUE(RenderPlugin::IssuePluginEvent(Address(&First), 8));
    // Issuing only queues: nothing has run until a frame does.
    EXPECT_TRUE(g_seen.empty());
    RunFrames(1);
    EXPECT_THAT(g_seen, ElementsAre("first 7", "second 1", "first 8"));
    // Event 2 was issued while "first 8" was still waiting, and it still runs a frame later rather
    // than at the end of the same one.
    RunFrames(1);
    EXPECT_THAT(g_seen, ElementsAre("first 7", "second 1", "first 8", "second 2"));
    RunFrames(1);
    EXPECT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(RenderPlugin::PendingCount(), 0u);
}

TEST_F(RenderPluginTest, OnlyRegisteredCallbacksAreEverCalled)
{
    static int s_data = 0;
    // Null, the address of an int and the address of a vector are all refused at issue, so nothing
    // is queued for them.
    for (const void* address : {static_cast<const void*>(nullptr), static_cast<const void*>(&s_data),
                                static_cast<const void*>(&g_seen)})
    {
        EXPECT_FALSE(RenderPlugin::IsRegistered(address));
        EXPECT_FALSE(RenderPlugin::IssuePluginEvent(address, 1));
    }
    EXPECT_EQ(RenderPlugin::PendingCount(), 0u);
    // Unregistered after issuing: dropped.
    EXPECT_TRUE(RenderPlugin::IssuePluginEvent(Address(&First), 3));
    // Being accepted at issue is no promise of a call: event 3 was taken while First was
    // registered and must still not reach it.
    RenderPlugin::UnregisterCallback(&First);
    EXPECT_FALSE(RenderPlugin::IsRegistered(Address(&First)));
    RunFrames(1);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(RenderPluginTest, AResetDropsWaitingEventsAndKeepsRegistrations)
{
    EXPECT_TRUE(RenderPlugin::IssuePluginEvent(Address(&First), 4));
    Engine::Instance().Reset();
    EXPECT_EQ(RenderPlugin::PendingCount(), 0u);
    EXPECT_TRUE(RenderPlugin::IsRegistered(Address(&First)));
    RunFrames(1);
    EXPECT_TRUE(g_seen.empty());
}

using RenderSettingsTest = EngineTesting::EngineFixture;

TEST_F(RenderSettingsTest, FogColourAndAmbientLightStartAtTheirDefaultsAfterAReset)
{
    // Every value set here differs from its default, so the checks after the reset cannot pass by
    // chance.
    RenderSettings::SetFogColor({0.1f, 0.2f, 0.3f, 0.4f});
    RenderSettings::SetAmbientMode(AmbientMode::Flat);
    RenderSettings::SetAmbientIntensity(3.0f);
    SphericalHarmonicsL2 probe;
    probe.At(2, 8) = 1.5f;
    RenderSettings::SetAmbientProbe(probe);
    EXPECT_EQ(RenderSettings::AmbientProbe().At(2, 8), 1.5f);
    Engine::Instance().Reset();
    EXPECT_EQ(RenderSettings::FogColor(), Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(RenderSettings::GetAmbientMode(), AmbientMode::Skybox);
    EXPECT_EQ(RenderSettings::AmbientIntensity(), 1.0f);
    EXPECT_EQ(RenderSettings::AmbientProbe(), SphericalHarmonicsL2{});
}

TEST_F(RenderSettingsTest, TheProbeRefusesIndicesOutsideItsChannelsAndCoefficients)
{
    SphericalHarmonicsL2 probe;
    struct Case
    {
        int channel;
        int coefficient;
    };
    // Each case steps just past a bound of 3 channels by 9 coefficients. Both indices need their
    // own check: at channel * 9 + coefficient, {0, 9} would give 9, a valid place in channel 1.
    // {2, 8} is the last valid pair.
    for (const Case c : {Case{-1, 0}, Case{3, 0}, Case{0, 9}, Case{0, -1}, Case{2, 9}})
        EXPECT_THROW(probe.At(c.channel, c.coefficient), std::out_of_range)
            << c.channel << "," << c.coefficient;
    EXPECT_NO_THROW(probe.At(2, 8));
}

} // namespace
