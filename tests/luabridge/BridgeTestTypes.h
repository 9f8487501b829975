// Host types of the bridge tests, described in HostType_test.cpp:
//   TestBehaviour        a registered engine component with members
//                        GetTag and get_tag; it implements ISpeaker
//   UnboundBehaviour     a subclass that is described but not registered
//   UndescribedBehaviour a subclass without a descriptor
//   TestHostObject       a registered host class with member GetValue
//   DerivedHostObject    its subclass, registered without members
//   OrphanHostObject     a host class whose chain has no registered type
//   Outer, Outer::Nested name tests ("BridgeTests.Outer+Nested")
//   Twin (two namespaces) two registered classes with one short name
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"

#include <span>
#include <string>

namespace BridgeTests
{

class ISpeaker
{
public:
    virtual ~ISpeaker() = default;
    virtual std::string Speak() const = 0;
};

class TestBehaviour : public Ostrel::Behaviour, public ISpeaker
{
public:
    std::string Speak() const override { return "speaking " + tag; }
    std::string tag = "behaviour";
};

class UnboundBehaviour final : public TestBehaviour
{
};

class UndescribedBehaviour final : public TestBehaviour
{
};

class TestHostObject : public HostObject
{
public:
    explicit TestHostObject(int value = 0) : value(value) {}
    const HostType& GetHostType() const override;
    int value;
};

class DerivedHostObject final : public TestHostObject
{
public:
    using TestHostObject::TestHostObject;
    const HostType& GetHostType() const override;
};

class OrphanHostObject final : public HostObject
{
public:
    const HostType& GetHostType() const override;
};

class Outer final : public HostObject
{
public:
    class Nested final : public HostObject
    {
    public:
        const HostType& GetHostType() const override;
    };
    const HostType& GetHostType() const override;
};

} // namespace BridgeTests

namespace BridgeTestsOther
{

class Twin final : public HostObject
{
public:
    const HostType& GetHostType() const override;
};

} // namespace BridgeTestsOther

namespace BridgeTests
{

class Twin final : public HostObject
{
public:
    const HostType& GetHostType() const override;
};

// A plain value type without registration.
struct Point
{
    int x = 0;
    int y = 0;
};

// The classes that the bridge fixture registers, in order.
std::span<const HostType* const> RegisteredTestTypes();

} // namespace BridgeTests

KT_HOST_TYPE(BridgeTests::ISpeaker);
KT_HOST_TYPE(BridgeTests::TestBehaviour);
KT_HOST_TYPE(BridgeTests::UnboundBehaviour);
KT_HOST_TYPE(BridgeTests::TestHostObject);
KT_HOST_TYPE(BridgeTests::DerivedHostObject);
KT_HOST_TYPE(BridgeTests::OrphanHostObject);
KT_HOST_TYPE(BridgeTests::Outer);
KT_HOST_TYPE(BridgeTests::Outer::Nested);
KT_HOST_TYPE(BridgeTests::Twin);
KT_HOST_TYPE(BridgeTestsOther::Twin);
KT_HOST_TYPE(BridgeTests::Point);
