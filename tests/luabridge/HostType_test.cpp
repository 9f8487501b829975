// The host type descriptors: derived names, base chains, kinds and the
// dynamic type of engine objects. Also the descriptors of the test types
// that the other bridge tests use (BridgeTestTypes.h).
#include "BridgeTestTypes.h"
#include "luabridge/ByteArray.h"
#include "luabridge/CoreHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaEvent.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/ObjectRef.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Builds the descriptors of the bridge tests' sample types and then checks what descriptors
// report. Bodies such as this one read their object from the Lua stack; wrapped by LuaCFunction
// they fill the member tables, which the KT_HOST_TYPE_INFO lines tie to a type along with its base
// and full name. The GetHostType overrides let an object name its own descriptor, and
// RegisteredTestTypes lists the ones to be registered in a state. The tests at the end cover
// derived names, base chains, the type found for live and destroyed engine objects, and the
// packing of member names.
int GetTagBody(lua_State* L)
{
    BridgeTests::TestBehaviour* self = LuaStatic::CheckObj<BridgeTests::TestBehaviour>(L, 1);
    // The pointer is tested before tag is read. The exception leaves through the LuaCFunction
    // wrapper that the member table puts around this body.
    if (self == nullptr)
        throw std::runtime_error("the behaviour is gone");
    LuaDLL::lua_pushstring(L, self->tag.c_str());
    return 1;
}

int GetValueBody(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, LuaStatic::CheckObj<BridgeTests::TestHostObject>(L, 1)->value);
    return 1;
}

// Both names lead to the same body, so a call of GetTag and the getter spelling get_tag give the
// same text. The test of kinds expects exactly these two entries, so a new one needs that count
// changed too.
constexpr HostMember kBehaviourMembers[] = {
    {LuaMemberName("GetTag"), &LuaCFunction<&GetTagBody>},
    {LuaMemberName("get_tag"), &LuaCFunction<&GetTagBody>},
};

constexpr HostMember kHostObjectMembers[] = {
    {LuaMemberName("GetValue"), &LuaCFunction<&GetValueBody>},
};

} // namespace

// The arguments are the type, its base, its full name, whether it is registered and, optionally,
// its members. The full name is the source of the short name and the Lua name.
KT_HOST_TYPE_INFO(BridgeTests::ISpeaker, HostObject, "BridgeTests.ISpeaker", false);
KT_HOST_TYPE_INFO(BridgeTests::TestBehaviour, Ostrel::Behaviour, "BridgeTests.TestBehaviour", true,
                  kBehaviourMembers);
// Described but not registered: IsRegistered is false, yet ObjectRef::DynamicType still finds this
// descriptor for a live object.
KT_HOST_TYPE_INFO(BridgeTests::UnboundBehaviour, BridgeTests::TestBehaviour, "BridgeTests.UnboundBehaviour",
                  false);
KT_HOST_TYPE_INFO(BridgeTests::TestHostObject, HostObject, "BridgeTests.TestHostObject", true,
                  kHostObjectMembers);
KT_HOST_TYPE_INFO(BridgeTests::DerivedHostObject, BridgeTests::TestHostObject,
                  "BridgeTests.DerivedHostObject", true);
KT_HOST_TYPE_INFO(BridgeTests::OrphanHostObject, HostObject, "BridgeTests.OrphanHostObject", false);
KT_HOST_TYPE_INFO(BridgeTests::Outer, HostObject, "BridgeTests.Outer", true);
// The plus sign marks a nested type. It ends the outer part when the short name is cut, and
// becomes a dot in the Lua name.
KT_HOST_TYPE_INFO(BridgeTests::Outer::Nested, HostObject, "BridgeTests.Outer+Nested", true);
// This type and the next share the short name Twin and differ only in the namespace part of the
// full name.
KT_HOST_TYPE_INFO(BridgeTests::Twin, HostObject, "BridgeTests.Twin", true);
KT_HOST_TYPE_INFO(BridgeTestsOther::Twin, HostObject, "BridgeTestsOther.Twin", true);
KT_HOST_TYPE_INFO(BridgeTests::Point, HostObject, "BridgeTests.Point", false);

namespace BridgeTests
{

const HostType& TestHostObject::GetHostType() const
{
    return TypeOf<TestHostObject>();
}
// Without an override of its own, a DerivedHostObject would report the descriptor of
// TestHostObject.
const HostType& DerivedHostObject::GetHostType() const
{
    return TypeOf<DerivedHostObject>();
}
const HostType& OrphanHostObject::GetHostType() const
{
    return TypeOf<OrphanHostObject>();
}
const HostType& Outer::GetHostType() const
{
    return TypeOf<Outer>();
}
const HostType& Outer::Nested::GetHostType() const
{
    return TypeOf<Outer::Nested>();
}
const HostType& Twin::GetHostType() const
{
    return TypeOf<Twin>();
}

std::span<const HostType* const> RegisteredTestTypes()
{
    // Where a type and its base are both listed, the base comes first. The sample types described
    // with false above (ISpeaker, UnboundBehaviour, OrphanHostObject and Point) are left out, in
    // step with their flag.
    static const HostType* const s_types[] = {
        &TypeOf<Ostrel::Object>(),
        &TypeOf<Ostrel::SceneObject>(),
        &TypeOf<Ostrel::Component>(),
        &TypeOf<Ostrel::Behaviour>(),
        &TypeOf<TestBehaviour>(),
        &TypeOf<TestHostObject>(),
        &TypeOf<DerivedHostObject>(),
        &TypeOf<Outer>(),
        &TypeOf<Outer::Nested>(),
        &TypeOf<Twin>(),
        &TypeOf<BridgeTestsOther::Twin>(),
        &TypeOf<LuaHost::LuaEvent>(),
        &TypeOf<ByteArray>(),
        &TypeOf<Ostrel::Quaternion>(),
        &TypeOf<Ostrel::Color>(),
        &TypeOf<std::int64_t>(),
        &TypeOf<std::uint64_t>(),
        &TypeOf<LuaRegistryRef>(),
        &TypeOf<LuaDelegate>(),
    };
    return s_types;
}

} // namespace BridgeTests

namespace BridgeTestsOther
{

const HostType& Twin::GetHostType() const
{
    return TypeOf<Twin>();
}

} // namespace BridgeTestsOther

namespace
{

using namespace BridgeTests;

TEST(HostType, NamesComeFromTheFullName)
{
    struct Case
    {
        const HostType& type;
        const char* fullName;
        const char* shortName;
        const char* luaName;
    };
    // The short name is what follows the last dot or plus sign, so "BridgeTests.Outer+Nested"
    // gives "Nested". ByteArray has neither sign, and all three of its names are the same.
    const Case cases[] = {
        {TypeOf<Outer::Nested>(), "BridgeTests.Outer+Nested", "Nested", "BridgeTests.Outer.Nested"},
        {TypeOf<Ostrel::SceneObject>(), "Ostrel.SceneObject", "SceneObject", "Ostrel.SceneObject"},
        {TypeOf<ByteArray>(), "ByteArray", "ByteArray", "ByteArray"},
        {TypeOf<LuaHost::LuaEvent>(), "LuaHost.LuaEvent", "LuaEvent", "LuaHost.LuaEvent"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type.FullName(), c.fullName);
        EXPECT_EQ(c.type.ShortName(), c.shortName) << c.fullName;
        EXPECT_EQ(c.type.LuaName(), c.luaName) << c.fullName;
    }
}

TEST(HostType, ChainsEndInTheRootAndKindsFollowTheCxxType)
{
    EXPECT_TRUE(TypeOf<TestBehaviour>().IsSubtypeOf(TypeOf<Ostrel::Component>()));
    EXPECT_TRUE(TypeOf<TestBehaviour>().IsSubtypeOf(TypeOf<HostObject>()));
    // Value types hang on the same root as classes, so a test against HostObject cannot tell them
    // apart; IsValueType does.
    EXPECT_TRUE(TypeOf<Ostrel::Vector3>().IsSubtypeOf(TypeOf<HostObject>()));
    EXPECT_FALSE(TypeOf<Ostrel::Component>().IsSubtypeOf(TypeOf<TestBehaviour>()));
    EXPECT_EQ(TypeOf<HostObject>().Base(), nullptr);

    EXPECT_TRUE(TypeOf<Ostrel::Vector3>().IsValueType());
    EXPECT_TRUE(TypeOf<std::int64_t>().IsValueType());
    EXPECT_FALSE(TypeOf<TestHostObject>().IsValueType());
    EXPECT_FALSE(TypeOf<UnboundBehaviour>().IsRegistered());
    EXPECT_EQ(TypeOf<TestBehaviour>().Members().size(), 2u);
}

TEST(HostType, DynamicTypeOfEngineObjectsIsTheDescribedOneOrTheFallback)
{
    // The engine is one instance shared by the whole process, so it is reset before and after to
    // keep scene objects from passing between tests.
    Ostrel::Engine::Instance().Reset();
    Ostrel::SceneObject* sceneObject = Ostrel::SceneObject::Create("dyn");
    // Held as Ostrel::Object pointers, so the static type gives no hint of the class that
    // DynamicType has to find.
    Ostrel::Object* unbound = sceneObject->AddComponent<UnboundBehaviour>();
    Ostrel::Object* undescribed = sceneObject->AddComponent<UndescribedBehaviour>();

    // The second argument is the fallback. It goes unused here because UnboundBehaviour has a
    // descriptor, and is what comes back in the next check, where the object's class has none.
    EXPECT_EQ(&ObjectRef::DynamicType(*unbound, TypeOf<Ostrel::Object>()), &TypeOf<UnboundBehaviour>());
    EXPECT_EQ(&ObjectRef::DynamicType(*undescribed, TypeOf<TestBehaviour>()), &TypeOf<TestBehaviour>());
    EXPECT_EQ(ObjectRef(sceneObject).DynamicType(TypeOf<Ostrel::Object>()), &TypeOf<Ostrel::SceneObject>());

    // The identity of an engine object survives its destruction.
    const ObjectRef held(sceneObject);
    // Taken while the object lives, to be compared with the key that the same reference gives
    // after the destruction.
    const ObjectRef::Key key = held.GetKey();
    Ostrel::Object::DestroyImmediate(sceneObject);
    EXPECT_TRUE(held.IsNull());
    EXPECT_EQ(held.GetKey(), key);
    // For a destroyed object the result is null and not the fallback, so callers have to test it.
    EXPECT_EQ(held.DynamicType(TypeOf<Ostrel::Object>()), nullptr);
    Ostrel::Engine::Instance().Reset();
}

TEST(LuaMemberName, PacksUpToFortyBytesIntoLittleEndianWords)
{
    constexpr LuaMemberName clear("ClearImageInfo");
    // The name has 14 bytes, 8 in the first word and 6 in the second. The static_assert also
    // proves that packing works at compile time.
    static_assert(clear.IsPacked() && clear.WordCount() == 2);
    const std::string first = "ClearIma";
    std::uint64_t expected = 0;
    // Runs from the last byte to the first, so that 'C' ends in the lowest byte. Built with
    // shifts, the expected value does not depend on the byte order of the machine.
    for (int i = 7; i >= 0; --i)
        expected = (expected << 8) | static_cast<unsigned char>(first[static_cast<std::size_t>(i)]);
    EXPECT_EQ(clear.Word(0), expected);
    EXPECT_EQ(clear.Word(1), 0x00006F666E496567ULL); // "geInfo" and two zero bytes

    struct Case
    {
        std::size_t length;
        int words;
    };
    // The word count is the length divided by 8, rounded up: 8 bytes fit one word and 9 need two.
    // At 41 bytes the name is past the limit, and it reports 0 words and not packed.
    for (const Case c : {Case{1, 1}, Case{8, 1}, Case{9, 2}, Case{16, 2}, Case{24, 3}, Case{32, 4},
                         Case{40, 5}, Case{41, 0}})
    {
        const std::string name(c.length, 'm');
        const LuaMemberName packed(name);
        EXPECT_EQ(packed.WordCount(), c.words) << c.length;
        EXPECT_EQ(packed.IsPacked(), c.words > 0) << c.length;
    }
}

} // namespace
