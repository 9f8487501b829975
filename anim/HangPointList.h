// HangPointList: the named attachment points of a model, which object
// templates carry. A part is attached at a point by parenting it to the
// point's object at the point's local offset and rotation. The lookup map
// is built from the list on first use (a later entry of a name replaces an
// earlier one). Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OstrelAssist
{

class HangPointInfo : public HostObject
{
public:
    std::string name;
    Ostrel::Handle<Ostrel::SceneObject> hangObj;
    // Local position under hangObj.
    Ostrel::Vector3 offset;
    // Local Euler angles under hangObj, in degrees.
    Ostrel::Vector3 rotation;

    const HostType& GetHostType() const override;
};

class HangPointList : public Ostrel::Behaviour
{
public:
    HangPointList() = default;

    // Null entries are allowed (and skipped).
    std::vector<std::shared_ptr<HangPointInfo>> m_hangPoints;
    // Tools only (OstrelEditorOnlyAttribute): a point and an object to try
    // an attachment with.
    std::string m_hangPointToTest;
    Ostrel::Handle<Ostrel::SceneObject> m_subObjToTest;

    // Null when no point has that name.
    std::shared_ptr<HangPointInfo> FindHangPoint(const std::string& name);
    // Parents subObj to the named point's object (local placement), then
    // gives it the point's offset and rotation; a missing point (or one whose
    // object is gone) is warned about and nothing moves. Throws
    // ArgumentNullException for a null or destroyed subObj.
    void AttachSubObj(Ostrel::SceneObject* subObj, const std::string& hangPointName);

private:
    using PointMap = std::map<std::string, std::shared_ptr<HangPointInfo>, std::less<>>;

    std::unique_ptr<PointMap> m_hangPointMap;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::HangPointInfo);
KT_HOST_TYPE(OstrelAssist::HangPointList);
