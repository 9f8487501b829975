// The engine stand-in's classes as Lua sees them: scene objects, components,
// transforms and the registered value classes, called through their bound
// members, and the error of a member called on a destroyed object.
#include "BridgeFixture.h"
#include "fixtures/MyComponent.h"
#include "luabridge/EngineHostTypes.h"
#include "platform/engine/Scene.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;

// Binds the engine's scene, component and value classes together with MyComponent and exercises
// them from Lua. SetUp of the base fixture resets the engine and registers the list given here, so
// each test starts with an empty world and fresh handles. MakeHolder supplies the globals o and
// comp for the tests about components and destruction. The later tests follow a handle's life: a
// destroyed object must read as null through its old userdata, while the handle table, the object
// count and garbage collection stay consistent.
class EngineBindings : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // The span returned below only refers to this array, so the array must be static to
        // outlive the call.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),
            &TypeOf<Ostrel::Object>(),
            &TypeOf<Ostrel::SceneObject>(),
            &TypeOf<Ostrel::Component>(),
            &TypeOf<Ostrel::Behaviour>(),
            &TypeOf<Ostrel::Transform>(),
            &TypeOf<Ostrel::RectLayoutTransform>(),
            &TypeOf<Ostrel::Quaternion>(),
            &TypeOf<Ostrel::Color>(),
            &TypeOf<Ostrel::Bounds>(),
            &TypeOf<Ostrel::Matrix4x4>(),
            &TypeOf<MyComponent>(),
        };
        return types;
    }

    // Makes a scene object with a MyComponent the Lua globals o and comp.
    Ostrel::SceneObject* MakeHolder()
    {
        // Each call creates another object and overwrites both globals; the earlier userdata then
        // stays until Lua collects it.
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create("holder");
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, "o");
        LuaStatic::AddSceneObject2Lua(L, object->AddComponent<MyComponent>());
        LuaDLL::lua_setglobal(L, "comp");
        return object;
    }
};

TEST_F(EngineBindings, SceneObjectsAndTransformsFromLua)
{
    // The engine is reset between tests but not between these cases, so objects of earlier cases
    // are still in the scene. The first case relies on its place: it expects Find('a') to give nil
    // after the rename, which an 'a' left by the layer case would spoil. The others work through
    // handles and do not mind repeated names.
    const struct
    {
        const char* what;
        // Names ending in _2 take other parameters than the plain name: SetParent takes the parent
        // alone and keeps the world position, SetParent_2 also takes a flag, and false keeps the
        // local position.
        const char* chunk;
    } cases[] = {
        {"constructor, name and instance id", R"(
            local a = SceneObject.SceneObject('a')
            assert(a.name == 'a' and a:GetInstanceID() ~= 0)
            a.name = 'b'
            assert(a.name == 'b' and SceneObject.Find('b') == a and SceneObject.Find('a') == nil))"},
        {"active state of a child under an inactive parent", R"(
            local p, c = SceneObject.SceneObject('p'), SceneObject.SceneObject('c')
            c.transform:SetParent(p.transform)
            p:SetActive(false)
            assert(p.activeSelf == false and p.activeInHierarchy == false)
            assert(c.activeSelf == true and c.activeInHierarchy == false)
            p:SetActive(true)
            assert(c.activeInHierarchy == true))"},
        {"layer", "local a = SceneObject.SceneObject('a'); a.layer = 5; assert(a.layer == 5)"},
        {"parent, children and lookups", R"(
            local p, c = SceneObject.SceneObject('p'), SceneObject.SceneObject('c')
            c.transform:SetParent(p.transform)
            assert(p.transform.childCount == 1 and p.transform:GetChild(0) == c.transform)
            assert(c.transform.parent == p.transform and c.transform.root == p.transform)
            assert(p.transform:Find('c') == c.transform and p.transform:Find('x') == nil)
            assert(c.transform:IsChildOf(p.transform) and not p.transform:IsChildOf(c.transform))
            c.transform:SetParent(nil)
            assert(c.transform.parent == nil and p.transform.childCount == 0)
            c.transform.parent = p.transform
            assert(c.transform.parent == p.transform))"},
        {"world position kept, or local position kept", R"(
            local p, c = SceneObject.SceneObject('p'), SceneObject.SceneObject('c')
            p.transform.position = _Vector3Ctor_(1, 2, 3)
            c.transform.localPosition = _Vector3Ctor_(1, 0, 0)
            c.transform:SetParent(p.transform)
            local l = c.transform.localPosition
            assert(l.x == 0 and l.y == -2 and l.z == -3)
            c.transform:SetParent_2(nil, false)
            c.transform:SetParent_2(p.transform, false)
            local x, y, z = c.transform:expand_get_position()
            assert(x == 1 and y == 0 and z == 0))"},
        {"rotation and scale", R"(
            local t = SceneObject.SceneObject('r').transform
            t.rotation = Quaternion.Euler(0, 90, 0)
            local d = t:TransformDirection(_Vector3Ctor_(0, 0, 1))
            assert(math.abs(d.x - 1) < 1e-5 and math.abs(d.z) < 1e-5)
            assert(math.abs(t.localRotation.y - math.sqrt(0.5)) < 1e-5)
            t.localScale = _Vector3Ctor_(2, 2, 2)
            assert(t.lossyScale.x == 2)
            local p = t.localToWorldMatrix:MultiplyPoint(_Vector3Ctor_(0, 0, 1))
            assert(math.abs(p.x - 2) < 1e-5))"},
        {"rect layout transform", R"(
            local t = SceneObject.SceneObject_2('ui', 1).transform
            assert(t.sizeDelta.x == 100 and t.pivot.y == 0.5)
            t.anchoredPosition = _Vector2Ctor_(3, 4)
            assert(t.anchoredPosition.y == 4))"},
    };
    // In the position case the child stands at world (1, 0, 0) and the parent at (1, 2, 3), so
    // keeping the world position gives the local one (0, -2, -3). Both SetParent_2 calls keep that
    // local value, which leads back to world (1, 0, 0). In the rotation case 90 degrees about y
    // turn (0, 0, 1) into (1, 0, 0), and the scale of 2 makes its x 2.
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
}

TEST_F(EngineBindings, AComponentReachesItsSceneObject)
{
    Ostrel::SceneObject* object = MakeHolder();
    EXPECT_EQ(Run(R"(
        assert(comp.sceneObject == o and comp.transform == o.transform and comp.name == 'holder')
        assert(comp.enabled and comp.isActiveAndEnabled)
        comp.enabled = false
        assert(not comp.isActiveAndEnabled))"),
              "ok");
    // The flag cleared from Lua is read back on the C++ component.
    EXPECT_FALSE(object->GetComponent<MyComponent>()->Enabled());
    // The base object's short name is shared with the root object type: no
    // global, only its full name.
    EXPECT_EQ(Run("assert(Object == nil); package.loaded['Ostrel.Object'].DontDestroyOnLoad(o)"), "ok");
    // DontDestroyOnLoad shows its effect as a change of scene: the object now belongs to the
    // persistent one.
    EXPECT_EQ(object->GetScene(), Ostrel::Scenes::PersistentScene());
}

TEST_F(EngineBindings, ValueClassesFromLua)
{
    // Values such as 0.25 and 0.5 are exact in binary and are compared directly, while results of
    // trigonometry or inversion get a tolerance. For the 90 degree rotation the inverse negates y,
    // so the dot product is w * w - y * y, with both squares 0.5.
    const struct
    {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"quaternion constructors and fields", R"(
            local q = Quaternion.Quaternion_2(0, 0, 0.5, 1)
            assert(q.z == 0.5 and q.w == 1)
            q.x = 0.25
            assert(q.x == 0.25 and Quaternion.Quaternion().w == 1 and Quaternion.identity.w == 1))"},
        {"quaternion helpers", R"(
            local q = Quaternion.Euler_2(_Vector3Ctor_(0, 90, 0))
            assert(math.abs(q.eulerAngles.y - 90) < 1e-3)
            assert(math.abs(Quaternion.Dot(q, Quaternion.Inverse(q)) - (q.w * q.w - q.y * q.y)) < 1e-6))"},
        {"colour", R"(
            local c = Color.Color_2(0.25, 0.5, 0.75, 0)
            assert(c.g == 0.5 and c.a == 0 and Color.Color_3(1, 0, 0).a == 1)
            c.a = 1
            assert(c.a == 1 and Color.white.r == 1 and Color.clear.a == 0))"},
        {"bounds written back by their own members", R"(
            local b = Bounds.Bounds_2(_Vector3Ctor_(0, 0, 0), _Vector3Ctor_(2, 2, 2))
            assert(b:Contains(_Vector3Ctor_(1, 1, 1)) and not b:Contains(_Vector3Ctor_(2, 0, 0)))
            b:Encapsulate(_Vector3Ctor_(3, 0, 0))
            assert(b.max.x == 3 and b.min.x == -1 and b.size.x == 4)
            assert(b:Intersects(Bounds.Bounds_2(_Vector3Ctor_(3, 0, 0), _Vector3Ctor_(1, 1, 1)))))"},
        {"matrix", R"(
            local m = Matrix4x4.TRS(_Vector3Ctor_(1, 0, 0), Quaternion.identity, _Vector3Ctor_(2, 2, 2))
            local p = m:MultiplyPoint3x4(_Vector3Ctor_(1, 1, 1))
            assert(p.x == 3 and p.y == 2 and m.determinant == 8)
            local back = m.inverse:MultiplyPoint(p)
            assert(math.abs(back.x - 1) < 1e-5 and Matrix4x4.Matrix4x4().determinant == 0))"},
    };
    // The box of size 2 around the origin spans -1 to 1 and counts its faces as inside. Taking in
    // (3, 0, 0) moves only max.x, so size.x becomes 4, and it meets the box spanning 2.5 to 3.5.
    // The matrix scales by 2 and then moves x by 1, so (1, 1, 1) becomes (3, 2, 2), and its
    // determinant is 2 * 2 * 2 = 8.
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
}

TEST_F(EngineBindings, MatrixIndicesOutsideTheMatrixAreLuaErrors)
{
    // Valid indices are 0 to 3. The cases take the nearest value on either side, 4 and -1, and two
    // far ones; four times 2147483647 does not fit a 32-bit int, so the index itself has to be
    // checked before any offset is worked out from it.
    for (const char* chunk :
         {"return Matrix4x4.identity:GetColumn(4)", "return Matrix4x4.identity:GetRow(-1)",
          "Matrix4x4.identity:SetColumn(-100000, _Vector4Ctor_(1, 2, 3, 4))",
          "Matrix4x4.Matrix4x4():SetColumn(2147483647, _Vector4Ctor_(1, 2, 3, 4))"})
        EXPECT_THAT(Run(chunk), HasSubstr("std::out_of_range: Matrix4x4")) << chunk;
    // Row 0 takes its w from the x of column 3. The identity gives r.x = 1, and the column just
    // set gives r.w = 1.
    EXPECT_EQ(Run(R"(
        local m = Matrix4x4.identity
        m:SetColumn(3, _Vector4Ctor_(1, 2, 3, 1))
        local c, r = m:GetColumn(3), m:GetRow(0)
        assert(c.x == 1 and c.z == 3 and r.x == 1 and r.w == 1))"),
              "ok");
}

TEST_F(EngineBindings, ADestroyedObjectIsNullForItsMembers)
{
    MakeHolder();
    // The transform is fetched before the destruction, because o can no longer be asked for it
    // afterwards.
    EXPECT_EQ(Run("t = o.transform; package.loaded['Ostrel.Object'].DestroyImmediate(o);"
                  "assert(SceneObject.Find('holder') == nil)"),
              "ok");
    EXPECT_THAT(Run("o:SetActive(true)"), HasSubstr("Ostrel.SceneObject: the object is null or destroyed"));
    // The error names the class that declares the member, not the object's own class: enabled
    // belongs to Behaviour, although comp is a MyComponent.
    EXPECT_THAT(Run("return comp.enabled"), HasSubstr("Ostrel.Behaviour: the object is null or destroyed"));
    EXPECT_THAT(Run("return t.childCount"), HasSubstr("Ostrel.Transform: the object is null or destroyed"));
    // The next call works, and a wrong self is an argument error.
    EXPECT_EQ(Run("assert(SceneObject.SceneObject('x').name == 'x')"), "ok");
    // The dot call passes a Quaternion as self, which is refused as a bad first argument and not
    // reported as a destroyed object.
    EXPECT_THAT(Run("Transform.GetChild(Quaternion.Quaternion(), 0)"),
                HasSubstr("bad argument #1 to 'GetChild'"));
    // 32 is the first value past the allowed range.
    EXPECT_THAT(Run("SceneObject.SceneObject('y').layer = 32"),
                HasSubstr("A layer must be in the range 0 to 31"));
    // The new transform has no children, so even index 0 is out of range.
    EXPECT_THAT(Run("SceneObject.SceneObject('z').transform:GetChild(0)"), HasSubstr("GetChild"));
}

TEST_F(EngineBindings, DestroyFromLuaForgetsTheHandleWhichThenReadsAsNull)
{
    const struct
    {
        const char* function;
        bool deferred;
    } cases[] = {{"Destroy", true}, {"DestroyImmediate", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.function);
        Ostrel::SceneObject* object = MakeHolder();
        // The key is taken while the object is alive. After DestroyImmediate the pointer must not
        // be dereferenced, but the key can still be looked up.
        const ObjectRef::Key key = ObjectRef::KeyOf(*object);
        const int count = LuaStatic::GetObjCount();
        // The class has no global of its own because of its shared short name, so the chunk makes
        // one, which the following chunks use as well.
        EXPECT_EQ(Run(std::string("Object = package.loaded['Ostrel.Object']; Object.") + c.function + "(o)"),
                  "ok");
        // The old userdata is a destroyed object at once: null as self, and
        // nil as a parameter (destroying it again does nothing).
        EXPECT_THAT(Run("return o.activeSelf"),
                    HasSubstr("Ostrel.SceneObject: the object is null or destroyed"));
        EXPECT_EQ(Run("Object.Destroy(o); Object.DestroyImmediate(o)"), "ok");
        EXPECT_EQ(LuaStatic::m_luaObjs.Find(key), nullptr);
        // The table no longer finds the object, yet the count is unchanged, since the old userdata
        // is counted until it is collected.
        EXPECT_EQ(LuaStatic::GetObjCount(), count);
        if (c.deferred)
        {
            // Until the end of the frame the object lives on under one new
            // handle.
            EXPECT_EQ(Run("again = comp.sceneObject; assert(again ~= o and again == comp.sceneObject)"),
                      "ok");
            // The additional handle is the one in again; comp.sceneObject found no entry for the
            // object and made a new userdata.
            EXPECT_EQ(LuaStatic::GetObjCount(), count + 1);
        }
        else
            EXPECT_THAT(Run("return comp.enabled"),
                        HasSubstr("Ostrel.Behaviour: the object is null or destroyed"));
        // The old userdata's collection leaves the other handles alone.
        EXPECT_EQ(Run("o = nil; collectgarbage(); collectgarbage()"), "ok");
        // One is taken off for the collected o, and one added for again when the destruction is
        // deferred. With a starting count of 10, Destroy gives 10 here and DestroyImmediate gives
        // 9.
        EXPECT_EQ(LuaStatic::GetObjCount(), count - 1 + (c.deferred ? 1 : 0));
        if (c.deferred)
        {
            // Both userdata stood for the same object, so collecting the old one must not remove
            // the entry that now belongs to the new one.
            EXPECT_EQ(Run("assert(again == comp.sceneObject and again.name == 'holder')"), "ok");
            // Running a frame carries out the deferred destruction, after which the second handle
            // reads as null too.
            Ostrel::Engine::Instance().RunFrame();
            EXPECT_THAT(Run("return again.activeSelf"),
                        HasSubstr("Ostrel.SceneObject: the object is null or destroyed"));
        }
        // The globals are cleared and collected before the next round. Otherwise this round's comp
        // would be in the next starting count and vanish in the middle of it, putting the expected
        // numbers off by one.
        EXPECT_EQ(Run("again, comp = nil, nil; collectgarbage(); collectgarbage()"), "ok");
    }
}

TEST_F(EngineBindings, AnObjectTheEngineDoesNotDestroyKeepsItsHandle)
{
    MakeHolder();
    // The engine refuses to destroy a transform on its own, so the binding must not forget its
    // handle just because the call was made.
    EXPECT_EQ(Run("t = o.transform; package.loaded['Ostrel.Object'].DestroyImmediate(t)"), "ok");
    // If the handle had been forgotten, o.transform would make a new userdata and the comparison
    // with t would fail. Reading childCount shows that t still reaches a live object.
    EXPECT_EQ(Run("assert(t == o.transform and t.childCount == 0)"), "ok");
}

} // namespace
