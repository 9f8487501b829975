// The directory information body.
#include "net/vexo/DirInfo.h"

namespace VEXO
{

// Writes the three compressed byte strings first and their inflated sizes after them, and
// unmarshal reads in that same order, so a field added or moved in one must change in the other as
// well.
Common::OctetsStream& DirInfo::marshal(Common::OctetsStream& os) const
{
    os.marshal(serverList).marshal(version).marshal(versionList);
    return os.marshal(serverListLength).marshal(versionLength).marshal(versionListLength);
}

Common::OctetsStream& DirInfo::unmarshal(Common::OctetsStream& os)
{
    os.unmarshal(serverList).unmarshal(version).unmarshal(versionList);
    serverListLength = os.unmarshal_uint();
    versionLength = os.unmarshal_uint();
    versionListLength = os.unmarshal_uint();
    return os;
}

std::shared_ptr<IO::Protocol> DirInfo::Clone() const
{
    auto copy = std::make_shared<DirInfo>();
    copy->serverList.replace(serverList);
    copy->version.replace(version);
    copy->versionList.replace(versionList);
    copy->serverListLength = serverListLength;
    copy->versionLength = versionLength;
    copy->versionListLength = versionListLength;
    // Syncinfo comes from the base class and marshal does not write it, so the clone gets it only
    // through this line.
    copy->Syncinfo = Syncinfo;
    return copy;
}

} // namespace VEXO
