// The input facade and the simulated fingers: the key tables, engine and
// simulated touches in one list, the markers' phases over their life, the
// count once the last one goes, templates that lack a child, and the Insert
// key of the main filter.
#include "InputFixture.h"

#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/Toggle.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/Time.h"
#include "resources/AFileWrapper.h"
#include "resources/BundleFileWriter.h"
#include "resources/ResourceManager.h"
#include "ui/InputEx.h"
#include "ui/KTInputCtrl.h"
#include "ui/KTUIFingerSimulateManager.h"
#include "util/KTOstrelHelper.h"
#include "util/TaskQueue.h"

#include "tests/support/PackTree.h"

#include <gtest/gtest.h>

namespace
{

using Ostrel::TouchPhase;

// The tests drive the input facade and the finger markers frame by frame, inside the engine and
// Lua state that InputFixture sets up. Marker tests mount a template, ask the manager for a
// finger, run a frame, then work the marker's own toggle and button through Child. RunFrames
// carries such a change into the facade, where Phases reads the simulated touches that follow the
// engine's own. Other tests feed in touches or keys directly and compare what C++ and Lua callers
// read. The inherited log list is cleared before a test looks at its entries.
constexpr const char* kMarker = "name ui_finger_simulate\n"
                                "prefab UI_Finger_Simulate\n"
                                "node . rect Image RectLayoutTransform{sizeDelta=80,80}\n"
                                "node ToggleEnable rect Image Toggle\n"
                                "node Button rect Image Button\n"
                                "node State rect Text\n";

class InputExTest : public InputFixture
{
protected:
    // The base set-up comes first because Entry is created in the engine that it resets.
    void SetUp() override
    {
        InputFixture::SetUp();
        TaskQueue::Instance().CheckInit();
        Ostrel::UI::UIPackage::Register();
        m_entry = Ostrel::SceneObject::Create("Entry");
        // The lambda captures this and reads m_entry when it is called, so it must not outlive the
        // fixture. TearDown replaces it with an empty hook.
        KTUIFingerSimulateManager::SetHostObjectHook([this] { return m_entry; });
    }

    void TearDown() override
    {
        // Teardown goes from users to sources: the hook into this fixture, the loaded resources,
        // the engine, and last the package files and layers the resources were read from.
        KTUIFingerSimulateManager::SetHostObjectHook({});
        ResourceManager::UnloadAllResources();
        InputFixture::TearDown();
        AFileWrapper::exp_af_CloseAllFilePackages();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
    }

    // The marker template, from the description given.
    void MountMarker(const std::string& description)
    {
        // The text description becomes bundle bytes, packed as the only entry of arts.png under
        // the marker prefab's path. Layer 0 is pointed at the tree's root first, since the package
        // is then opened in that layer by its file name.
        const std::vector<std::uint8_t> bytes = BundleFileWriter::FromDescription(description);
        m_tree.Pack("arts.png", {{"arts/res/uiprefab/ui_finger_simulate.prefab.rzbext",
                                  std::string(bytes.begin(), bytes.end())}});
        ASSERT_TRUE(AFileWrapper::af_InitPackageLayer(0, m_tree.Root().string(), true));
        ASSERT_TRUE(AFileWrapper::af_OpenFilePackage(0, "arts.png", "arts"));
    }

    // Returns the first marker the engine lists, or null when there is none. With several markers
    // alive the choice is the engine's, so a test may only check what holds for each of them.
    static Ostrel::SceneObject* OnlyMarker()
    {
        for (KTUIFingerSimulate* finger : Ostrel::Object::FindAllObjectsOfType<KTUIFingerSimulate>())
            return finger->GetSceneObject();
        return nullptr;
    }

    // Throws with the child's name instead of returning null, so a wrong template fails the test
    // with a readable message. Call it only while a marker exists, because the result of
    // OnlyMarker is dereferenced at once.
    template <class T> static T& Child(const char* name)
    {
        T* child = KTOstrelHelper::FindChildComponent<T>(*OnlyMarker(), name);
        if (child == nullptr)
            throw std::runtime_error(std::string("no child ") + name);
        return *child;
    }

    // The simulated touches' phases this frame.
    static std::vector<TouchPhase> Phases()
    {
        std::vector<TouchPhase> phases;
        // Simulated touches come after the engine's in the shared index range. With one engine
        // touch and two simulated ones the loop reads indices 1 and 2.
        for (int i = InputEx::TouchCountWithOutSimu(); i < InputEx::TouchCount(); ++i)
            phases.push_back(InputEx::GetTouch(i).Phase());
        return phases;
    }

    // The touch is added again before each frame, so the engine's count stays at 1 throughout and
    // any further touch in the facade's count must be simulated.
    static void RunWithOneEngineTouch(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Ostrel::Touch touch;
            touch.fingerId = 7;
            touch.phase = TouchPhase::Stationary;
            Ostrel::Input::AddTouch(touch);
            RunFrames(1);
        }
    }

    // The manager's host, created in SetUp and handed out by the hook.
    Ostrel::SceneObject* m_entry = nullptr;
    // Holds the packed files on disk. As a member it is destroyed only after TearDown has closed
    // the packages opened from it.
    PackTree m_tree;
};

TEST_F(InputExTest, KeyTablesRoundTripAndAnUnknownNameReadsAsNoKey)
{
    const auto& byCode = InputEx::OstrelKeyCode2KeyNameMap();
    const auto& byName = InputEx::OstrelKeyName2KeyCodeMap();
    EXPECT_EQ(byCode.size(), 103u);
    EXPECT_EQ(byName.size(), 103u);
    // Every code leads to a name that leads back to the same code, so no two codes share a name.
    // With equal sizes this makes the tables exact inverses.
    for (const auto& [code, name] : byCode)
    {
        EXPECT_EQ(byName.at(name), code) << name;
        EXPECT_EQ(InputEx::TryGetKeyCode(name), code) << name;
    }
    struct Case
    {
        const char* name;
        int code;
    };
    // A round trip would also pass if both tables held the same wrong number, so a few codes are
    // pinned by value.
    for (const Case& c : {Case{"left", 276}, Case{"right", 275}, Case{"[+]", 270}, Case{"enter", 271},
                          Case{"left alt", 308}, Case{"f15", 296}, Case{"`", 96}})
        EXPECT_EQ(InputEx::TryGetKeyCode(c.name), c.code) << c.name;

    m_logs.clear();
    // Lookup is case-sensitive: "left" gives 276 but "Left" gives 0. Each failed lookup logs one
    // error, which makes the two entries expected below.
    EXPECT_EQ(InputEx::TryGetKeyCode("Left"), 0);
    EXPECT_EQ(InputEx::TryGetKeyCode("mouse 0"), 0); // the facade's table is the keyboard's
    ASSERT_EQ(m_logs.size(), 2u);
    EXPECT_EQ(m_logs[0].type, Ostrel::LogType::Error);
    EXPECT_EQ(m_logs[0].condition, "Invalid key name: Left");

    // By name the facade asks the engine, which knows its own names only.
    Ostrel::Input::PressKey(static_cast<Ostrel::KeyCode>(276));
    RunFrames(1);
    EXPECT_TRUE(InputEx::GetKey("left"));
    EXPECT_TRUE(InputEx::GetKeyDown("left"));
    EXPECT_FALSE(InputEx::GetKey("right"));
    // Unlike TryGetKeyCode, which logs and returns 0, a query by an unknown name throws.
    EXPECT_THROW(InputEx::GetKey("Left"), std::invalid_argument);
}

TEST_F(InputExTest, OneEngineTouchAndTwoSimulatedOnes)
{
    Ostrel::Touch real;
    real.fingerId = 4;
    real.position = {10.0f, 20.0f};
    real.type = Ostrel::TouchType::Stylus;
    Ostrel::Input::AddTouch(real);
    SimuTouch a;
    a.fingerId = 55;
    a.position = {100.0f, 200.0f};
    a.phase = TouchPhase::Moved;
    // The copy keeps finger id 55, so both simulated touches enter with the same id. The facade
    // ignores it and numbers them by place, -1001 and -1002, which keeps them distinct and
    // negative.
    SimuTouch b = a;
    b.position = {300.0f, 400.0f};
    InputEx::SetSimuTouches(std::vector<SimuTouch>{a, b});
    RunFrames(1);

    EXPECT_EQ(InputEx::TouchCount(), 3);
    EXPECT_EQ(InputEx::TouchCountWithOutSimu(), 1);
    const std::vector<TouchEx> touches = InputEx::Touches();
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_FALSE(touches[0].IsSimuTouch());
    EXPECT_EQ(touches[0].FingerId(), 4);
    EXPECT_EQ(touches[0].Type(), Ostrel::TouchType::Stylus);
    EXPECT_TRUE(touches[1].IsSimuTouch());
    EXPECT_EQ(touches[1].FingerId(), -1001);
    EXPECT_EQ(touches[2].FingerId(), -1002);
    EXPECT_EQ(touches[2].Position(), Ostrel::Vector2(300.0f, 400.0f));
    EXPECT_EQ(touches[2].Phase(), TouchPhase::Moved);
    EXPECT_EQ(touches[2].Type(), Ostrel::TouchType::Direct);
    // With three touches the valid indices are 0 to 2, so this tries one past the end and one
    // before the start.
    for (const int index : {3, -1})
        EXPECT_THROW(InputEx::GetTouch(index), std::out_of_range) << index;

    // Passing nullopt drops the simulated touches at once; no frame has to run before the count
    // falls from 3 to 1.
    InputEx::SetSimuTouches(std::nullopt);
    EXPECT_EQ(InputEx::TouchCount(), 1);
}

TEST_F(InputExTest, AMarkerSwitchedOnAndOffWithinTwoFrames)
{
    MountMarker(kMarker);
    KTUIFingerSimulateManager* manager = KTUIFingerSimulateManager::Instance();
    ASSERT_NE(manager, nullptr);
    // The manager lives as a component on the object the hook returned, not on one of its own.
    EXPECT_EQ(m_entry->GetComponent<KTUIFingerSimulateManager>(), manager);
    EXPECT_TRUE(manager->IsCanvasExists());
    ASSERT_TRUE(manager->NewFinger(100.0f, 200.0f));
    EXPECT_EQ(manager->FingerCount(), 1);
    RunFrames(1);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{}); // off until switched on
    EXPECT_EQ(OnlyMarker()->Tag(), "FingerSimulator");

    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(true);
    // The label follows the toggle at once, while the touch list changes only with the next frame.
    EXPECT_EQ(Child<Ostrel::UI::Text>("State").GetText(), "ON");
    RunFrames(1);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{TouchPhase::Began});
    // No engine touch was added, so the simulated one has index 0.
    EXPECT_EQ(InputEx::GetTouch(0).Position(), Ostrel::Vector2(100.0f, 200.0f));
    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(false);
    EXPECT_EQ(Child<Ostrel::UI::Text>("State").GetText(), "OFF");
    RunFrames(1);
    // Switching off gives exactly one frame of Ended before the touch leaves the list, so a reader
    // of the facade sees the finger lift.
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{TouchPhase::Ended});
    RunFrames(1);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{});

    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(true);
    // Two frames are run so that the check falls after the one that reports Began. From then on
    // the phase is Moved even though the marker stands still.
    RunFrames(2);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{TouchPhase::Moved}); // on and still
}

TEST_F(InputExTest, TheCountAfterTheLastMarkerIsTheEngines)
{
    MountMarker(kMarker);
    KTUIFingerSimulateManager* manager = KTUIFingerSimulateManager::Instance();
    ASSERT_TRUE(manager->NewFinger(100.0f, 200.0f));
    RunWithOneEngineTouch(1);
    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(true);
    RunWithOneEngineTouch(2);
    // One engine touch plus the marker's simulated one.
    EXPECT_EQ(InputEx::TouchCount(), 2);

    // The marker's button closes it while its toggle is still on, so the touch has to end without
    // being switched off first.
    Child<Ostrel::UI::Button>("Button").OnClick().Invoke();
    std::vector<std::vector<TouchPhase>> seen;
    for (int frame = 0; frame < 4; ++frame)
    {
        // Phases are sampled after every single frame, because Ended lasts for one frame and a
        // longer run would step over it.
        RunWithOneEngineTouch(1);
        seen.push_back(Phases());
    }
    using P = std::vector<TouchPhase>;
    // Ended once; the marker's second update after the close releases it,
    // which takes the last simulated touches away within that frame.
    EXPECT_EQ(seen, (std::vector<P>{P{TouchPhase::Ended}, P{}, P{}, P{}}));
    EXPECT_EQ(manager->FingerCount(), 0);
    EXPECT_FALSE(manager->IsCanvasExists());
    // What remains is the engine touch of the last frame. A stale simulated list would make this
    // 2.
    EXPECT_EQ(InputEx::TouchCount(), 1);
    EXPECT_EQ(OnlyMarker(), nullptr);
}

// Uses the package built for the sample game in place of kMarker, so the game's assets must be
// built before this test can pass.
TEST_F(InputExTest, TheSampleGamesMarkerHasItsThreeChildren)
{
    ASSERT_TRUE(
        AFileWrapper::af_InitPackageLayer(0, std::string(KT_BINARY_DIR) + "/game/assets/package", true));
    ASSERT_TRUE(AFileWrapper::af_OpenFilePackage(0, "arts.png", "arts"));
    ASSERT_TRUE(KTUIFingerSimulateManager::Instance()->NewFinger(10.0f, 20.0f));
    RunFrames(1);
    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(true);
    EXPECT_EQ(Child<Ostrel::UI::Text>("State").GetText(), "ON");
    // No frame runs between switching on and closing, so Began is never reported and the next
    // frame goes straight to Ended.
    Child<Ostrel::UI::Button>("Button").OnClick().Invoke();
    RunFrames(1);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{TouchPhase::Ended});
}

TEST_F(InputExTest, ADraggedMarkerFollowsThePointer)
{
    MountMarker(kMarker);
    // At the screen's centre, where the overlay lays the marker out.
    ASSERT_TRUE(KTUIFingerSimulateManager::Instance()->NewFinger(640.0f, 360.0f));
    RunFrames(1);
    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(true);
    // The first point is 30 pixels off the centre on both axes, within the half size of 40 of the
    // 80 x 80 marker, so the touch lands on it. The later points leave that first area, yet the
    // drag goes on.
    const float path[][2] = {{670.0f, 390.0f}, {690.0f, 420.0f}, {700.0f, 480.0f}};
    for (std::size_t i = 0; i < std::size(path); ++i)
    {
        Ostrel::Touch touch;
        touch.fingerId = 2;
        touch.phase = i == 0 ? TouchPhase::Began : TouchPhase::Moved;
        touch.position = {path[i][0], path[i][1]};
        Ostrel::Input::AddTouch(touch);
        RunFrames(1);
    }
    // The marker takes the pointer's own position. Keeping the grab offset of 30 would have left
    // it at (670, 450).
    EXPECT_EQ(OnlyMarker()->GetComponent<KTUIFingerSimulate>()->position, Ostrel::Vector2(700.0f, 480.0f));
    // One more frame lets the facade carry the position that the last drag step set.
    RunFrames(1);
    // Simulated touches come last, so the highest index is the marker's whether or not an engine
    // touch is present.
    const TouchEx simulated = InputEx::GetTouch(InputEx::TouchCount() - 1);
    EXPECT_EQ(simulated.Position(), Ostrel::Vector2(700.0f, 480.0f));
    EXPECT_EQ(simulated.Phase(), TouchPhase::Moved);
}

TEST_F(InputExTest, TemplatesThatLackAChild)
{
    // Without "State" the marker works; its text just is not shown.
    MountMarker("name ui_finger_simulate\nprefab UI_Finger_Simulate\nnode . rect Image\n"
                "node ToggleEnable rect Image Toggle\nnode Button rect Image Button\n");
    KTUIFingerSimulateManager* manager = KTUIFingerSimulateManager::Instance();
    ASSERT_TRUE(manager->NewFinger(10.0f, 20.0f));
    RunFrames(1);
    // Only the toggle is reached through Child here; asking for "State" would throw with this
    // template.
    Child<Ostrel::UI::Toggle>("ToggleEnable").SetIsOn(true);
    RunFrames(1);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{TouchPhase::Began});
}

TEST_F(InputExTest, AMarkerWithoutItsToggleIsRecordedButNeverReported)
{
    MountMarker("name ui_finger_simulate\nprefab UI_Finger_Simulate\nnode . rect Image\n"
                "node Button rect Image Button\n");
    KTUIFingerSimulateManager* manager = KTUIFingerSimulateManager::Instance();
    ASSERT_TRUE(manager->NewFinger(10.0f, 20.0f));
    // Cleared after NewFinger, so the entries checked below come from the frames in which the
    // marker tries to start.
    m_logs.clear();
    RunFrames(2);
    // The finger counts as made although it failed to start, so the count alone does not tell that
    // a touch will appear.
    EXPECT_EQ(manager->FingerCount(), 1);
    EXPECT_EQ(Phases(), std::vector<TouchPhase>{});
    EXPECT_FALSE(m_logs.empty()); // the failed start
}

TEST_F(InputExTest, AMissingTemplateRecordsNothing)
{
    MountMarker(kMarker);
    // The layer stays but its package is closed, so the manager itself can still be had and only
    // loading the template fails. The throw must come before the finger is counted.
    AFileWrapper::exp_af_CloseAllFilePackages();
    KTUIFingerSimulateManager* manager = KTUIFingerSimulateManager::Instance();
    EXPECT_THROW(manager->NewFinger(10.0f, 20.0f), std::runtime_error);
    EXPECT_EQ(manager->FingerCount(), 0);
}

TEST_F(InputExTest, HoldingInsertOffTheDesktopMakesAFingerEveryTwoSeconds)
{
    MountMarker(kMarker);
    // Without host hooks the controller does not count as a desktop build, which leaves the Insert
    // key active.
    KTInputCtrl ctrl;
    ASSERT_TRUE(ctrl.Init());
    Ostrel::Input::SetMousePosition({300.0f, 300.0f, 0.0f});
    Ostrel::Input::PressKey(Ostrel::KeyCode::Insert);
    // The game time of each frame that made a finger (0.25 s frames).
    std::vector<float> made;
    // Insert is pressed once and never released. Twenty frames of 0.25 s make 5 s: room for
    // fingers at 2.25 s and 4.5 s, but not for a third at 6.75 s.
    for (int frame = 0; frame < 20; ++frame)
    {
        RunFrames(1);
        const int before = KTUIFingerSimulateManager::Instance()->FingerCount();
        ctrl.Tick(0.25f);
        if (KTUIFingerSimulateManager::Instance()->FingerCount() > before)
            made.push_back(Ostrel::Time::ScaledTime());
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(made[0], 2.25f); // the first frame more than 2 s in
    EXPECT_FLOAT_EQ(made[1] - made[0], 2.25f);
    // Both markers were made at the same mouse position, so it does not matter which one
    // OnlyMarker returns.
    EXPECT_EQ(OnlyMarker()->GetTransform()->Position(), Ostrel::Vector3(300.0f, 300.0f, 0.0f));

    // The desktop build has no finger key.
    KTInputCtrl desktop;
    desktop.SetHostHooks([] { return true; }, {});
    ASSERT_TRUE(desktop.Init());
    // Twelve frames make 3 s with Insert still held, longer than the 2.25 s that gave a finger
    // above. The first controller is no longer ticked, so the count of 2 must stand.
    for (int frame = 0; frame < 12; ++frame)
    {
        RunFrames(1);
        desktop.Tick(0.25f);
    }
    EXPECT_EQ(KTUIFingerSimulateManager::Instance()->FingerCount(), 2);
}

} // namespace

namespace
{

// What the scripts see of the facade and the engine's input classes.
TEST_F(InputExTest, ScriptsReadTheFacade)
{
    Ostrel::Touch real;
    real.fingerId = 4;
    real.position = {10.0f, 20.0f};
    Ostrel::Input::AddTouch(real);
    SimuTouch simulated;
    InputEx::SetSimuTouches(std::vector<SimuTouch>{simulated, simulated});
    Ostrel::Input::PressKey(static_cast<Ostrel::KeyCode>(276));
    RunFrames(1);
    // Cleared after the frame, so what is logged from here on comes from the script.
    m_logs.clear();
    // A failed Lua assert makes DoString return false, and the last log entry is then printed as
    // the reason. The calls expected to fail go through pcall, so their errors do not end the
    // script.
    ASSERT_TRUE(wLua::L->DoString(R"lua(
        assert(InputEx.touchCount == 3, "touchCount")
        assert(InputEx.touchCountWithOutSimu == 1, "touchCountWithOutSimu")
        assert(InputEx.GetTouch(0).fingerId == 4, "engine touch")
        assert(InputEx.GetTouch(2).fingerId == -1002, "simulated id")
        assert(InputEx.GetTouch(2):isSimuTouch(), "simulated")
        assert(Input.touchCount == 1, "engine count")
        assert(InputEx.TryGetKeyCode("left") == 276, "key code")
        assert(InputEx.TryGetKeyCode("Left") == 0, "unknown key name")
        assert(InputEx.GetKey_2("left"), "key by name")
        local ok, err = pcall(InputEx.GetTouch, 3)
        assert(not ok and tostring(err):find("out of range"), tostring(err))
        ok, err = pcall(InputEx.GetKey_2, "Left")
        assert(not ok, "engine key name")
        assert(KTHPInputFilter.MouseWheelDeltaMoveFactor == 0.5, "filter setting")
        assert(ScreenKeyboard.visible == false, "keyboard")
    )lua",
                                  true))
        << (m_logs.empty() ? "" : m_logs.back().condition);
    // Only the unknown name given to TryGetKeyCode logs; the two errors caught by pcall add no
    // entry.
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].condition, "Invalid key name: Left");
}

} // namespace
