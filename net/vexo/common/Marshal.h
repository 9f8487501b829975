// Marshal: what can write itself to and read itself from a marshalling
// stream. Protocols implement it.
#pragma once

namespace VEXO::Common
{

class OctetsStream;

class Marshal
{
public:
    virtual ~Marshal() = default;

    virtual OctetsStream& marshal(OctetsStream& os) const = 0;
    virtual OctetsStream& unmarshal(OctetsStream& os) = 0;
};

} // namespace VEXO::Common
