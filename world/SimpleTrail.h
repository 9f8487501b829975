// SimpleTrail: the component that leaves a fading ribbon behind its moving
// scene object. It records the object's recent positions and forward
// directions in rings (interpolating between far-apart samples), and after
// all frame updates rebuilds a strip mesh, two vertices per live sample, in
// the object's local space; a trail with fewer than two live samples sleeps
// and stops uploading. Template settings: "time", "minVertexDistance",
// "width", "flipUV", "curveBia", "maxInterpolationCount" (numbers and
// flags), "material" (a material's name) and the curve "curve". Main
// thread only.
#pragma once

#include "luabridge/AudioHostTypes.h"
#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <array>
#include <memory>
#include <vector>

class SimpleTrail : public Ostrel::Behaviour
{
public:
    SimpleTrail();

    Ostrel::Material* GetMaterial() const { return material.Get(); }
    void SetMaterial(Ostrel::Material* value) { material = value; }
    Ostrel::Mesh* GetMesh() const { return mesh.Get(); }
    void SetMesh(Ostrel::Mesh* value) { mesh = value; }
    // The width factor along the trail; setting null keeps the current one.
    std::shared_ptr<BoundAnimationCurve> GetCurve() const { return curve; }
    void SetCurve(std::shared_ptr<BoundAnimationCurve> value);

    int Capacity() const { return capacity; }
    int NextIndex() const { return nextIndex; }
    bool IsSleeping() const { return isSleeping; }
    const std::vector<Ostrel::Vector3>& LastPositions() const { return lastPositions; }
    const std::vector<float>& LastTimes() const { return lastTimes; }
    const std::vector<int>& Triangles() const { return mTrianggles; }

    static void Configure(Ostrel::Component& component, const Ostrel::TemplateComponent& settings,
                          const Ostrel::TemplateContext& context);

    Ostrel::Handle<Ostrel::Material> material;
    float time = 0.2f;
    float minVertexDistance = 0.2f;
    float width = 1.0f;
    bool flipUV = false;
    float curveBia = 0.0f;
    int maxInterpolationCount = 4;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;

private:
    static constexpr std::array<int, 6> vertexIdInEachSegment{0, 1, 2, 2, 1, 3};

    void RecordSample(float threshold);
    // Writes one sample at nextIndex (growing first when that slot is live)
    // and advances nextIndex.
    void WriteSample(const Ostrel::Vector3& position, const Ostrel::Vector3& forward, float sampleTime,
                     const Ostrel::Vector3& velocity);
    bool IsLive(int slot, float now) const;
    int Newest() const { return (nextIndex - 1 + capacity) % capacity; }
    void SetCapacity(int newCapacity);
    template <class T> std::vector<T> Resize(const std::vector<T>& ring, int newSize) const;
    // Fills the vertex, uv and triangle arrays; true when the trail sleeps.
    bool BuildMeshData();
    void SetSegmentCount(int segments);
    void UploadMesh();

    std::shared_ptr<BoundAnimationCurve> curve;
    int capacity = 16;
    std::vector<Ostrel::Vector3> lastPositions;
    std::vector<Ostrel::Vector3> lastFrowards;
    std::vector<Ostrel::Vector3> lastVelocity;
    std::vector<float> lastTimes;
    int nextIndex = 0;
    Ostrel::Handle<Ostrel::Mesh> mesh;
    Ostrel::Handle<Ostrel::MeshRenderer> m_renderer;
    Ostrel::Handle<Ostrel::MeshFilter> m_filter;
    std::vector<Ostrel::Vector3> mVerts;
    std::vector<Ostrel::Vector2> mUVs;
    std::vector<int> mTrianggles;
    bool isSleeping = false;
};

KT_HOST_TYPE(SimpleTrail);
