// The shared beam mesh of one material: slots, fade-outs, upload and release.
#include "world/FxLinkingEffectDrawCall.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "resources/ResourceManager.h"
#include "world/FxOne.h"

#include <algorithm>

namespace
{

// Beams whose materials share a name draw into one mesh. RegisterDrawCall finds or builds its draw
// call, AddLinkingEffectToDrawCall appends a slot for the beam to the shared arrays, and
// UpdateDrawCallMesh fills that slot from the beam's nodes, so a beam without a slot draws
// nothing. The offsets in mMeshIndexInfos and the arrays must change together, since the indices
// are absolute vertex numbers. LateUpdate advances the stopped beams that still fade, then uploads
// the arrays or, after a long enough empty spell, retires the object.
constexpr const char* kRootName = "FxLinkingEffectDrawCallRoot";

// Both points behind the camera or beyond the same edge of its view.
bool BothOffScreen(const Ostrel::Camera& camera, const Ostrel::Vector3& first, const Ostrel::Vector3& last)
{
    const Ostrel::Vector3 a = camera.WorldToViewportPoint(first);
    const Ostrel::Vector3 b = camera.WorldToViewportPoint(last);
    // Viewport x and y run from 0 to 1 across the view. Ends beyond different edges do not count,
    // because the beam between them may cross the view: x of -0.2 and 1.3 gives false.
    return (a.z < 0.0f && b.z < 0.0f) || (a.x < 0.0f && b.x < 0.0f) || (a.x > 1.0f && b.x > 1.0f) ||
           (a.y < 0.0f && b.y < 0.0f) || (a.y > 1.0f && b.y > 1.0f);
}

} // namespace

// An entry can outlive its draw call, so a name that is still in the map may yield null.
FxLinkingEffectDrawCall* FxLinkingEffectDrawCall::Find(const std::string& materialName)
{
    const auto found = mDrawCalls.find(materialName);
    return found != mDrawCalls.end() ? found->second.Get() : nullptr;
}

std::size_t FxLinkingEffectDrawCall::Count()
{
    return static_cast<std::size_t>(
        std::count_if(mDrawCalls.begin(), mDrawCalls.end(), [](const auto& entry) { return entry.second; }));
}

// Materials are told apart by name alone, so a second material of the same name joins the existing
// mesh and is drawn with the first one's material. A dead map entry is overwritten at the end.
FxLinkingEffectDrawCall* FxLinkingEffectDrawCall::RegisterDrawCall(FxLinkingEffect& linkingFx)
{
    Ostrel::Material* material = linkingFx.GetMaterial();
    if (material == nullptr)
        return nullptr;
    const std::string& name = material->Name();
    if (FxLinkingEffectDrawCall* existing = Find(name))
        return existing;
    if (!goRoot)
        goRoot = Ostrel::SceneObject::Create(kRootName)->GetTransform();
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
    obj->GetTransform()->SetParent(goRoot.Get(), false);
    obj->SetLayer(kLayer);
    auto* call = obj->AddComponent<FxLinkingEffectDrawCall>();
    call->mMatName = name;
    call->SetCapacity(100);
    Ostrel::MeshRenderer* renderer = obj->AddComponent<Ostrel::MeshRenderer>();
    renderer->SetShadowCasting(Ostrel::ShadowCastingMode::Off);
    renderer->SetReceiveShadows(false);
    renderer->SetSharedMaterial(material);
    call->mRenderer = renderer;
    Ostrel::MeshFilter* filter = obj->AddComponent<Ostrel::MeshFilter>();
    Ostrel::Mesh* mesh = Ostrel::Mesh::Create(name);
    mesh->MarkDynamic();
    // The beams of one mesh may lie anywhere in the world, so the bounds are made huge instead of
    // fitted to them.
    mesh->SetBounds(Ostrel::Bounds(Ostrel::Vector3::Zero(), Ostrel::Vector3(1e8f, 1e8f, 1e8f)));
    filter->SetSharedMesh(mesh);
    call->mFilter = filter;
    call->mMesh = mesh;
    // The draw call can outlive the effect that created it, so it holds a reference of its own to
    // that effect's resource; ReleaseResource gives it back. An id of 0 means there is nothing to
    // hold.
    if (const FxOne* fxOne = linkingFx.GetSceneObject()->GetComponentInParent<FxOne>(true);
        fxOne != nullptr && fxOne->GetResId() != 0)
        call->m_resId = ResourceManager::DuplicateResourceManually(fxOne->GetResId());
    mDrawCalls[name] = call;
    return call;
}

// Only reserves room; the sizes stay as they are. Three indices per vertex are enough for a strip:
// 49 segments take 100 vertices and 294 indices, within the 300 reserved for a capacity of 100.
void FxLinkingEffectDrawCall::SetCapacity(int cap)
{
    const auto n = static_cast<std::size_t>(std::max(cap, 0));
    mVerts.reserve(n);
    mUVs.reserve(n);
    mColors.reserve(n);
    mIndices.reserve(3 * n);
}

const MESH_INDEX_INFO* FxLinkingEffectDrawCall::InfoOf(const FxLinkingEffect& fx) const
{
    const auto found = mMeshIndexInfos.find(&fx);
    return found != mMeshIndexInfos.end() ? &found->second : nullptr;
}

// Returns true for a new slot or a resumed fade-out, false when the beam already draws here.
bool FxLinkingEffectDrawCall::AddLinkingEffectToDrawCall(FxLinkingEffect& fx)
{
    if (mMeshIndexInfos.count(&fx) != 0)
    {
        if (!fx.IsFadingOut())
            return false;
        // Resumed from its fade-out: it keeps its slot and its nodes.
        fadeOutSegmentData.remove_if([&fx](const FADE_OUT_INFO& entry) { return entry.fx.Get() == &fx; });
        return true;
    }
    // Slots lie end to end. With 3 segments a beam takes 8 vertices and 18 indices, so the next
    // one starts at vertex 8 and index 18. The new indices are all 0, which draws nothing until
    // UpdateDrawCallMesh finds a visible range.
    MESH_INDEX_INFO info;
    info.vertsIndexOffset = static_cast<int>(mVerts.size());
    info.vertsLength = 2 * fx.numSegments + 2;
    info.indicesIndexOffset = static_cast<int>(mIndices.size());
    info.indicesLength = 6 * fx.numSegments;
    mVerts.resize(mVerts.size() + static_cast<std::size_t>(info.vertsLength));
    mUVs.resize(mVerts.size());
    mColors.resize(mVerts.size());
    mIndices.resize(mIndices.size() + static_cast<std::size_t>(info.indicesLength), 0);
    mMeshIndexInfos[&fx] = info;
    return true;
}

// Cuts the slot out of all four arrays and closes the gap. Does nothing to the arrays when the
// beam has no slot.
void FxLinkingEffectDrawCall::RemoveLinkingEffectFromDrawCall(FxLinkingEffect& fx)
{
    fadeOutSegmentData.remove_if([&fx](const FADE_OUT_INFO& entry) { return entry.fx.Get() == &fx; });
    const auto found = mMeshIndexInfos.find(&fx);
    if (found == mMeshIndexInfos.end())
        return;
    const MESH_INDEX_INFO removed = found->second;
    mMeshIndexInfos.erase(found);
    const auto vb = mVerts.begin() + removed.vertsIndexOffset;
    mVerts.erase(vb, vb + removed.vertsLength);
    const auto ub = mUVs.begin() + removed.vertsIndexOffset;
    mUVs.erase(ub, ub + removed.vertsLength);
    const auto cb = mColors.begin() + removed.vertsIndexOffset;
    mColors.erase(cb, cb + removed.vertsLength);
    const auto ib = mIndices.begin() + removed.indicesIndexOffset;
    mIndices.erase(ib, ib + removed.indicesLength);
    // The map is ordered by beam address, not by slot, so the offsets decide which slots move.
    // Removing an 8-vertex, 18-index slot at the front takes its neighbour from 8 and 18 to 0 and
    // 0. Its indices are then rewritten, as they still name the old vertices.
    for (auto& [other, info] : mMeshIndexInfos)
    {
        if (info.vertsIndexOffset > removed.vertsIndexOffset)
            info.vertsIndexOffset -= removed.vertsLength;
        if (info.indicesIndexOffset > removed.indicesIndexOffset)
            info.indicesIndexOffset -= removed.indicesLength;
        UpdateMeshIndexInfo(info);
    }
}

void FxLinkingEffectDrawCall::UpdateDrawCallMesh(const FxLinkingEffect& fx, const SegmentList& nodes)
{
    const auto found = mMeshIndexInfos.find(&fx);
    if (found == mMeshIndexInfos.end())
        return;
    MESH_INDEX_INFO& info = found->second;
    const int n = static_cast<int>(nodes.size());
    // The slot's size was fixed when it was added. A list of 5 nodes needs 10 vertices and would
    // overrun an 8-vertex slot, so it is not written.
    if (info.vertsLength != 2 * n)
        return;
    // Starting from an inverted range leaves first above last when no node of a longer strip is
    // visible; the index rewrite then finds no segment to draw.
    int first = n - 1;
    int last = 0;
    const auto base = static_cast<std::size_t>(info.vertsIndexOffset);
    for (int i = 0; i < n; ++i)
    {
        const SEGMENT_DATA& node = nodes[static_cast<std::size_t>(i)];
        if (!node.Visible())
            continue;
        first = std::min(first, i);
        last = std::max(last, i);
        const std::size_t v = base + 2 * static_cast<std::size_t>(i);
        mVerts[v] = node.v1;
        mVerts[v + 1] = node.v2;
        mUVs[v] = {node.u, node.startV};
        mUVs[v + 1] = {node.u, node.endV};
        mColors[v] = node.color;
        mColors[v + 1] = node.color;
    }
    if (first <= last)
    {
        const auto copyPair = [&](int from, int to)
        {
            const std::size_t s = base + 2 * static_cast<std::size_t>(from);
            const std::size_t d = base + 2 * static_cast<std::size_t>(to);
            for (std::size_t k = 0; k < 2; ++k)
            {
                mVerts[d + k] = mVerts[s + k];
                mUVs[d + k] = mUVs[s + k];
                mColors[d + k] = mColors[s + k];
            }
        };
        // Hidden nodes take the nearest visible end's vertices, so the slot holds no stale
        // positions. With nodes 1 and 2 of 4 visible, node 0 copies node 1 and node 3 copies node
        // 2.
        for (int i = 0; i < first; ++i)
            copyPair(first, i);
        for (int i = last + 1; i < n; ++i)
            copyPair(last, i);
    }
    if (first != info.indicesStartSegIndexOffset || last != info.indicesEndSegIndexOffset)
    {
        info.indicesStartSegIndexOffset = first;
        info.indicesEndSegIndexOffset = last;
        UpdateMeshIndexInfo(info);
    }
}

// Segment k joins nodes k and k + 1, so it is drawn only for s <= k < e. For a slot at vertex 8
// with nodes 1 to 2 visible, only k = 1 is drawn, as triangles 10, 11, 12 and 11, 13, 12. The
// other segments become six zeros, triangles without area, which keeps the slot's length constant.
void FxLinkingEffectDrawCall::UpdateMeshIndexInfo(MESH_INDEX_INFO& info) const
{
    auto& indices = const_cast<std::vector<int>&>(mIndices);
    const int segments = info.indicesLength / 6;
    const int s = info.indicesStartSegIndexOffset;
    const int e = info.indicesEndSegIndexOffset;
    for (int k = 0; k < segments; ++k)
    {
        const auto at = static_cast<std::size_t>(info.indicesIndexOffset + 6 * k);
        if (k >= s && k < e)
        {
            const int v = info.vertsIndexOffset + 2 * k;
            const int quad[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
            std::copy(std::begin(quad), std::end(quad), indices.begin() + static_cast<std::ptrdiff_t>(at));
        }
        else
            std::fill_n(indices.begin() + static_cast<std::ptrdiff_t>(at), 6, 0);
    }
}

void FxLinkingEffectDrawCall::AddFadeOutSegmentData(FxLinkingEffect& fx,
                                                    std::shared_ptr<SegmentList> segmentData)
{
    // A beam stopped again while it fades keeps one entry.
    for (FADE_OUT_INFO& entry : fadeOutSegmentData)
    {
        if (entry.fx.Get() == &fx)
        {
            entry.segmentData = std::move(segmentData);
            return;
        }
    }
    fadeOutSegmentData.push_back({&fx, std::move(segmentData)});
}

bool FxLinkingEffectDrawCall::DrawFadeOut(FADE_OUT_INFO& entry, float dt)
{
    FxLinkingEffect* fx = entry.fx.Get();
    if (fx == nullptr || !entry.segmentData || entry.segmentData->empty())
        return true;
    SegmentList& nodes = *entry.segmentData;
    // Life runs down before the off-screen test, so a fade nobody sees still ends on time.
    for (SEGMENT_DATA& node : nodes)
        node.life_remain -= dt;
    Ostrel::Camera* camera = FxLinkingEffect::CurrentCamera();
    // One end node decides the finish, whatever life the others have left. With 0.01 left and a dt
    // of 0.016 it falls to -0.006 and the entry is done. Having no camera also ends the fade.
    if ((fx->reverseFadeOut ? nodes.front() : nodes.back()).life_remain < 0.0f || camera == nullptr)
        return true;
    if (BothOffScreen(*camera, nodes.front().pos, nodes.back().pos))
        return false;
    fx->UpdatePlayTime(dt);
    for (SEGMENT_DATA& node : nodes)
        fx->UpdateSegmentDataDetail(node);
    UpdateDrawCallMesh(*fx, nodes);
    return false;
}

void FxLinkingEffectDrawCall::LateUpdate()
{
    const float dt = Ostrel::Time::DeltaTime();
    for (auto it = fadeOutSegmentData.begin(); it != fadeOutSegmentData.end();)
    {
        if (!DrawFadeOut(*it, dt))
        {
            ++it;
            continue;
        }
        FxLinkingEffect* fx = it->fx.Get();
        std::shared_ptr<SegmentList> nodes = std::move(it->segmentData);
        // The entry must leave the list before RemoveLinkingEffectFromDrawCall, which removes this
        // beam's entries itself and would otherwise invalidate the iterator. As a beam has one
        // entry at most, the next one survives that call.
        it = fadeOutSegmentData.erase(it);
        if (fx != nullptr)
        {
            // The list goes back to the pool below, so the beam must not keep sharing it. A beam
            // that has a different list by now keeps that one.
            if (fx->segmentData == nodes)
                fx->segmentData.reset();
            fx->m_isFadingOut = false;
            fx->drawcall = nullptr;
            RemoveLinkingEffectFromDrawCall(*fx);
        }
        if (nodes)
            FxLinkingEffect::segment_data_list_cache.push_back(std::move(nodes));
        // The last slot just went, so the wait of m_cacheTime starts: emptied at 100 s, the object
        // stays until 130 s unless a beam joins.
        if (mIndices.empty())
            m_lastReleaseTime = Ostrel::Time::ScaledTime();
    }
    if (!mIndices.empty())
    {
        if (mRenderer)
            mRenderer->SetEnabled(true);
        Ostrel::Mesh* mesh = mMesh.Get();
        if (mesh != nullptr)
        {
            mesh->Clear();
            mesh->SetVertices(mVerts);
            mesh->SetUv(mUVs);
            mesh->SetColors32(mColors);
            // Triangles go in after the vertices they refer to.
            mesh->SetTriangles(mIndices, 0);
            mesh->UploadMeshData(false);
        }
        return;
    }
    if (mRenderer)
        mRenderer->SetEnabled(false);
    if (Ostrel::Time::ScaledTime() - m_lastReleaseTime >= m_cacheTime)
    {
        ReleaseResource();
        // Leaving the map before the destruction makes a beam that registers later get a new draw
        // call. The entry is erased only if it still names this one.
        const auto found = mDrawCalls.find(mMatName);
        if (found != mDrawCalls.end() && found->second.Get() == this)
            mDrawCalls.erase(found);
        Ostrel::Object::Destroy(GetSceneObject());
    }
}

// Zeroing the id makes a second call harmless, which matters because OnDestroy calls this again
// after LateUpdate or ClearStaticState has.
void FxLinkingEffectDrawCall::ReleaseResource()
{
    if (m_resId != 0)
    {
        ResourceManager::AsyncReleaseResourceManually(m_resId);
        m_resId = 0;
    }
}

void FxLinkingEffectDrawCall::OnDestroy()
{
    // Beams still drawn here lose their mesh and keep nothing of it.
    for (auto& [fx, info] : mMeshIndexInfos)
        const_cast<FxLinkingEffect*>(fx)->drawcall = nullptr;
    mMeshIndexInfos.clear();
    fadeOutSegmentData.clear();
    ReleaseResource();
    if (Ostrel::Mesh* mesh = mMesh.Get())
        Ostrel::DestroyImmediate(mesh, true);
}

void FxLinkingEffectDrawCall::ClearStaticState()
{
    for (auto& [name, handle] : mDrawCalls)
    {
        FxLinkingEffectDrawCall* call = handle.Get();
        if (call == nullptr)
            continue;
        call->ReleaseResource();
        for (auto& [fx, info] : call->mMeshIndexInfos)
        {
            auto* beam = const_cast<FxLinkingEffect*>(fx);
            beam->drawcall = nullptr;
            beam->m_playing = false;
            beam->m_isFadingIn = false;
            beam->m_isFadingOut = false;
            beam->segmentData.reset();
        }
        // Emptied before the root is destroyed, so that a later OnDestroy finds no beams to touch.
        call->mMeshIndexInfos.clear();
        call->fadeOutSegmentData.clear();
    }
    mDrawCalls.clear();
    if (Ostrel::Transform* root = goRoot.Get())
        Ostrel::Object::Destroy(root->GetSceneObject());
    goRoot = nullptr;
}
