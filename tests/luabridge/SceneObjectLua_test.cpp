// Scene-object search and the hand-written scene-object and component
// functions as Lua sees them: the search functions on a fixed hierarchy,
// lookups by class name, renderer, audio and layer functions, the Require...
// errors, BringUIPanelTopDepth, the damped move, the quaternion product and
// the seeded generator.
#include "BridgeFixture.h"
#include "luabridge/EngineHostTypes.h"

#include <gmock/gmock.h>

namespace
{

using Ostrel::SceneObject;
using ::testing::HasSubstr;

// root
//   a
//     b (mesh renderer)
//       c (skinned mesh renderer, disabled mesh renderer)
//     bb (audio source)
//   x (inactive)
//     b (skinned mesh renderer, audio source)
class SceneObjectLuaTest : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    // Parents are made before their children, and a before x: a search from root for the name b,
    // which two objects carry, is expected to give the one under a.
    void SetUp() override
    {
        BridgeFixture::SetUp();
        root = Make("root", nullptr);
        a = Make("a", root);
        b = Make("b", a);
        c = Make("c", b);
        bb = Make("bb", a);
        x = Make("x", root);
        xb = Make("b", x);
        b->AddComponent<Ostrel::MeshRenderer>();
        c->AddComponent<Ostrel::SkinnedMeshRenderer>();
        // c holds an enabled and a disabled renderer side by side, which separates lookups that
        // heed the enabled flag from those that do not.
        c->AddComponent<Ostrel::MeshRenderer>()->SetEnabled(false);
        bb->AddComponent<Ostrel::AudioSource>();
        xb->AddComponent<Ostrel::SkinnedMeshRenderer>();
        xb->AddComponent<Ostrel::AudioSource>();
        // Only x is switched off; xb counts as inactive through its parent, which is what the
        // lookups without inactive objects rely on.
        x->SetActive(false);
        // The first entry spells out std::pair, which fixes the element type for the bare braces
        // after it. Only xb has a global name that differs from the object's own name.
        for (auto [name, obj] :
             {std::pair{"root", root}, {"a", a}, {"b", b}, {"c", c}, {"bb", bb}, {"x", x}, {"xb", xb}})
        {
            // This leaves the object on top of the Lua stack, and lua_setglobal pops it, so the
            // stack is level again after each round.
            LuaStatic::AddSceneObject2Lua(L, obj);
            LuaDLL::lua_setglobal(L, name);
        }
    }

    static SceneObject* Make(const char* name, SceneObject* parent)
    {
        SceneObject* obj = SceneObject::Create(name);
        if (parent != nullptr)
            obj->GetTransform()->SetParent(parent->GetTransform());
        return obj;
    }

public:
    // Public because the tests form pointers such as &SceneObjectLuaTest::root. A TEST_F body sits
    // in a derived class, where C++ does not allow that form for a protected member.
    SceneObject *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *bb = nullptr, *x = nullptr,
                *xb = nullptr;
};

TEST_F(SceneObjectLuaTest, SearchFunctionsOnTheHierarchy)
{
    enum Fn
    {
        // Follows the path from the start object, with "." for the object itself and ".." for its
        // parent, which root lacks. From root, "b" finds nothing because b is a grandchild, while
        // "a/b" reaches it.
        Direct,
        // The same function with its flag on: the path may begin deeper down, so "b/c" from root
        // finds c below a.
        DirectRecursive,
        // Looks at immediate children and takes the first match: "b" from a fits both b and bb and
        // gives b, and an empty prefix fits the first child.
        Prefix,
        // Goes below the children too. "bb" passes over b, whose name is shorter than the prefix,
        // and "B" finds nothing because case counts.
        PrefixRecursive,
        // Takes a single name at some depth, or a path that must begin at the start object: from
        // root, "c" is found but "b/c" is not. "x/b" shows that inactive objects are searched, and
        // a leading slash finds nothing.
        Recursively
    };
    const struct
    {
        Fn fn;
        SceneObject* SceneObjectLuaTest::*from;
        const char* name;
        SceneObject* SceneObjectLuaTest::*expected; // null member: nothing found
    } cases[] = {
        {Direct, &SceneObjectLuaTest::root, ".", &SceneObjectLuaTest::root},
        {Direct, &SceneObjectLuaTest::root, "..", nullptr},
        {Direct, &SceneObjectLuaTest::b, "..", &SceneObjectLuaTest::a},
        {Direct, &SceneObjectLuaTest::root, "b", nullptr},
        {Direct, &SceneObjectLuaTest::root, "a/b", &SceneObjectLuaTest::b},
        {DirectRecursive, &SceneObjectLuaTest::root, "b", &SceneObjectLuaTest::b},
        {DirectRecursive, &SceneObjectLuaTest::root, "c", &SceneObjectLuaTest::c},
        {DirectRecursive, &SceneObjectLuaTest::root, "b/c", &SceneObjectLuaTest::c},
        {DirectRecursive, &SceneObjectLuaTest::root, "nothing", nullptr},
        {Prefix, &SceneObjectLuaTest::root, "b", nullptr},
        {Prefix, &SceneObjectLuaTest::root, "", &SceneObjectLuaTest::a},
        {Prefix, &SceneObjectLuaTest::a, "b", &SceneObjectLuaTest::b},
        {PrefixRecursive, &SceneObjectLuaTest::root, "b", &SceneObjectLuaTest::b},
        {PrefixRecursive, &SceneObjectLuaTest::root, "bb", &SceneObjectLuaTest::bb},
        {PrefixRecursive, &SceneObjectLuaTest::root, "B", nullptr},
        {Recursively, &SceneObjectLuaTest::root, "a/b", &SceneObjectLuaTest::b},
        {Recursively, &SceneObjectLuaTest::root, "x/b", &SceneObjectLuaTest::xb},
        {Recursively, &SceneObjectLuaTest::root, "b/c", nullptr},
        {Recursively, &SceneObjectLuaTest::root, "c", &SceneObjectLuaTest::c},
        {Recursively, &SceneObjectLuaTest::root, "/a", nullptr},
        {Recursively, &SceneObjectLuaTest::b, "..", &SceneObjectLuaTest::a},
    };
    for (const auto& t : cases)
    {
        // The search kind prints as its enum number, from 0 for Direct to 4 for Recursively.
        SCOPED_TRACE(std::string(t.name) + " from " + (this->*t.from)->Name() + " by " +
                     std::to_string(t.fn));
        const SceneObject& from = *(this->*t.from);
        SceneObject* found = nullptr;
        switch (t.fn)
        {
        case Direct:
            found = LuaStatic::FindChildDirect(from, t.name, false);
            break;
        case DirectRecursive:
            found = LuaStatic::FindChildDirect(from, t.name, true);
            break;
        case Prefix:
            found = LuaStatic::FindChildByPrefix(from, t.name, false);
            break;
        case PrefixRecursive:
            found = LuaStatic::FindChildByPrefix(from, t.name, true);
            break;
        case Recursively:
            found = LuaStatic::FindChildRecursively(from, t.name);
            break;
        }
        // The null test has to come first, since reading through a null member pointer is
        // undefined.
        EXPECT_EQ(found, t.expected != nullptr ? this->*t.expected : nullptr);
    }
}

TEST_F(SceneObjectLuaTest, ComponentsInChildrenAndRenderHide)
{
    // The one found is on c; asking for inactive objects as well adds the one on xb.
    EXPECT_EQ(LuaStatic::GetComponentsInChildren(*root, "Ostrel.SkinnedMeshRenderer", false).size(), 1u);
    EXPECT_EQ(LuaStatic::GetComponentsInChildren(*root, "Ostrel.SkinnedMeshRenderer", true).size(), 2u);
    // The C++ function wants the name with its namespace, whereas the Lua lookups further down
    // also accept the short one.
    EXPECT_THROW(LuaStatic::GetComponentsInChildren(*root, "SkinnedMeshRenderer", true),
                 std::invalid_argument)
        << "a full name only";

    auto* hidden = xb->GetComponent<Ostrel::Renderer>();
    auto* disabled = c->GetComponents<Ostrel::MeshRenderer>().front();
    LuaStatic::RenderHide(*root, true);
    EXPECT_FALSE(b->GetComponent<Ostrel::Renderer>()->Enabled());
    EXPECT_TRUE(hidden->Enabled()) << "renderers under inactive objects are left alone";
    LuaStatic::RenderHide(*root, false);
    EXPECT_TRUE(disabled->Enabled()) << "showing enables renderers that were disabled before";
}

// The chunks share one tree, so their order matters: the chunk that adds an AudioSource to c must
// stay after those that count audio sources, which expect none on c and one among the active
// objects.
TEST_F(SceneObjectLuaTest, LookupsFromLua)
{
    const struct
    {
        const char* what;
        // The counts follow from the tree. The four mesh renderers are those of b and c, then the
        // skinned ones of c and xb; without inactive objects xb drops out, leaving three.
        // GetRenderersInChildren also gives three, but there it is c's disabled renderer that is
        // missing. BringUIPanelTopDepth turns the string '7' into the integer 7, and 2.5, which is
        // no integer, into 0.
        const char* chunk;
    } cases[] = {
        {"first component or nil", R"(
            assert(b:GetComponent('Ostrel.MeshRenderer').sceneObject == b)
            assert(b:GetComponent('SkinnedMeshRenderer') == nil))"},
        {"in children and parent, from a component too", R"(
            assert(root:GetComponentInChildren('SkinnedMeshRenderer').sceneObject == c)
            assert(c:GetComponentInParent('Ostrel.MeshRenderer').sceneObject == c)
            local r = c:GetComponent('SkinnedMeshRenderer')
            assert(r:GetComponentInParent('AudioSource') == nil)
            assert(#r:GetComponents('MeshRenderer') == 1 and #r:GetComponentsInParent('MeshRenderer') == 2))"},
        {"all of a class on the object", R"(
            assert(#c:GetComponents('Renderer') == 2 and #c:GetComponents('AudioSource') == 0))"},
        {"include-inactive only as a third argument that is true", R"(
            assert(#root:GetComponentsInChildren('SkinnedMeshRenderer') == 1)
            assert(#root:GetComponentsInChildren('SkinnedMeshRenderer', nil) == 1)
            assert(#root:GetComponentsInChildren('SkinnedMeshRenderer', true) == 2))"},
        {"mesh renderers before skinned ones", R"(
            local list = root:GetMeshRenderersInChildren(true)
            assert(#list == 4)
            assert(getmetatable(list[1]).name == 'MeshRenderer' and getmetatable(list[2]).name == 'MeshRenderer')
            assert(getmetatable(list[3]).name == 'SkinnedMeshRenderer')
            assert(#root:GetMeshRenderersInChildren() == 3))"},
        {"enabled renderers, inactive objects included", R"(
            local list = root:GetRenderersInChildren()
            assert(#list == 3)
            for _, r in ipairs(list) do assert(r.enabled) end)"},
        {"audio sources, include-inactive at 3", R"(
            assert(#root:GetAudioSourceInChildren() == 1)
            assert(#root:GetAudioSourceInChildren(nil, true) == 2))"},
        {"add by class name", R"(
            local s = c:AddComponent('AudioSource')
            assert(s.sceneObject == c and not s.isPlaying)
            s:Play() assert(s.isPlaying))"},
        {"child lookups", R"(
            assert(root:FindChildDirect('.') == root and root:FindChildDirect('..') == nil)
            assert(root:FindChildDirect('c', true) == c and root:FindChildDirect('c') == nil)
            assert(root:FindChildByPrefix('b', true) == b and root:FindChildByPrefix('b') == nil)
            assert(root:RequireChild('a/bb') == bb)
            assert(b:RequireComponent('MeshRenderer').sceneObject == b)
            assert(a:RequireChildComponent('b/c', 'SkinnedMeshRenderer').sceneObject == c))"},
        {"BringUIPanelTopDepth", R"(
            assert(math.type(root:BringUIPanelTopDepth('7')) == 'integer' and root:BringUIPanelTopDepth('7') == 7)
            assert(root:BringUIPanelTopDepth(2.5) == 0))"},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(Run(t.chunk), "ok");
    }
}

TEST_F(SceneObjectLuaTest, MissesAndErrorsFromLua)
{
    const struct
    {
        const char* chunk;
        // The Require... texts name the object where the search stopped, by its path from the top:
        // a missing child is reported on the start object, root, but a missing component on the
        // child already found, root/a/b.
        const char* error;
        // Whether the text must carry a Lua stack traceback. It is checked both ways, so a
        // traceback that appears in a Require... miss fails as well.
        bool traceback;
    } cases[] = {
        {"root:RequireChild('a/zz')", "RequireChild failed to find child with path: a/zz, on: root", false},
        {"b:RequireComponent('AudioSource')",
         "RequireComponent failed to get component with type name: AudioSource, on: root/a/b", false},
        {"root:RequireChildComponent('zz', 'AudioSource')",
         "RequireChildComponent failed to find child with path: zz, on: root", false},
        {"root:RequireChildComponent('a/b', 'AudioSource')",
         "RequireChildComponent failed to get component with type name: AudioSource, on: root/a/b", false},
        {"root:BringUIPanelTopDepth(nil)", "BringUIPanelTopDepth #2 must be a integer", true},
        {"root:GetComponent('Skel.Skeleton')", "The class name Skel.Skeleton is not found!", true},
        {"root:GetComponent('Ostrel.Quaternion')", "is no component class", true},
        {"root:GetComponent(nil)", "a class name expected", true},
        {"root:SetLayer(40)", "0 to 31", true},
        {"root:RequireChild(nil)", "string expected", false},
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(t.chunk);
        const std::string error = Run(t.chunk);
        EXPECT_THAT(error, HasSubstr(t.error));
        EXPECT_EQ(error.find("stack traceback") != std::string::npos, t.traceback) << error;
    }
}

TEST_F(SceneObjectLuaTest, SetLayer)
{
    ASSERT_EQ(Run("a:SetLayer(5, false)"), "ok");
    EXPECT_EQ(a->Layer(), 5);
    EXPECT_EQ(b->Layer(), 0) << "false: the object alone";
    // Leaving the argument out, passing nil and passing a string all reach the whole hierarchy; of
    // the values tried, only false limits the call to the object. This is the reverse of the
    // include-inactive arguments, where nil means no.
    for (const char* chunk : {"root:SetLayer(6)", "root:SetLayer(7, nil)", "root:SetLayer(8, 'yes')"})
    {
        SCOPED_TRACE(chunk);
        ASSERT_EQ(Run(chunk), "ok");
        // Each chunk sets a new number, so a child that was skipped would still hold the previous
        // layer.
        const int layer = root->Layer();
        for (SceneObject* obj : {a, b, c, bb, x, xb})
            EXPECT_EQ(obj->Layer(), layer) << obj->Name() << ": the whole hierarchy, inactive included";
    }
    // The loop compares the children with root only; this ties root itself to the number passed
    // in.
    EXPECT_EQ(root->Layer(), 8);
}

TEST_F(SceneObjectLuaTest, SmoothMoveApproachesTheTargetAndEndRestartsFromRest)
{
    ASSERT_EQ(Run("target = _Vector3Ctor_(10, 0, 0)"), "ok");
    float last = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        // Each move gets a frame of its own, so the loop covers 40 successive frames.
        Ostrel::Engine::Instance().RunFrame();
        ASSERT_EQ(Run("c:SmoothMoveTo(target, 0.3)"), "ok");
        const float now = c->GetTransform()->Position().x;
        // The position may neither fall back nor pass the target at 10, and after the loop it must
        // have covered more than nine tenths of the way.
        EXPECT_GE(now, last) << "frame " << frame;
        EXPECT_LE(now, 10.0f);
        last = now;
    }
    EXPECT_GT(last, 9.0f);
    // From rest, the first step is smaller than one that carries velocity.
    ASSERT_EQ(
        Run("c:SmoothMoveEnd() c.transform.position = _Vector3Ctor_(0, 0, 0) c:SmoothMoveTo(target, 0.3)"),
        "ok");
    // The move started at 0, so this position is also the length of the first step.
    const float fromRest = c->GetTransform()->Position().x;
    ASSERT_EQ(Run("c:SmoothMoveTo(target, 0.3)"), "ok");
    // The second step starts with the velocity of the first and must be longer: if the first ended
    // at 0.1, the second has to end beyond 0.2.
    EXPECT_GT(c->GetTransform()->Position().x - fromRest, fromRest);
}

TEST_F(SceneObjectLuaTest, QuaternionProductsAndTheSeededGenerator)
{
    // The sums behind the chunks: a half turn about y is (0, 1, 0, 0), hence h.y near 1 and h.w
    // near 0. With s squared equal to 0.5, a * b gives (0.5, -0.5, 0.5, 0.5), while b * a would
    // give y = +0.5, so the sign of y proves the order. The identity (0, 0, 0, 1) leaves 1, 2, 3
    // unchanged, and Next_3(3, 5) excludes its upper bound.
    const char* cases[] = {
        // A quarter turn about y takes +z to +x; two make a half turn.
        R"(local q = Quaternion.Euler(0, 90, 0)
           local v = q * _Vector3Ctor_(0, 0, 1)
           assert(math.abs(v.x - 1) < 1e-5 and math.abs(v.z) < 1e-5)
           local h = q * q
           assert(getmetatable(h) == getmetatable(q))
           assert(math.abs(h.y - 1) < 1e-5 and math.abs(h.w) < 1e-5))",
        R"(local x, y, z = Quaternion.expand_MultiplyVector(0, 0, 0, 1, 1, 2, 3)
           assert(x == 1 and y == 2 and z == 3))",
        // Quarter turns about x then z: (ax, aw) (bz, bw) multiplied as a * b.
        R"(local s = math.sqrt(0.5)
           local x, y, z, w = Quaternion.expand__MultiplyQuaternion(s, 0, 0, s, 0, 0, s, s)
           assert(math.abs(x - 0.5) < 1e-6 and math.abs(y + 0.5) < 1e-6)
           assert(math.abs(z - 0.5) < 1e-6 and math.abs(w - 0.5) < 1e-6))",
        R"(local ok, err = pcall(function() return Quaternion.identity * 5 end)
           assert(not ok and err:find('Quaternion_mul #2 must be Quaternion or table', 1, true))
           assert(err:find('stack traceback', 1, true)))",
        R"(local ok = pcall(Quaternion.expand_MultiplyVector, 0, 0, 0, 1, 1, 2)
           assert(not ok))",
        R"(local r1, r2 = Random.Random_2(42), Random.Random_2(42)
           for i = 1, 5 do assert(r1:Next() == r2:Next()) end
           assert(r1:NextDouble() == r2:NextDouble())
           local n = r1:Next_3(3, 5) assert(n == 3 or n == 4))",
    };
    for (const char* chunk : cases)
    {
        // The cases have no titles, so the chunk's own text marks a failure.
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Run(chunk), "ok");
    }
}

} // namespace
