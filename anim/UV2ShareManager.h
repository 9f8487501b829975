// UV2ShareManager: re-applies baked lightmap places to renderers that share
// the lightmap coordinates of a source renderer. Each UV2Data entry names a
// target renderer with its index (relative to a start index) and
// scale/offset; Load gathers the targets under a new child "UV2BatchRoot0"
// and points them into the global lightmap list. The data comes from the
// authoring tools. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Terrain.h"
#include "platform/engine/Vector4.h"

#include <string>
#include <vector>

class UV2Data
{
public:
    int sourceObjInstanceID = 0;
    Ostrel::Handle<Ostrel::MeshRenderer> sourceObj;
    int targetObjInstanceID = 0;
    Ostrel::Handle<Ostrel::MeshRenderer> targetObj;
    int lightmapIndex = 0;
    Ostrel::Vector4 lightmapScaleOffset;

    // Entries are equal when they name the same target object.
    bool operator==(const UV2Data& other) const;
    // Takes the source, its id, the index and the scale/offset of other.
    void UpdateValue(const UV2Data& other);
    // Line by line, each ended by "\r\n": the target, its id, the index, the
    // scale/offset in six-decimal fixed form, the source and its id.
    std::string ToString() const;
};

class UV2ShareManager : public Ostrel::Behaviour
{
public:
    // Start index -2: take it from the data.
    static constexpr int kIndexFromData = -2;

    UV2ShareManager() = default;

    Ostrel::Handle<Ostrel::MeshRenderer> index0Renderer;
    Ostrel::Handle<Ostrel::Terrain> index0Terrain;
    std::vector<UV2Data> data;

    // Moves every entry's existing target under a new child "UV2BatchRoot0",
    // enables it and points it at lightmapStartIndex plus its index, with its
    // scale/offset. A start index of -2 is the lightmap index of
    // index0Renderer, else of index0Terrain, else 0 with an error.
    void Load(int lightmapStartIndex);
};
