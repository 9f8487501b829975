// The trail's sample rings, their interpolation and growth, the strip it
// builds from them and its Lua description.
#include "world/SimpleTrail.h"

#include "luabridge/EffectHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

using Ostrel::Vector2;
using Ostrel::Vector3;

namespace
{

// The ring size past which every growth is reported.
constexpr int kCapacityWarningLimit = 2048;

} // namespace

// Draws a ribbon behind a moving object: LateUpdate records samples into rings, fills the gaps
// with interpolated ones and turns the live samples, newest first, into a mesh. The rings share
// one write index and one capacity and must grow together; a sample time of 0 marks an empty slot.
// Awake has to size the rings and vertex arrays before anything is recorded. The upload rests
// while successive builds find nothing to draw. The default curve is constantly 1, which gives
// full width along the whole trail.
SimpleTrail::SimpleTrail()
    : curve(std::make_shared<BoundAnimationCurve>(Ostrel::AnimationCurve({{0.0f, 1.0f}, {1.0f, 1.0f}})))
{
}

void SimpleTrail::SetCurve(std::shared_ptr<BoundAnimationCurve> value)
{
    // Null is ignored, because BuildMeshData uses the curve without a check.
    if (value != nullptr)
        curve = std::move(value);
}

void SimpleTrail::Awake()
{
    // These floors are applied once; a script that writes the fields later is not held to them.
    time = std::max(time, 0.05f);
    minVertexDistance = std::max(minVertexDistance, 0.01f);
    Ostrel::SceneObject* go = GetSceneObject();
    m_renderer = go->GetComponent<Ostrel::MeshRenderer>();
    if (m_renderer.Get() == nullptr)
        m_renderer = go->AddComponent<Ostrel::MeshRenderer>();
    m_filter = go->GetComponent<Ostrel::MeshFilter>();
    if (m_filter.Get() == nullptr)
        m_filter = go->AddComponent<Ostrel::MeshFilter>();
    // The rings take one entry per sample, the vertex arrays two, one for each edge of the ribbon.
    // Zero times make the rings start empty.
    const auto size = static_cast<std::size_t>(capacity);
    lastPositions.assign(size, Vector3::Zero());
    lastFrowards.assign(size, Vector3::Zero());
    lastVelocity.assign(size, Vector3::Zero());
    lastTimes.assign(size, 0.0f);
    mVerts.assign(2 * size, Vector3::Zero());
    mUVs.assign(2 * size, Vector2());
}

void SimpleTrail::LateUpdate()
{
    if (GetTransform()->HasChanged())
        RecordSample(minVertexDistance);
    const bool sleeping = BuildMeshData();
    // The first frame with nothing to draw still uploads, which replaces the last ribbon with an
    // empty one; the frames after it skip the work.
    if (!(isSleeping && sleeping))
        UploadMesh();
    isSleeping = sleeping;
}

void SimpleTrail::OnDisable(Ostrel::DisableReason /*reason*/)
{
    // Marks the slots empty, so that the old ribbon does not come back on enabling. Positions
    // stay, and the next sample is still measured against the last one.
    std::fill(lastTimes.begin(), lastTimes.end(), 0.0f);
}

void SimpleTrail::OnDestroy()
{
    Ostrel::DestroyImmediate(mesh.Get(), true);
    mesh = nullptr;
}

bool SimpleTrail::IsLive(int slot, float now) const
{
    const float t = lastTimes[static_cast<std::size_t>(slot)];
    // The end is exclusive: with time 0.5, a sample taken at 10 is live at 10.4 and expired at
    // 10.5. Changing time affects samples already recorded.
    return t != 0.0f && now < t + time;
}

void SimpleTrail::RecordSample(float threshold)
{
    const Ostrel::Transform& transform = *GetTransform();
    const Vector3 position = transform.Position();
    const float now = Ostrel::Time::ScaledTime();
    // A move of exactly the threshold is recorded.
    if (Vector3::Distance(position, lastPositions[static_cast<std::size_t>(Newest())]) < threshold)
        return;
    // The next slot holds the oldest sample once the ring has filled. If that one is still live,
    // the ring grows instead of overwriting it.
    if (IsLive(nextIndex, now))
        SetCapacity(capacity * 2);

    // Looked up after the possible growth, which moves slots, and copied by value, because
    // WriteSample may grow the rings again and replace their storage.
    const auto b = static_cast<std::size_t>(Newest());
    const Vector3 positionB = lastPositions[b];
    const Vector3 forwardB = lastFrowards[b];
    const Vector3 velocityB = lastVelocity[b];
    const float timeB = lastTimes[b];
    const float span = now - timeB;
    // Two samples at the same game time would divide by zero, so the velocity is then zero.
    const Vector3 velocity = span > 0.0f ? (position - positionB) / span : Vector3::Zero();
    const float distance = Vector3::Distance(position, positionB);
    const Vector3 forward = transform.Forward();
    // Compared as floats: a minimum distance a script set to 0 gives the
    // most samples, not an integer overflow.
    const float steps = std::floor(distance / minVertexDistance);
    // A distance of 0.35 with a minimum of 0.1 gives n = 3, so four samples are written at f 0.25,
    // 0.5, 0.75 and 1.
    const int n =
        steps < static_cast<float>(maxInterpolationCount) ? static_cast<int>(steps) : maxInterpolationCount;
    // A maxInterpolationCount of zero or less turns interpolation off and leaves the real sample
    // alone.
    if (n <= 0)
    {
        WriteSample(position, forward.Normalized(), now, velocity);
        return;
    }
    for (int k = 1; k <= n + 1; ++k)
    {
        const float f = static_cast<float>(k) / static_cast<float>(n + 1);
        // After OnDisable timeB is 0 and the times spread from there: with now 100 and n 4 they
        // are 20, 40, 60, 80 and 100, so with a time of 1 just the last is live and no ribbon
        // spans the gap.
        const float sampleTime = timeB + (now - timeB) * f;
        const Vector3 predictedFromB = positionB + velocityB * (sampleTime - timeB);
        const Vector3 predictedFromNow = position - velocity * (now - sampleTime);
        // Averages the straight line with a blend of two predictions, forward from the old sample
        // and back from the new one. With B at 0 moving at 4 and the object at 2 one second later,
        // the middle is (1.5 + 1) / 2 = 1.25. The last step takes the real position exactly.
        const Vector3 sample = k == n + 1 ? position
                                          : (Vector3::Lerp(predictedFromB, predictedFromNow, f) +
                                             Vector3::Lerp(positionB, position, f)) *
                                                0.5f;
        // Written from oldest to newest, since BuildMeshData relies on the ring being in time
        // order.
        WriteSample(sample, Vector3::Lerp(forwardB, forward, f).Normalized(), sampleTime,
                    Vector3::Lerp(velocityB, velocity, f));
    }
}

void SimpleTrail::WriteSample(const Vector3& position, const Vector3& forward, float sampleTime,
                              const Vector3& velocity)
{
    // Checked for each write, because one call of RecordSample can write several samples and fill
    // the ring on the way.
    if (IsLive(nextIndex, Ostrel::Time::ScaledTime()))
        SetCapacity(capacity * 2);
    const auto slot = static_cast<std::size_t>(nextIndex);
    lastPositions[slot] = position;
    lastFrowards[slot] = forward;
    lastTimes[slot] = sampleTime;
    lastVelocity[slot] = velocity;
    nextIndex = (nextIndex + 1) % capacity;
}

// Opens the gap at nextIndex, so the order around the ring survives. Growing from 4 to 8 with
// nextIndex 1 keeps slot 0 and moves 1, 2 and 3 to 5, 6 and 7; slots 1 to 4 are then free. New
// entries are value-initialised, which for times means empty.
template <class T> std::vector<T> SimpleTrail::Resize(const std::vector<T>& ring, int newSize) const
{
    const int size = static_cast<int>(ring.size());
    if (newSize <= size)
    {
        Ostrel::EngineLog::LogError("Resize Error: oriSize: " + std::to_string(size) +
                                    ", new Size: " + std::to_string(newSize));
        return {};
    }
    std::vector<T> grown(static_cast<std::size_t>(newSize), T{});
    const int opened = newSize - size;
    for (int k = 0; k < size; ++k)
        grown[static_cast<std::size_t>(k < nextIndex ? k : k + opened)] = ring[static_cast<std::size_t>(k)];
    return grown;
}

void SimpleTrail::SetCapacity(int newCapacity)
{
    // Capacity can only grow. Refusing here also keeps Resize from returning an empty ring in its
    // error case.
    if (newCapacity <= capacity)
    {
        Ostrel::EngineLog::LogError("SetCapacity newCapacity: " + std::to_string(newCapacity) +
                                    "  oriCapacity: " + std::to_string(capacity));
        return;
    }
    lastPositions = Resize(lastPositions, newCapacity);
    lastFrowards = Resize(lastFrowards, newCapacity);
    lastTimes = Resize(lastTimes, newCapacity);
    lastVelocity.assign(static_cast<std::size_t>(newCapacity), Vector3::Zero());
    // Plain resizing is enough for the vertex arrays, as the next build rewrites the part it
    // draws.
    mVerts.resize(2 * static_cast<std::size_t>(newCapacity), Vector3::Zero());
    mUVs.resize(2 * static_cast<std::size_t>(newCapacity), Vector2());
    capacity = newCapacity;
    // Reaching 2048 exactly stays quiet; doubling to 4096 warns.
    if (capacity > kCapacityWarningLimit)
        Ostrel::EngineLog::LogWarning("SimpleTrail capacity: " + std::to_string(capacity) +
                                      "  instanceID: " + std::to_string(GetSceneObject()->GetInstanceId()));
}

// Returns true when there is nothing to draw, which LateUpdate uses to let the upload rest.
bool SimpleTrail::BuildMeshData()
{
    curveBia = std::clamp(curveBia, 0.0f, 1.0f);
    const float now = Ostrel::Time::ScaledTime();
    int live = 0;
    // Walks back from the newest sample to the first expired one. The bound on live ends the walk
    // when the entire ring is live.
    for (int slot = Newest(); live < capacity && IsLive(slot, now); slot = (slot - 1 + capacity) % capacity)
        ++live;
    // One sample makes no segment. The first four vertices collapse into a point, so the one
    // segment kept has no area; this needs a capacity of at least 2.
    if (live < 2)
    {
        std::fill_n(mVerts.begin(), 4, Vector3::Zero());
        std::fill_n(mUVs.begin(), 4, Vector2());
        SetSegmentCount(1);
        return true;
    }
    const Ostrel::Transform& transform = *GetTransform();
    const float scaleZ = transform.LossyScale().z;
    // One inverse for all the points; a flattened object (no inverse) takes
    // the transform's own zero-scale rule.
    const Ostrel::Matrix4x4 toWorld = transform.LocalToWorldMatrix();
    const bool invertible = toWorld.Determinant() != 0.0f;
    const Ostrel::Matrix4x4 toLocal = invertible ? toWorld.Inverse() : Ostrel::Matrix4x4::Identity();
    const auto local = [&](const Vector3& p)
    { return invertible ? toLocal.MultiplyPoint3x4(p) : transform.InverseTransformPoint(p); };
    const float near = flipUV ? 0.0f : 1.0f;
    for (int i = 0; i < live; ++i)
    {
        // Adding twice the capacity keeps the left side from going negative: with capacity 8,
        // nextIndex 0 and i 7, it is 8 % 8 = slot 0.
        const auto slot = static_cast<std::size_t>((nextIndex - 1 - i + 2 * capacity) % capacity);
        // Runs from 0 at the newest sample to 1 at the oldest; live is at least 2 here, so the
        // divisor is not zero.
        const float t = static_cast<float>(i) / static_cast<float>(live - 1);
        const float c = curve->Evaluate(t) * scaleZ;
        const Vector3& forward = lastFrowards[slot];
        // Chooses where a narrowed ribbon sits within the full width. With width 2 and c 0.5 the
        // edges lie at 0 and 1 for curveBia 0, at 0.5 and 1.5 for 0.5, and at 1 and 2 for 1.
        const Vector3 shift = forward * (curveBia * width * (1.0f - c));
        const Vector3& position = lastPositions[slot];
        const auto vertex = static_cast<std::size_t>(2 * i);
        // Samples are kept in world space and converted at each build, so the ribbon stays where
        // it was laid while the object moves on.
        mVerts[vertex] = local(position + shift);
        mVerts[vertex + 1] = local(position + forward * (c * width) + shift);
        // Samples past 0.95 share the same u, so the oldest end never reaches the texture's far
        // edge.
        const float u = std::min(t, 0.95f);
        mUVs[vertex] = Vector2(u, near);
        mUVs[vertex + 1] = Vector2(u, 1.0f - near);
    }
    // Vertices beyond the live samples keep old values, but no index refers to them.
    SetSegmentCount(live - 1);
    return false;
}

void SimpleTrail::SetSegmentCount(int segments)
{
    // An index depends just on its place, so the list is cut or extended and the common part kept.
    // Neighbouring segments share two vertices, hence the step of 2: index 8 is pattern entry 2
    // plus 2.
    const auto count = static_cast<std::size_t>(6 * segments);
    if (mTrianggles.size() > count)
        mTrianggles.resize(count);
    for (std::size_t j = mTrianggles.size(); j < count; ++j)
        mTrianggles.push_back(vertexIdInEachSegment[j % 6] + 2 * static_cast<int>(j / 6));
}

void SimpleTrail::UploadMesh()
{
    Ostrel::Mesh* target = mesh.Get();
    // The mesh is made at the first upload and kept in the handle for later ones.
    if (target == nullptr)
    {
        target = Ostrel::Mesh::Create("SimpleTrail");
        target->MarkDynamic();
        mesh = target;
    }
    // Cleared first and given vertices before triangles, so that no index list is paired with
    // vertices it was not built for.
    target->Clear();
    target->SetVertices(mVerts);
    target->SetUv(mUVs);
    target->SetTriangles(mTrianggles);
    target->UploadMeshData(false);
    // Fills the filter and the renderer just where they are empty; a mesh or material already
    // assigned there stays.
    if (Ostrel::MeshFilter* filter = m_filter.Get(); filter != nullptr && filter->SharedMesh() == nullptr)
        filter->SetSharedMesh(target);
    if (Ostrel::MeshRenderer* renderer = m_renderer.Get();
        renderer != nullptr && renderer->SharedMaterial() == nullptr)
        renderer->SetSharedMaterial(material.Get());
}

void SimpleTrail::Configure(Ostrel::Component& component, const Ostrel::TemplateComponent& settings,
                            const Ostrel::TemplateContext& context)
{
    using Ostrel::TemplateComponents;
    auto& trail = static_cast<SimpleTrail&>(component);
    // Settings this component cannot use are refused with an exception rather than dropped
    // silently.
    if (!settings.gradients.empty() || !settings.pointLists.empty())
        throw std::invalid_argument("SimpleTrail takes no gradient or point list");
    for (const auto& [key, curve] : settings.curves)
    {
        if (key != "curve")
            throw std::invalid_argument("unknown SimpleTrail curve " + key);
        // Wraps the template's curve in a new object, so changing one trail's curve does not reach
        // another trail.
        trail.curve = std::make_shared<BoundAnimationCurve>(curve);
    }
    for (const auto& [key, value] : settings.properties)
    {
        // Values are stored as given: Awake raises time and minVertexDistance to their floors, and
        // BuildMeshData clamps curveBia. An unknown key throws after the earlier ones have been
        // applied.
        if (key == "time")
            trail.time = TemplateComponents::ToFloat(key, value);
        else if (key == "minVertexDistance")
            trail.minVertexDistance = TemplateComponents::ToFloat(key, value);
        else if (key == "width")
            trail.width = TemplateComponents::ToFloat(key, value);
        else if (key == "flipUV")
            trail.flipUV = TemplateComponents::ToBool(key, value);
        else if (key == "curveBia")
            trail.curveBia = TemplateComponents::ToFloat(key, value);
        else if (key == "maxInterpolationCount")
            trail.maxInterpolationCount = TemplateComponents::ToInt(key, value);
        else if (key == "material")
            trail.material =
                static_cast<Ostrel::Material*>(context.AssetNamed(key, value, Ostrel::AssetKind::Material));
        else
            throw std::invalid_argument("unknown SimpleTrail setting " + key);
    }
}

// Fields are written by Lua directly and take effect unchecked at their next use, while the curve
// goes through SetCurve and its null check. The capacity is not exposed.
KT_BIND_CLASS(SimpleTrail, Ostrel::Behaviour, "SimpleTrail", true,
              LuaBind::Property<&SimpleTrail::GetMaterial, &SimpleTrail::SetMaterial>("material"),
              LuaBind::Field<&SimpleTrail::time>("time"),
              LuaBind::Field<&SimpleTrail::minVertexDistance>("minVertexDistance"),
              LuaBind::Field<&SimpleTrail::width>("width"), LuaBind::Field<&SimpleTrail::flipUV>("flipUV"),
              LuaBind::Property<&SimpleTrail::GetCurve, &SimpleTrail::SetCurve>("curve"),
              LuaBind::Field<&SimpleTrail::curveBia>("curveBia"),
              LuaBind::Field<&SimpleTrail::maxInterpolationCount>("maxInterpolationCount"),
              LuaBind::Property<&SimpleTrail::GetMesh, &SimpleTrail::SetMesh>("mesh"));
