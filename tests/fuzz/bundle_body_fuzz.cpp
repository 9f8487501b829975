// Fuzz target for the engine stand-in's bundle body reader: arbitrary bytes
// read as a body, and a body that reads is written and read back the same
// (clip wrap modes and events, and template components' typed settings
// included);
// a mesh that reads makes an engine mesh without a stray index.
// Every outcome must be a body or the reader's own error, with no
// allocation larger than the bytes given.
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace
{

// Passes only when both curves have the same number of keys, equal pair by pair: the four-iterator
// std::equal also checks the lengths, so a lost last key shows up. Begin and end come from
// separate calls of Keys(), which must therefore give the same storage each time.
bool SameCurve(const Ostrel::AnimationCurve& a, const Ostrel::AnimationCurve& b)
{
    return std::equal(a.Keys().begin(), a.Keys().end(), b.Keys().begin(), b.Keys().end(),
                      [](const Ostrel::Keyframe& x, const Ostrel::Keyframe& y)
                      {
                          return x.time == y.time && x.value == y.value && x.inTangent == y.inTangent &&
                                 x.outTangent == y.outTangent;
                      });
}

bool SameGradient(const Ostrel::Gradient& a, const Ostrel::Gradient& b)
{
    // Colour and alpha keys are two separate lists, so each is compared with its own length; a
    // gradient with 2 colour keys and 3 alpha keys is fine as long as the other has 2 and 3 as
    // well.
    return a.Mode() == b.Mode() &&
           std::equal(a.ColorKeys().begin(), a.ColorKeys().end(), b.ColorKeys().begin(), b.ColorKeys().end(),
                      [](const Ostrel::GradientColorKey& x, const Ostrel::GradientColorKey& y)
                      {
                          return x.time == y.time && x.color.r == y.color.r && x.color.g == y.color.g &&
                                 x.color.b == y.color.b && x.color.a == y.color.a;
                      }) &&
           std::equal(a.AlphaKeys().begin(), a.AlphaKeys().end(), b.AlphaKeys().begin(), b.AlphaKeys().end(),
                      [](const Ostrel::GradientAlphaKey& x, const Ostrel::GradientAlphaKey& y)
                      { return x.time == y.time && x.alpha == y.alpha; });
}

// Typed settings read back alike.
bool SameTypedSettings(const Ostrel::TemplateComponent& a, const Ostrel::TemplateComponent& b)
{
    // The counts must match before the loops below, which index b with a's positions.
    if (a.curves.size() != b.curves.size() || a.gradients.size() != b.gradients.size() ||
        a.pointLists != b.pointLists)
        return false;
    // Order counts: the same named curves in another order are a difference.
    for (std::size_t i = 0; i < a.curves.size(); ++i)
    {
        if (a.curves[i].first != b.curves[i].first || !SameCurve(a.curves[i].second, b.curves[i].second))
            return false;
    }
    for (std::size_t i = 0; i < a.gradients.size(); ++i)
    {
        if (a.gradients[i].first != b.gradients[i].first ||
            !SameGradient(a.gradients[i].second, b.gradients[i].second))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ostrel::BundleBody body;
    try
    {
        // The span only views the fuzzer's bytes, which stay valid for the length of this call.
        body = Ostrel::AssetBundleFormat::Read(std::span(data, size));
    }
    catch (const Ostrel::BundleFormatError&)
    {
        // A refusal is a good outcome and ends the run here. Other exception types are not caught,
        // so they stop the fuzzer as a crash.
        return 0;
    }
    const auto written = Ostrel::AssetBundleFormat::Write(body);
    // Outside the try on purpose: if the reader refuses what the writer made from an accepted
    // body, the exception escapes and counts as a failure.
    const Ostrel::BundleBody again = Ostrel::AssetBundleFormat::Read(written);
    if (again.name != body.name || again.assets.size() != body.assets.size() ||
        again.streamedScene != body.streamedScene)
        std::abort();
    for (std::size_t i = 0; i < body.assets.size(); ++i)
    {
        const Ostrel::BundleAssetRecord& record = body.assets[i];
        const Ostrel::BundleAssetRecord& back = again.assets[i];
        // Vertices and triangles are compared whole, events and nodes only by count here; equal
        // counts keep the indexing of back in the loops below within range. A new field of the
        // record is checked only once it is added to these comparisons.
        if (record.kind != back.kind || record.wrapMode != back.wrapMode ||
            record.events.size() != back.events.size() || record.vertices != back.vertices ||
            record.triangles != back.triangles || !(record.bounds == back.bounds) ||
            record.nodes.size() != back.nodes.size())
            std::abort();
        for (std::size_t k = 0; k < record.events.size(); ++k)
        {
            if (record.events[k].time != back.events[k].time ||
                record.events[k].functionName != back.events[k].functionName ||
                record.events[k].stringParameter != back.events[k].stringParameter)
                std::abort();
        }
        for (std::size_t k = 0; k < record.nodes.size(); ++k)
        {
            // The component counts are checked last in this chain, before the loop below pairs the
            // components by position.
            if (record.nodes[k].isStatic != back.nodes[k].isStatic ||
                record.nodes[k].layer != back.nodes[k].layer ||
                record.nodes[k].components.size() != back.nodes[k].components.size())
                std::abort();
            for (std::size_t c = 0; c < record.nodes[k].components.size(); ++c)
            {
                if (!SameTypedSettings(record.nodes[k].components[c], back.nodes[k].components[c]))
                    std::abort();
            }
        }
        if (record.kind == Ostrel::AssetKind::Mesh)
        {
            // The reader's checks are the mesh's own: this never throws.
            Ostrel::Mesh mesh;
            // Vertices go in before triangles, whose numbers are positions in the vertex list: a
            // triangle 0, 1, 2 needs three vertices to be there already.
            mesh.SetVertices(record.vertices);
            mesh.SetTriangles(record.triangles);
        }
    }
    return 0;
}
