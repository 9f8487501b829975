// The hang points of a model and attaching parts at them.
#include "anim/HangPointList.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Transform.h"
#include "util/ArgumentErrors.h"

namespace OstrelAssist
{

// Looks up named attachment points on a model and hangs other scene objects from them.
// FindHangPoint serves lookups from a map built out of m_hangPoints on first use, and AttachSubObj
// uses it to find the parent and the local pose. The binding blocks at the end open both to Lua.
const HostType& HangPointInfo::GetHostType() const
{
    return TypeOf<HangPointInfo>();
}

std::shared_ptr<HangPointInfo> HangPointList::FindHangPoint(const std::string& name)
{
    // While the map exists it is reused, so entries added or renamed afterwards aren't seen by it.
    if (!m_hangPointMap)
    {
        m_hangPointMap = std::make_unique<PointMap>();
        for (const std::shared_ptr<HangPointInfo>& info : m_hangPoints)
        {
            // Null and unnamed entries are skipped, and of two entries with the same name the
            // later one wins.
            if (info && !info->name.empty())
                m_hangPointMap->insert_or_assign(info->name, info);
        }
    }
    const auto found = m_hangPointMap->find(name);
    return found == m_hangPointMap->end() ? nullptr : found->second;
}

// A missing or destroyed subObj throws, but an unknown name or a point without an object only logs
// a warning and leaves subObj where it was.
void HangPointList::AttachSubObj(Ostrel::SceneObject* subObj, const std::string& hangPointName)
{
    if (subObj == nullptr || subObj->IsDestroyed())
        throw ArgumentNullException("subObj");
    const std::shared_ptr<HangPointInfo> info = FindHangPoint(hangPointName);
    Ostrel::SceneObject* hangObj = info ? info->hangObj.Get() : nullptr;
    if (hangObj == nullptr)
    {
        Ostrel::EngineLog::LogWarning("not hang point with name: " + hangPointName +
                                      ", on: " + GetSceneObject()->Name());
        return;
    }
    Ostrel::Transform* transform = subObj->GetTransform();
    // The parent comes first because the offset and rotation are relative to it.
    transform->SetParent(hangObj->GetTransform(), false);
    transform->SetLocalPosition(info->offset);
    transform->SetLocalEulerAngles(info->rotation);
}

} // namespace OstrelAssist

using OstrelAssist::HangPointInfo;
using OstrelAssist::HangPointList;

KT_BIND_CLASS(HangPointInfo, HostObject, "OstrelAssist.HangPointInfo", true,
              LuaBind::Field<&HangPointInfo::name>("name"),
              LuaBind::Field<&HangPointInfo::hangObj>("hangObj"),
              LuaBind::Field<&HangPointInfo::offset>("offset"),
              LuaBind::Field<&HangPointInfo::rotation>("rotation"));
// FindHangPoint returns the stored entry, so an offset changed on it applies at the next
// AttachSubObj.
KT_BIND_CLASS(HangPointList, Ostrel::Behaviour, "OstrelAssist.HangPointList", true,
              LuaBind::Method<&HangPointList::FindHangPoint>("FindHangPoint"),
              LuaBind::Method<&HangPointList::AttachSubObj>("AttachSubObj"));
