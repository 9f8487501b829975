// HostTypeObject: a host type as an object that Lua holds through a handle
// ("Core.Type"). There is one per type, so a type pushed twice is the same
// userdata while Lua holds it.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"

#include <memory>

class HostTypeObject final : public HostObject
{
public:
    // The one object of the type (made at the first call, never destroyed).
    static const std::shared_ptr<HostTypeObject>& For(const HostType& type);

    const HostType& Type() const { return m_type; }
    const HostType& GetHostType() const override;

    explicit HostTypeObject(const HostType& type) : m_type(type) {}

private:
    const HostType& m_type;
};

KT_HOST_TYPE(HostTypeObject);
