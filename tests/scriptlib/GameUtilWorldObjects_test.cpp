// The world-object, movement and vector functions of "GameUtil": argument
// errors in order before anything changes, the handle error, the registry
// reference of a failed bind, and the results of the math.
#include "world/WorldObjectFixture.h"

#include "support/LuaText.h"
#include "util/KTUtility.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Three Lua globals cover the states an object can be in: "go" is alive and has one bound
// component, kept in "c"; "bare" is alive without a component; "gone" is a handle whose object has
// been destroyed. The tests call the functions with these and read the effect from printed lines,
// from asserts inside Lua or from the static C++ settings.
class GameUtilWorldObjectsTest : public WorldObjectFixture
{
protected:
    void SetUp() override
    {
        WorldObjectFixture::SetUp();
        // The movement settings are static and one test overwrites them, so their values are
        // remembered here and written back in TearDown.
        m_ignoreHeight = KTUtility::ignoreHeight;
        m_climbAngle = KTUtility::climbAngle;
        Run("G = GameUtil "
            "go = SceneObject.SceneObject('go') "
            "bare = SceneObject.SceneObject('bare') "
            "gone = SceneObject.SceneObject('gone') "
            "package.loaded['Ostrel.Object'].DestroyImmediate(gone) "
            "c = G.AddKTObjectComponent(obj, go, false)");
    }

    void TearDown() override
    {
        // The objects are destroyed through Lua, so this has to come before the base fixture's own
        // clean-up.
        Run("package.loaded['Ostrel.Object'].DestroyImmediate(go) "
            "package.loaded['Ostrel.Object'].DestroyImmediate(bare)");
        KTUtility::ignoreHeight = m_ignoreHeight;
        KTUtility::climbAngle = m_climbAngle;
        WorldObjectFixture::TearDown();
    }

    // The error text of a chunk that must fail.
    static std::string Error(const std::string& chunk) { return LuaError(L(), chunk); }

    // The printed results of a Lua expression.
    std::string Eval(const std::string& expression)
    {
        // Earlier output is dropped first, so the first line found belongs to this expression.
        // print puts tabs between several values, which is why expected texts contain "\t".
        m_logs.clear();
        Run("print(" + expression + ")");
        const std::vector<std::string> lines = Calls();
        // The marker keeps a chunk that printed nothing apart from one that printed an empty line.
        return lines.empty() ? "<nothing>" : lines.front();
    }

    float m_ignoreHeight = 0.0f;
    float m_climbAngle = 0.0f;
};

TEST_F(GameUtilWorldObjectsTest, ArgumentsAreCheckedInOrderBeforeAnythingChanges)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // The order of the checks shows in calls with more than one bad argument: (nil, 1) is blamed
    // on parameter 1, and only (go, 1) gets as far as parameter 2. A live object of the wrong
    // type, such as go.transform, gives a cast error, while nil, a foreign value or a destroyed
    // object ends in a traceback. For the support plane a nil reference is allowed, so there the
    // complaint is about the second argument.
    for (const Case c : {
             Case{"G.SetKTObjectComponentFourfeet(5, true)",
                  "SetKTObjectComponentFourfeet: param 1 must be sceneobject"},
             Case{"G.SetKTObjectComponentFourfeet(nil, 1)",
                  "SetKTObjectComponentFourfeet: param 1 must be sceneobject"},
             Case{"G.SetKTObjectComponentFourfeet(go, 1)",
                  "SetKTObjectComponentFourfeet: param 2 must be boolean"},
             Case{"G.SetKTObjectComponentFourfeet(go)",
                  "SetKTObjectComponentFourfeet: param 2 must be boolean"},
             Case{"G.SetKTObjectComponentFourfeet(bare, true)", "Lua traceback:"},
             Case{"G.SetKTObjectComponentFourfeet(gone, true)", "Lua traceback:"},
             Case{"G.AddKTObjectComponent(obj, nil, true)", "Lua traceback:"},
             Case{"G.AddKTObjectComponent(obj, 5, true)", "Lua traceback:"},
             Case{"G.AddKTObjectComponent(obj, gone, true)", "Lua traceback:"},
             Case{"G.AddKTObjectComponent(obj, go.transform, true)", "InvalidCastException"},
             Case{"G.AddRegion(bare, 1, 0, 0, 1, 1)", "Lua traceback:"},
             Case{"G.AddRegion(go.transform, 1, 0, 0, 1, 1)", "InvalidCastException"},
             Case{"G.AddRegion({}, 1, 0, 0, 1, 1)", "Lua traceback:"},
             Case{"G.ClearRegions(gone)", "Lua traceback:"},
             Case{"G.ClearRegions()", "Lua traceback:"},
             Case{"G.GetSupportPlaneHeight(nil, 5)", "table expected"},
             Case{"G.GetSupportPlaneHeight(5, _Vector3Ctor_())", "Ostrel.SceneObject expected"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
    // Nothing changed: the object's one component has no regions and
    // stands on its feet.
    Run("assert(#go:GetComponents('KTObjectComponent') == 1)");
    // The rows that passed true to SetKTObjectComponentFourfeet named other objects or failed
    // their check, so the component from SetUp must be unaffected.
    Run("assert(not c.IsFourfeet)");
    EXPECT_THAT(Error("G.AddRegion(gone, 1, 0, 0, 1, 1)"), HasSubstr("stack traceback:"));
}

TEST_F(GameUtilWorldObjectsTest, FailedBindReleasesItsReference)
{
    // The next reference takes the slot a released one left.
    Run("tr = go.transform");
    // One call fails on a destroyed object and the other on a wrong type, so both ways out of the
    // bind are covered.
    for (const char* call :
         {"G.AddKTObjectComponent({}, gone, true)", "G.AddKTObjectComponent({}, tr, true)"})
    {
        // Taking a reference and releasing it at once tells which registry slot comes next. If the
        // probe was slot 40, the bind takes 40 as well; only if it gives that slot back on failure
        // does the next reference get 40 again.
        const int probe = Ref("{}");
        LuaDLL::luaL_unref(L(), LUA_REGISTRYINDEX, probe);
        // If the call succeeded it would rightly keep its reference, and the slot comparison would
        // say nothing about failures.
        EXPECT_THAT(Error(call), Not(HasSubstr("<no error>")));
        EXPECT_EQ(Ref("{}"), probe) << call;
    }
}

TEST_F(GameUtilWorldObjectsTest, ComponentsAreBoundAndConfigured)
{
    // The 1 given as the last argument of the bind is not a boolean but counts as true, so c2
    // becomes a host.
    Run("c2 = G.AddKTObjectComponent(obj, go, 1)"
        "G.SetKTObjectComponentFourfeet(go, true)"
        "G.AddRegion(go, 5, -1, -1, 1.5, 1)"
        "G.EnableHudText(false)");
    // A further component even when one exists; the first one is configured.
    EXPECT_EQ(Eval("#go:GetComponents('KTObjectComponent'), c2 ~= c, c2.IsHost, c.IsFourfeet, c2.IsFourfeet"),
              "2\ttrue\ttrue\ttrue\tfalse");
    EXPECT_FALSE(KTObjectComponent::EnableHudText);
    // The region is reported during a frame, not by the call that adds it. The list must hold
    // exactly one line: the second component was given no region and stays silent.
    RunFrames(1);
    EXPECT_THAT(Calls(), ElementsAre("OnChangeRegion 5"));
    // After clearing, a region is added through the component itself. The next report names 6, so
    // the function and the method work on the same set of regions.
    Run("G.ClearRegions(go)");
    Run("c:AddRegion(6, -1, -1, 1, 1)");
    RunFrames(1);
    EXPECT_THAT(Calls(), ElementsAre("OnChangeRegion 6"));
    // Here too a number counts as true. It also leaves the static switch on again after the test
    // turned it off.
    Run("G.EnableHudText(1)");
    EXPECT_TRUE(KTObjectComponent::EnableHudText);
}

TEST_F(GameUtilWorldObjectsTest, VectorMathAndMovementSettings)
{
    // The height is ignored: 3 across and 4 along give 5. With the difference of 7 in height it
    // would be the root of 74, about 8.6.
    EXPECT_EQ(Eval("G.DistanceH(_Vector3Ctor_(0, 5, 0), _Vector3Ctor_(3, -2, 4))"), "5.0");
    EXPECT_EQ(Eval("G.Distance(_Vector3Ctor_(0, 0, 0), _Vector3Ctor_(0, 3, 4))"), "5.0");
    // Components left out or nil count as 0, so the points are (3, 0, 0) and (0, 0, 4), again 5
    // apart.
    EXPECT_EQ(Eval("G.Distance(_Vector3Ctor_(3), _Vector3Ctor_(nil, nil, 4))"), "5.0");
    // The factor is limited to the range 0 to 1: 2 gives the end point and -1 the start point,
    // while 0.5 gives the middle.
    EXPECT_EQ(Eval("G.Lerp(_Vector3Ctor_(1, 2, 3), _Vector3Ctor_(5, 6, 7), 2)"),
              Eval("_Vector3Ctor_(5, 6, 7)"));
    EXPECT_EQ(Eval("G.Lerp(_Vector3Ctor_(1, 2, 3), _Vector3Ctor_(5, 6, 7), -1)"),
              Eval("_Vector3Ctor_(1, 2, 3)"));
    EXPECT_EQ(Eval("G.Lerp(_Vector3Ctor_(1, 2, 3), _Vector3Ctor_(5, 6, 7), 0.5)"),
              Eval("_Vector3Ctor_(3, 4, 5)"));
    // select('#') counts results, so "0\t0" means that the setters return nothing at all, not even
    // nil.
    EXPECT_EQ(Eval("select('#', G.SetMoveClimbAngle(90)), select('#', G.SetMoveIgnoreHeight(0.25))"), "0\t0");
    // The angle is given in degrees and stored in radians: 90 degrees is half of pi, compared here
    // to the exact float.
    EXPECT_EQ(KTUtility::climbAngle, 1.5707964f);
    EXPECT_EQ(KTUtility::ignoreHeight, 0.25f);
    // No support plane under the point: -1, relative to the reference.
    EXPECT_EQ(Eval("G.GetSupportPlaneHeight(nil, _Vector3Ctor_(1, 2, 3))"), "-1.0");
    Run("go.transform.position = _Vector3Ctor_(0, 10, 0)");
    // The reference now stands at height 10, and its height is subtracted from the -1 of the
    // missing plane: -1 - 10 = -11. Without a reference nothing is subtracted.
    EXPECT_EQ(Eval("G.GetSupportPlaneHeight(go, _Vector3Ctor_(1, 2, 3))"), "-11.0");
}

} // namespace
