// Fuzz target for the engine stand-in's bundle body reader: arbitrary bytes
// read as a body, and a body that reads is written and read back the same
// (clip wrap modes and events included);
// a mesh that reads makes an engine mesh without a stray index.
// Every outcome must be a body or the reader's own error, with no
// allocation larger than the bytes given.
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ostrel::BundleBody body;
    try
    {
        body = Ostrel::AssetBundleFormat::Read(std::span(data, size));
    }
    catch (const Ostrel::BundleFormatError&)
    {
        return 0;
    }
    const auto written = Ostrel::AssetBundleFormat::Write(body);
    const Ostrel::BundleBody again = Ostrel::AssetBundleFormat::Read(written);
    if (again.name != body.name || again.assets.size() != body.assets.size() ||
        again.streamedScene != body.streamedScene)
        std::abort();
    for (std::size_t i = 0; i < body.assets.size(); ++i)
    {
        const Ostrel::BundleAssetRecord& record = body.assets[i];
        const Ostrel::BundleAssetRecord& back = again.assets[i];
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
            if (record.nodes[k].isStatic != back.nodes[k].isStatic ||
                record.nodes[k].layer != back.nodes[k].layer)
                std::abort();
        }
        if (record.kind == Ostrel::AssetKind::Mesh)
        {
            // The reader's checks are the mesh's own: this never throws.
            Ostrel::Mesh mesh;
            mesh.SetVertices(record.vertices);
            mesh.SetTriangles(record.triangles);
        }
    }
    return 0;
}
