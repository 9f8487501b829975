// The curve numbers (Bezier points, the horizontal normal, the ballistic
// fit and its straight fallback) and the motors: linear flights at 60 Hz to
// fixed, moving and destroyed targets, arcs stopping their effect, the
// callbacks and their release.
#include "tests/luabridge/BridgeFixture.h"

#include "anim/LitAnimator.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "world/BezierUtility.h"
#include "world/FxMotorController.h"
#include "world/FxOne.h"
#include "world/Motor.h"
#include "world/MultiPointMotor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using BezierUtility::Bezier;
using Ostrel::Vector3;

namespace
{

// Checks each axis on its own with a non-fatal expectation, so one failure report shows every axis
// that is off. The default tolerance suits values computed in one go; flights summed over many
// frames pass 1e-3.
void ExpectNear(const Vector3& got, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// Serves results whose exact value is left open, such as a facing or a curve direction: a NaN or
// infinity from dividing by a zero length makes it false.
bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One sample of the curve: the parameter handed in, which may lie outside 0 to 1, and the point it
// must give.
struct BezierCase
{
    float t;
    Vector3 expected;
};

TEST(BezierTest, PointsDerivativesAndTheHorizontalNormal)
{
    const Vector3 p0(0, 0, 0), p1(0, 3, 0), p2(3, 3, 0), p3(3, 0, 0);
    // Parameters outside 0 to 1 are clamped to the end points. At 0.5 the cubic weights are 1/8,
    // 3/8, 3/8, 1/8, so x = 3 x 3/8 + 3 x 1/8 = 1.5 and y = 3 x 3/8 + 3 x 3/8 = 2.25.
    const BezierCase cases[] = {{-1.0f, p0}, {0.0f, p0}, {0.5f, {1.5f, 2.25f, 0}}, {1.0f, p3}, {1.5f, p3}};
    for (const BezierCase& c : cases)
        ExpectNear(Bezier::GetPoint(p0, p1, p2, p3, c.t), c.expected);
    // At the start the derivative is 3 x (p1 - p0) = (0, 9, 0). It is not normalized, so its
    // length carries the speed along the curve.
    ExpectNear(Bezier::GetFirstDerivative(p0, p1, p2, p3, 0.0f), {0, 9, 0});
    // The derivative clamps as well: 2 counts as 1, which gives 3 x (p3 - p2) = (0, -9, 0).
    ExpectNear(Bezier::GetFirstDerivative(p0, p1, p2, p3, 2.0f), {0, -9, 0});
    // The height difference of 5 is dropped first. What remains is (1, 0, 0), turned by a quarter
    // in the ground plane to unit length along z.
    ExpectNear(Bezier::GetXZOthogonalVector({0, 0, 0}, {1, 5, 0}), {0, 0, 1});
    // Two points on one vertical line have no horizontal direction; the answer is the zero vector
    // instead of a division by zero.
    ExpectNear(Bezier::GetXZOthogonalVector({1, 0, 1}, {1, 7, 1}), {0, 0, 0});
}

TEST(ProjectileCurveTest, AFortyFiveDegreeLaunchOverFlatGround)
{
    // k = 1 and D = 10: T = sqrt(20 / 9.8), so the horizontal speed and the
    // vertical speed at arrival are both 10 / T and the arc lands at 45
    // degrees; both tangents are 0.5 x |delta| long.
    const ProjectileCurve curve({0, 0, 0}, {1, 1, 0}, {10, 0, 0});
    // Half of 10 is 5, and at 45 degrees it splits evenly over x and y, about 3.54 each.
    const float tangent = 5.0f / std::sqrt(2.0f);
    ExpectNear(curve.GetStartTangent(), {tangent, tangent, 0});
    // The tangent getters return control points, not directions: the second one lies 3.54 back
    // from the target, at x = 6.46, and 3.54 above it.
    ExpectNear(curve.GetEndTangent(), {10.0f - tangent, tangent, 0});
    Vector3 position;
    Vector3 direction;
    curve.GetCurvePositionDirection(1.0f, position, direction);
    ExpectNear(position, {10, 0, 0});
    // At arrival only the signs are checked: still moving forward and already falling.
    EXPECT_GT(direction.x, 0.0f);
    EXPECT_LT(direction.y, 0.0f);
}

struct StraightCase
{
    const char* name;
    Vector3 direction;
    Vector3 target;
};

// When no ballistic arc exists the curve must still be usable, so it falls back to a straight line
// that starts and ends where the arc would have.
TEST(ProjectileCurveTest, UnreachableTargetsFlyAStraightCubic)
{
    // With D as the launch line's height above the target, the first case has D = 0.1 x 10 - 50 =
    // -49 and the second D = 0 - 10 = -10, and a negative D has no real flight time. The third
    // launch has no horizontal part, so its slope would be a division by zero.
    const StraightCase cases[] = {
        {"too high for the elevation", {1, 0.1f, 0}, {10, 50, 0}},
        {"straight above", {1, 1, 0}, {0, 10, 0}},
        {"vertical launch", {0, 1, 0}, {10, 0, 0}},
    };
    for (const StraightCase& c : cases)
    {
        const ProjectileCurve curve({0, 0, 0}, c.direction, c.target);
        // Control points at one and two thirds of the way make a cubic run evenly along the line,
        // which is why the position can be compared with target x t below.
        ExpectNear(curve.GetStartTangent(), c.target / 3.0f);
        ExpectNear(curve.GetEndTangent(), c.target * (2.0f / 3.0f));
        // A step of 0.25 is exact in binary, so the loop meets t = 1 exactly and takes five
        // samples, both ends included.
        for (float t = 0.0f; t <= 1.0f; t += 0.25f)
        {
            Vector3 position;
            Vector3 direction;
            curve.GetCurvePositionDirection(t, position, direction);
            EXPECT_TRUE(Finite(position) && Finite(direction)) << c.name;
            ExpectNear(position, c.target * t);
        }
    }
}

// Runs motors on a live engine and Lua state. Callbacks record themselves in a Lua list, which
// makes their order comparable as one string, and logged errors are settled when the test ends.
class MotorTest : public BridgeFixtureBase
{
protected:
    // The binding test calls the motors from Lua, which needs their types registered along with
    // those of their arguments.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        // The base goes first, because the next two steps already use the engine and the Lua
        // state.
        BridgeFixtureBase::SetUp();
        // Each frame advances time by exactly this step, whatever the real speed of the machine,
        // so the tests can count a flight in frames: 0.5 s is 30 of them.
        Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(1.0f / 60.0f));
        LuaDLL::luaL_dostring(Lua(), "calls = {}");
    }

    void TearDown() override
    {
        // Warnings are passed over on purpose; only errors and exceptions have to be announced by
        // a test.
        for (const auto& [type, text] : m_logs)
            if (type == Ostrel::LogType::Error || type == Ostrel::LogType::Exception)
                m_errors.push_back(text);
        // The whole list is compared, so an unannounced error fails a test that has no check for
        // it, and an announced one must occur exactly as often and in the same order.
        EXPECT_EQ(m_errors, m_expectedErrors);
        BridgeFixtureBase::TearDown();
    }

    static lua_State* Lua() { return wLua::L->L(); }

    // A callback that appends tag (and the waypoint number, when given) to
    // the global list "calls".
    static int Callback(const std::string& tag)
    {
        // A call with waypoint 1 adds "p1". A missing first argument adds "!", so a callback that
        // is not given its object breaks the string comparison. The tag is pasted between single
        // quotes and must not contain one.
        const std::string chunk = "return function(o, i) calls[#calls + 1] = '" + tag +
                                  "' .. (i and tostring(i) or '') .. (o and '' or '!') end";
        LuaDLL::luaL_dostring(Lua(), chunk.c_str());
        // Taking the reference pops the function and keeps it alive in the registry. The motor
        // that receives the number is expected to release it.
        return LuaDLL::luaL_ref(Lua(), LUA_REGISTRYINDEX);
    }

    static std::string Calls()
    {
        LuaDLL::luaL_dostring(Lua(), "return table.concat(calls, ',')");
        // The text is taken while the value is still on the stack; after the pop Lua would be free
        // to collect it.
        std::string text = *LuaDLL::lua_tostring(Lua(), -1);
        LuaDLL::lua_pop(Lua(), 1);
        return text;
    }

    // Registry references still held (counted against a fresh table).
    static bool IsReleased(int ref)
    {
        // A freed slot no longer holds a function, so a lookup by number tells whether the
        // reference is gone. Lua reuses freed slots, so ask before making new callbacks, or a
        // later one may answer for the old number.
        LuaDLL::lua_rawgeti(Lua(), LUA_REGISTRYINDEX, ref);
        const bool released = !LuaDLL::lua_isfunction(Lua(), -1);
        LuaDLL::lua_pop(Lua(), 1);
        return released;
    }

    static void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            Ostrel::Engine::Instance().RunFrame();
    }

    std::vector<std::string> m_errors;
    // Empty unless a test fills it, which may happen after the error was logged because the
    // comparison waits for TearDown.
    std::vector<std::string> m_expectedErrors;
};

TEST_F(MotorTest, ALinearFlightAt60HzArrivesOnItsLastFrame)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<LinearMotor>();
    motor->Fly({0, 0, 0}, Vector3(0, 0, 6), 1.0f, Callback("arrived"));
    // Sixty float steps of 1/60 fall short of 1 by a rounding rest, which
    // the next frame takes as its cut step.
    RunFrames(60);
    EXPECT_FALSE(motor->IsArrived());
    EXPECT_LT(motor->GetLeftDuration(), 1e-5f);
    EXPECT_EQ(Calls(), "");
    RunFrames(1);
    EXPECT_TRUE(motor->IsArrived());
    // Compared without tolerance: the last step is cut to the time that is left, so the remainder
    // becomes exactly zero and not a small negative number.
    EXPECT_EQ(motor->GetLeftDuration(), 0.0f);
    EXPECT_EQ(Calls(), "arrived");
    ExpectNear(object->GetTransform()->Position(), {0, 0, 6}, 1e-3f);
    // At arrival the way left has no length and therefore no direction; the facing must still be a
    // finite vector.
    EXPECT_TRUE(Finite(object->GetTransform()->Forward()));
    RunFrames(3);
    EXPECT_EQ(Calls(), "arrived") << "one-shot";
}

TEST_F(MotorTest, MovingAndDestroyedDestinations)
{
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<LinearMotor>();
    // NoRef stands for "no callback", so nothing is called or released at the end of this flight.
    motor->Fly({0, 0, 0}, target->GetTransform(), 0.5f, MotorCallback::NoRef);
    for (int i = 0; i < 30; ++i)
    {
        // The target moves before each frame, so the last step already sees its final place, (2.9,
        // 0, 10). A motor that read the position once at the start would miss it.
        target->GetTransform()->SetPosition({static_cast<float>(i) * 0.1f, 0, 10});
        RunFrames(1);
    }
    EXPECT_TRUE(motor->IsArrived());
    ExpectNear(object->GetTransform()->Position(), target->GetTransform()->Position(), 1e-3f);

    Ostrel::SceneObject* doomed = Ostrel::SceneObject::Create("Doomed");
    doomed->GetTransform()->SetPosition({5, 0, 0});
    // The same motor is started again after arriving; a new flight replaces the finished one.
    motor->Fly({0, 0, 0}, doomed->GetTransform(), 0.5f, MotorCallback::NoRef);
    RunFrames(10);
    // The target vanishes after 10 of 30 frames. The motor flies on to the last position it knew,
    // (5, 0, 0), and arrives on time.
    Ostrel::Object::DestroyImmediate(doomed);
    RunFrames(30);
    EXPECT_TRUE(motor->IsArrived());
    ExpectNear(object->GetTransform()->Position(), {5, 0, 0}, 1e-3f);

    // The cast selects the overload for moving targets. A null target is reported through the log
    // and does not throw.
    motor->Fly({0, 0, 0}, static_cast<Ostrel::Transform*>(nullptr), 1.0f, MotorCallback::NoRef);
    m_expectedErrors = {"Fly dest must be non-null or KT.Vector3"};
}

TEST_F(MotorTest, AnArcEndsOnItsTargetAndCallsFinishThenCleanup)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<ProjectileMotor>();
    // A null effect is allowed: the arc moves its own object and still makes both callbacks.
    motor->Projectile(nullptr, {0, 0, 0}, {1, 1, 0}, {10, 0, 0}, 0.5f, Callback("finish"),
                      Callback("cleanup"));
    // Fifteen frames are half of the 0.5 s, where the object must be above the ground and neither
    // callback has run.
    RunFrames(15);
    EXPECT_EQ(Calls(), "");
    EXPECT_GT(object->GetTransform()->Position().y, 0.0f);
    // That makes 31 frames, one more than the 30 of the flight, which leaves room for a rounding
    // rest.
    RunFrames(16);
    EXPECT_EQ(Calls(), "finish,cleanup");
    ExpectNear(object->GetTransform()->Position(), {10, 0, 0}, 1e-3f);
}

TEST_F(MotorTest, ADestroyedMotorReleasesEveryReference)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<ProjectileMotor>();
    const int finish = Callback("finish");
    const int cleanup = Callback("cleanup");
    // Five seconds are 300 frames, so after two of them the motor is in mid-flight and holds both
    // references.
    motor->Projectile(nullptr, {0, 0, 0}, {1, 1, 0}, {10, 0, 0}, 5.0f, finish, cleanup);
    RunFrames(2);
    EXPECT_FALSE(IsReleased(finish));
    Ostrel::Object::DestroyImmediate(object);
    // No frame runs in between: the references must be released during the destruction itself.
    EXPECT_TRUE(IsReleased(finish));
    EXPECT_TRUE(IsReleased(cleanup));
    // Being destroyed is not an arrival, so the callbacks are released without being called.
    EXPECT_EQ(Calls(), "");
}

TEST_F(MotorTest, AZeroDurationArrivesInTheFirstFrame)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<LinearMotor>();
    // Progress must not be computed by dividing by this zero. The arrival waits for the first
    // frame, unlike the waypoint motor, which finishes within its Fly call.
    motor->Fly({0, 0, 0}, Vector3(3, 0, 0), 0.0f, Callback("arrived"));
    RunFrames(1);
    EXPECT_EQ(Calls(), "arrived");
    ExpectNear(object->GetTransform()->Position(), {3, 0, 0});
}

struct WaypointCase
{
    const char* name;
    float stopDistance;
    Vector3 end;
};

TEST_F(MotorTest, WaypointsArePlannedByPathLengthAndCalledInOrder)
{
    const std::vector<Vector3> points = {{3, 0, 0}, {7, 0, 0}, {12, 0, 0}};
    // The legs are 3, 4 and 5 long. A stop distance of 2 ends the flight at 12 - 2 = 10; one of 4
    // is limited to half of the last leg, 2.5, and ends it at 9.5.
    const WaypointCase cases[] = {
        {"no stop distance", 0.0f, {12, 0, 0}},
        {"two short of the last", 2.0f, {10, 0, 0}},
        {"half the last leg at most", 4.0f, {9.5f, 0, 0}},
    };
    for (const WaypointCase& c : cases)
    {
        LuaDLL::luaL_dostring(Lua(), "calls = {}");
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
        auto* motor = object->AddComponent<MultiPointMotor>();
        // The flight takes 1 s and the clean-up follows 0.5 s after its end.
        motor->Fly(nullptr, nullptr, {0, 0, 0}, &points, c.stopDistance, 1.0f, 0.5f, Callback("p"),
                   Callback("finish"), Callback("cleanup"));
        // A point's time is its share of the path: 3/12, 7/12 and 12/12 of one second. The stop
        // distance leaves these times unchanged in all three cases.
        EXPECT_NEAR(motor->GetPointPlannedTime(0), 0.25f, 1e-6f);
        EXPECT_NEAR(motor->GetPointPlannedTime(1), 7.0f / 12.0f, 1e-6f);
        EXPECT_NEAR(motor->GetPointPlannedTime(2), 1.0f, 1e-6f);
        // Index -1 is accepted and gives 0, the start of the flight, while an index past the last
        // point throws.
        EXPECT_EQ(motor->GetPointPlannedTime(-1), 0.0f);
        // The stop distance belongs to the last point alone; the points before it are flown
        // through.
        EXPECT_EQ(motor->GetRadius(2), c.stopDistance);
        EXPECT_EQ(motor->GetRadius(1), 0.0f);
        EXPECT_THROW(motor->GetPoint(3), std::out_of_range);
        EXPECT_THROW(motor->GetPointPlannedTime(3), std::out_of_range);
        RunFrames(16); // 0.2667 s: past the first waypoint
        EXPECT_EQ(Calls(), "p1") << c.name;
        // Frame 62 lies just past the full second. Waypoints are numbered from 1 for Lua, and the
        // last one is reported before the finish.
        RunFrames(46);
        EXPECT_TRUE(motor->IsArrived());
        EXPECT_EQ(Calls(), "p1,p2,p3,finish") << c.name;
        ExpectNear(object->GetTransform()->LocalPosition(), c.end, 1e-3f);
        // Another 31 frames cover the 30 of the clean-up delay with one to spare for rounding.
        RunFrames(31);
        EXPECT_TRUE(motor->IsCleaned());
        EXPECT_EQ(Calls(), "p1,p2,p3,finish,cleanup") << c.name;
        // The clean-up also drops the points, so even index 0 is now out of range.
        EXPECT_EQ(motor->GetPointCount(), 0);
        EXPECT_THROW(motor->GetPoint(0), std::out_of_range);
        Ostrel::Object::DestroyImmediate(object);
    }
}

TEST_F(MotorTest, AZeroDurationWaypointFlightFinishesAndCleansUpAtOnce)
{
    const std::vector<Vector3> points = {{1, 0, 0}, {2, 0, 0}};
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<MultiPointMotor>();
    motor->Fly(nullptr, nullptr, {0, 0, 0}, &points, 0.0f, 0.0f, 1.0f, Callback("p"), Callback("finish"),
               Callback("cleanup"));
    // Checked before any frame has run: with no duration everything happens inside Fly, and the
    // clean-up delay of 1 s is skipped too.
    EXPECT_EQ(Calls(), "p1,p2,finish,cleanup");
    RunFrames(2);
    EXPECT_EQ(Calls(), "p1,p2,finish,cleanup");

    // The cast picks the overload for fixed points; a null list ends in a logged error.
    motor->Fly(nullptr, nullptr, {0, 0, 0}, static_cast<const std::vector<Vector3>*>(nullptr), 0.0f, 1.0f,
               0.0f, MotorCallback::NoRef, MotorCallback::NoRef, MotorCallback::NoRef);
    m_expectedErrors = {"Fly destPosArr must be non-null"};
}

TEST_F(MotorTest, ADestroyedWaypointMotorReleasesEveryReference)
{
    const std::vector<Vector3> points = {{1, 0, 0}};
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    auto* motor = object->AddComponent<MultiPointMotor>();
    // The numbers are kept because they are looked up again after the motor is gone.
    const int refs[] = {Callback("p"), Callback("finish"), Callback("cleanup")};
    motor->Fly(nullptr, nullptr, {0, 0, 0}, &points, 0.0f, 5.0f, 1.0f, refs[0], refs[1], refs[2]);
    // Destroyed before its first frame, so the references must be owned from the moment Fly
    // returns.
    Ostrel::Object::DestroyImmediate(object);
    for (const int ref : refs)
        EXPECT_TRUE(IsReleased(ref));
}

// A Lua call and a part of the message it must fail with.
struct BindingCase
{
    const char* name;
    const char* chunk;
    const char* error; // "" when the call succeeds
};

TEST_F(MotorTest, TheMotorFunctionsCheckEveryArgumentBeforeStarting)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    auto* linear = object->AddComponent<LinearMotor>();
    auto* arc = object->AddComponent<ProjectileMotor>();
    auto* multi = object->AddComponent<MultiPointMotor>();
    auto* fx = object->AddComponent<FxOne>();
    const auto global = [&](const char* name, auto* value)
    {
        // This leaves the object on the Lua stack, and setting the global takes it off again.
        LuaStatic::AddSceneObject2Lua(Lua(), value);
        LuaDLL::lua_setglobal(Lua(), name);
    };
    global("linear", linear);
    global("arc", arc);
    global("multi", multi);
    global("fx", fx);
    global("target", target);
    ASSERT_EQ(Run("V = function(x, y, z) return _Vector3Ctor_(x, y, z) end"), "ok");
    // Arguments are counted with the object itself as number 1, so the destination of linear:Fly
    // is number 3 and its callback number 5. The linear motor insists on a callback; the waypoint
    // and arc motors accept nil or nothing in its place.
    const BindingCase cases[] = {
        {"fixed point", "linear:Fly(V(0,0,0), V(1,0,0), 1, function() end)", ""},
        {"moving target", "linear:Fly(V(0,0,0), target, 1, function() end)", ""},
        {"number as destination", "linear:Fly(V(0,0,0), 5, 1, function() end)",
         "Motor.Fly #3 must be KT.Vector3 or SceneObject"},
        {"no callback", "linear:Fly(V(0,0,0), V(1,0,0), 1)", "Motor.Fly #5 must be function"},
        {"points", "multi:Fly(fx, nil, V(0,0,0), {V(1,0,0), V(2,0,0)}, 0, 1, 0)", ""},
        {"transforms", "multi:Fly(fx, nil, V(0,0,0), {target}, 0, 1, 0, function() end)", ""},
        {"mixed", "multi:Fly(fx, nil, V(0,0,0), {V(1,0,0), target}, 0, 1, 0)",
         "can not be mixed Transform and Vector3"},
        {"empty table: no points", "multi:Fly(fx, nil, V(0,0,0), {}, 0, 1, 0)", ""},
        {"no table", "multi:Fly(fx, nil, V(0,0,0), 3, 0, 1, 0)", "table expected"},
        {"bad duration", "multi:Fly(fx, nil, V(0,0,0), {}, 0, 'x', 0)", "number expected"},
        {"bad callback", "multi:Fly(fx, nil, V(0,0,0), {}, 0, 1, 0, function() end, 7)", "function expected"},
        {"arc", "arc:Projectile(fx, V(0,0,0), V(1,1,0), V(10,0,0), 1, function() end, nil, function() end)",
         ""},
        {"arc without duration", "arc:Projectile(fx, V(0,0,0), V(1,1,0), V(10,0,0), nil)", "number expected"},
        {"arc bad clean-up", "arc:Projectile(fx, V(0,0,0), V(1,1,0), V(10,0,0), 1, nil, function() end, 3)",
         "function expected"},
    };
    for (const BindingCase& c : cases)
    {
        // Garbage is collected before measuring, so leftovers of earlier cases do not blur the
        // count.
        LuaDLL::luaL_dostring(Lua(), "collectgarbage()");
        const int before = static_cast<int>(LuaDLL::lua_rawlen(Lua(), LUA_REGISTRYINDEX));
        const std::string result = Run(c.chunk);
        // An accepted call may keep its callbacks in the registry, so the count below is compared
        // for refused calls alone.
        if (*c.error == 0)
        {
            EXPECT_EQ(result, "ok") << c.name;
            continue;
        }
        EXPECT_NE(result.find(c.error), std::string::npos) << c.name << ": " << result;
        // A refused call must not leave a reference behind, even when a valid function came before
        // the bad argument, as in "bad callback". Shrinking is allowed, growth is not.
        EXPECT_LE(static_cast<int>(LuaDLL::lua_rawlen(Lua(), LUA_REGISTRYINDEX)), before) << c.name;
    }
    // The empty table succeeds for Lua but reaches the motor as no list at all, which logs this
    // one error.
    m_expectedErrors = {"Fly destPosArr must be non-null"};
}

TEST_F(MotorTest, TheWaypointFlightFeedsTheTemplatesController)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    Ostrel::SceneObject* shown = Ostrel::SceneObject::Create("Template");
    auto* fx = object->AddComponent<FxOne>();
    // The template is set before the flight starts, because Fly looks for the controller on it.
    fx->SetFx(shown);
    auto* controller = shown->AddComponent<FxMotorController>();
    // The controller's own default, which shows that the 12 further down comes from the flight: 3
    // + 4 + 5.
    EXPECT_EQ(controller->totalDistance(), 10.0f);
    auto* motor = object->AddComponent<MultiPointMotor>();
    const std::vector<Vector3> points = {{3, 0, 0}, {7, 0, 0}, {12, 0, 0}};
    motor->Fly(fx, nullptr, {0, 0, 0}, &points, 0.0f, 1.0f, 0.0f, MotorCallback::NoRef, MotorCallback::NoRef,
               MotorCallback::NoRef);
    EXPECT_EQ(motor->GetFxMotorController(), controller);
    EXPECT_EQ(controller->totalDistance(), 12.0f);
    // Half of the 60 frames: the object is 6 of 12 along the path and the controller is told 0.5.
    RunFrames(30);
    EXPECT_EQ(fx->GetFx(), shown);
    ExpectNear(object->GetTransform()->LocalPosition(), {6, 0, 0}, 1e-3f);
    EXPECT_NEAR(controller->progress(), 0.5f, 1e-4f);
}

TEST_F(MotorTest, TheControllerShowsProgressOnlyWithItsState)
{
    Ostrel::SceneObject* shown = Ostrel::SceneObject::Create("Template");
    auto* controller = shown->AddComponent<FxMotorController>();
    // The value is kept even though there is no animator to show it.
    controller->SetProgress(0.3f);
    EXPECT_EQ(controller->progress(), 0.3f);
    EXPECT_EQ(controller->litAnimator(), nullptr);
    auto* lit = Ostrel::SceneObject::Create("Lit")->AddComponent<LitAnimator>();
    auto* withLit = lit->GetSceneObject()->AddComponent<FxMotorController>();
    withLit->m_animatorStateName = "fly";
    // The animator's speed becomes 0, so the pose follows the progress and not the time. The state
    // name is looked up with its layer in front, and this animator does not have it, hence the
    // warning.
    withLit->setProgress(0.5f);
    EXPECT_EQ(withLit->progress(), 0.5f);
    EXPECT_EQ(lit->speed(), 0.0f);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Can't find: Base Layer.fly"));
    const int warnings = CountLogs(Ostrel::LogType::Warning);
    withLit->setProgress(0.5f); // unchanged: not shown again
    EXPECT_EQ(CountLogs(Ostrel::LogType::Warning), warnings);
    // A fixed seed makes the drawn value the same in each run, so the check against 0 cannot fail
    // by chance.
    Ostrel::Random::InitState(5);
    controller->bRandomX = true;
    // The random value is drawn on enabling, and the flag was set after the component was already
    // enabled, so it needs one off and on cycle.
    controller->SetEnabled(false);
    controller->SetEnabled(true);
    EXPECT_GE(controller->animatorParamX(), -1.0f);
    EXPECT_LE(controller->animatorParamX(), 1.0f);
    EXPECT_NE(controller->animatorParamX(), 0.0f);
}

// Counts the parameterless message "Stop".
class StopCounter : public Ostrel::Behaviour
{
public:
    // Answers true just for the message it knows.
    bool OnMessage(const std::string& method) override
    {
        stops += method == "Stop" ? 1 : 0;
        return method == "Stop";
    }
    int stops = 0;
};

TEST_F(MotorTest, ArrivalTellsTheDirectChildrenToStop)
{
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Fx");
    Ostrel::SceneObject* child = Ostrel::SceneObject::Create("Child");
    Ostrel::SceneObject* grandchild = Ostrel::SceneObject::Create("Grandchild");
    child->GetTransform()->SetParent(object->GetTransform());
    grandchild->GetTransform()->SetParent(child->GetTransform());
    auto* childStops = child->AddComponent<StopCounter>();
    auto* grandchildStops = grandchild->AddComponent<StopCounter>();
    // The flight lasts 6 frames and ten are run, so a message repeated after arrival would show as
    // a count above 1.
    object->AddComponent<LinearMotor>()->Fly({0, 0, 0}, Vector3(1, 0, 0), 0.1f, MotorCallback::NoRef);
    RunFrames(10);
    EXPECT_EQ(childStops->stops, 1);
    EXPECT_EQ(grandchildStops->stops, 0);
}

} // namespace
