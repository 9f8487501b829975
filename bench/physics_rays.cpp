// 10,000 rays into 2,000 boxes through Physics::Raycast, against a plain
// loop of the same slab tests over an array of boxes (the nearest hit of
// each ray), in one run; the ratio is reported as a counter. Both find the
// same hits, which the run checks.
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Physics.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

// Places the same random boxes in the engine's scene and in a plain array, then sends one list of
// rays through both. The benchmark loop times the engine's queries; afterwards the plain loop
// repeats the same number of passes under its own clock, so the two totals can be divided
// directly. The hit counts of the last pass on each side must agree, or the run is reported as an
// error.
constexpr int kBoxes = 2000;
constexpr int kRays = 10000;

// Corners are arrays indexed by axis, so that the slab test can loop over x, y and z.
struct PlainBox
{
    float min[3];
    float max[3];
};

struct PlainRay
{
    float origin[3];
    float dir[3];
};

// The nearest entry distance into the boxes, or infinity.
float PlainNearest(const std::vector<PlainBox>& boxes, const PlainRay& ray)
{
    float best = std::numeric_limits<float>::infinity();
    for (const PlainBox& box : boxes)
    {
        // Starting at 0 rules out boxes behind the origin, and capping the exit at the best
        // distance so far rejects boxes that lie farther away.
        float enter = 0.0f;
        float exit = best;
        bool hit = true;
        for (int i = 0; i < 3 && hit; ++i)
        {
            const float inverse = 1.0f / ray.dir[i];
            float t0 = (box.min[i] - ray.origin[i]) * inverse;
            float t1 = (box.max[i] - ray.origin[i]) * inverse;
            // A negative direction meets the far face first. From z = 60 with direction -1, a box
            // from -0.5 to 0.5 gives 60.5 and 59.5, which are swapped.
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            exit = std::min(exit, t1);
            hit = enter <= exit;
        }
        // No minimum is needed, since the exit cap already ensures that enter is not beyond best.
        if (hit)
            best = enter;
    }
    return best;
}

void BM_RaysIntoBoxes(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    std::vector<PlainBox> plainBoxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        const Ostrel::Vector3 p(place(random), place(random), place(random));
        Ostrel::SceneObject::Create("Box")->AddComponent<Ostrel::BoxCollider>()->GetTransform()->SetPosition(
            p);
        // A unit cube centred on p, which must match the collider's extents for the hits to agree.
        // With p.x = 10 it spans 9.5 to 10.5.
        plainBoxes.push_back({{p.x - 0.5f, p.y - 0.5f, p.z - 0.5f}, {p.x + 0.5f, p.y + 0.5f, p.z + 0.5f}});
    }
    std::vector<PlainRay> rays;
    for (int i = 0; i < kRays; ++i)
    {
        const Ostrel::Vector3 d = Ostrel::Vector3(turn(random), turn(random), turn(random)).Normalized();
        // Origins at z = 60 lie above every box, as none reaches past 50.5, so rays with a
        // positive z direction miss. A z of exactly 0 is replaced because the slab test divides by
        // it.
        rays.push_back({{place(random), place(random), 60.0f}, {d.x, d.y, d.z == 0.0f ? 1e-3f : d.z}});
    }
    int hits = 0;
    const Clock::time_point queryStart = Clock::now();
    for (auto _ : state)
    {
        // Restarted on each pass, so the count left after the loop is that of one pass.
        hits = 0;
        for (const PlainRay& ray : rays)
        {
            Ostrel::RaycastHit hit;
            hits += Ostrel::Physics::Raycast({ray.origin[0], ray.origin[1], ray.origin[2]},
                                             {ray.dir[0], ray.dir[1], ray.dir[2]}, hit, 1000.0f)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    const double queryTime = std::chrono::duration<double>(Clock::now() - queryStart).count();

    int plainHits = 0;
    const Clock::time_point plainStart = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
    {
        plainHits = 0;
        // The limit equals the one given to Raycast, and the infinity returned for a miss fails
        // the comparison.
        for (const PlainRay& ray : rays)
            plainHits += PlainNearest(plainBoxes, ray) <= 1000.0f ? 1 : 0;
        benchmark::DoNotOptimize(plainHits);
    }
    const double plainTime = std::chrono::duration<double>(Clock::now() - plainStart).count();
    // Compares the number of hits, not which box each ray met.
    if (hits != plainHits)
        state.SkipWithError("the queries and the plain loop found different hits");
    state.counters["hits"] = hits;
    state.counters["plain_loop_ms"] = plainTime * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_to_plain_loop"] = queryTime / plainTime;
    Ostrel::Engine::Instance().Reset();
}

} // namespace

BENCHMARK(BM_RaysIntoBoxes)->Unit(benchmark::kMillisecond);
