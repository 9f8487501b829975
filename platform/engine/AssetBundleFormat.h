// The byte form of an engine asset bundle's body (what follows the client's
// header in a bundle file): the bundle's name, whether it is a streamed-scene
// bundle, and its assets as typed, named records. Written by the pack tool's
// bundle step, read by the engine's bundle creation. Layout, little-endian:
//   "OSTB", uint32 body length (all bytes of the body, these 8 included),
//   text bundle name, uint8 flags (1: streamed scene, 2: clips carry a wrap
//   mode, 4: clips carry events, 8: template components carry typed
//   settings), uint32 asset count,
//   per asset: uint8 kind (AssetKind), text name, then by kind:
//     Texture2D int32 width, int32 height; Sprite text texture, text
//     alpha-split texture (names of textures of the same bundle, "" for
//     none, anywhere in the bundle); SpriteAtlas uint32 n, n texts (sprite names); Material text
//     shader; AnimationClip float32 length, with body flag 2 uint8 wrap
//     mode (WrapMode: 0, 1, 2, 4 or 8), with body flag 4 uint32 n, n events:
//     float32 time (seconds, finite, not negative), text method name, text
//     string; Generic uint32 n, n bytes;
//     Font int32 own size, uint32 n, n bytes (the font file);
//     AudioClip float32 length (seconds, finite, not negative);
//     AudioMixer uint32 n, n texts (group paths from "Master");
//     ObjectTemplate uint32 node count, per node: text path ("" the root,
//     else child names joined by "/", parents before children), uint8
//     flags (1: layout-rectangle transform, 2: inactive, 4: static, 8: a
//     layer follows; other bits are refused), with flag 8 uint8 layer
//     (0 to 31; 0 without the flag), uint32 component count, per
//     component: text type name, uint32 property count, per property: text
//     key, text value; with body flag 8 then uint32 typed setting count,
//     per setting: text key, uint8 kind (1 curve, 2 gradient, 3 point
//     list) and by kind: a curve uint32 n, n keys of float32 time, value,
//     in tangent, out tangent (times rising strictly); a gradient uint8
//     mode (0 blend, 1 fixed), uint32 n (at most 8), n colour keys of
//     float32 r, g, b, a, time, uint32 m (at most 8), m alpha keys of
//     float32 alpha, time (times within 0..1, never falling); a point list
//     uint32 n, n points of float32 x, y, z;
//     Mesh uint32 vertex count, per vertex float32 x, y, z; uint32 index
//     count (a multiple of 3), per index uint32 (below the vertex count);
//     bounds float32 centre x, y, z and extents x, y, z. Every float is
//     finite.
//   Bytes after the last asset up to the body length are padding.
// The body has no version: a kind or flag is only ever added, so bodies
// written before one was added read as before, and a reader refuses the
// kinds and flags it does not know.
// A text is a uint32 byte length followed by that many bytes of UTF-8.
#pragma once

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/AnimationEvent.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Gradient.h"
#include "platform/engine/Vector3.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel
{

enum class AssetKind : std::uint8_t
{
    ObjectTemplate = 1,
    Texture2D = 2,
    Sprite = 3,
    SpriteAtlas = 4,
    Material = 5,
    AnimationClip = 6,
    Generic = 7,
    // The bundle object itself; never stored in a body.
    Bundle = 8,
    Mesh = 9,
    Font = 10,
    // Made at run time only; never stored in a body.
    AnimatorController = 11,
    AnimatorOverrideController = 12,
    AudioClip = 13,
    AudioMixer = 14,
    // Made at run time only; never stored in a body.
    TimelineAsset = 15,
    TimelineTrack = 16,
    ShaderVariantSet = 17,
};

// Bytes that are not a bundle body.
class BundleFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One component of a template node: the name its class is registered under
// (TemplateComponents), its settings as texts and its typed settings (curves,
// colour gradients and point lists), each list by key.
struct TemplateComponent
{
    std::string type;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::pair<std::string, AnimationCurve>> curves{};
    std::vector<std::pair<std::string, Gradient>> gradients{};
    std::vector<std::pair<std::string, std::vector<Vector3>>> pointLists{};

    bool HasTypedSettings() const { return !curves.empty() || !gradients.empty() || !pointLists.empty(); }
};

// One scene object of an object template.
struct TemplateNode
{
    std::string path;
    bool rect = false;
    bool active = true;
    std::vector<TemplateComponent> components;
    bool isStatic = false;
    int layer = 0;
};

struct BundleAssetRecord
{
    AssetKind kind = AssetKind::Generic;
    std::string name;
    // Font: width is its own size, bytes the font file.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Sprite: texture, alpha-split texture; Material: shader.
    std::string first;
    std::string second;
    // SpriteAtlas: sprite names; AudioMixer: group paths.
    std::vector<std::string> names;
    float length = 0.0f;
    // AnimationClip: its WrapMode value and its events.
    std::uint8_t wrapMode = 0;
    std::vector<AnimationEvent> events;
    std::vector<std::uint8_t> bytes;
    // ObjectTemplate: its scene objects.
    std::vector<TemplateNode> nodes;
    // Mesh: vertex positions, triangles (three vertex indices each), bounds.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    Bounds bounds;
};

struct BundleBody
{
    std::string name;
    bool streamedScene = false;
    std::vector<BundleAssetRecord> assets;
    // Zero bytes appended when written, to give a bundle a size.
    std::uint32_t padding = 0;
};

class AssetBundleFormat
{
public:
    static constexpr std::size_t PrefixSize = 8;

    // The body length stated by the first 8 bytes; BundleFormatError for a
    // wrong magic or a length below 8.
    static std::uint32_t ReadBodyLength(std::span<const std::uint8_t> prefix);
    // Parses a whole body (exactly its stated length or more; extra bytes
    // are ignored). Every count and length is checked against the bytes left
    // before anything of that size is made; BundleFormatError otherwise,
    // also for an unknown kind or flag, a sprite naming a texture the bundle
    // lacks, or a mesh with a stray index or a non-finite number.
    static BundleBody Read(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> Write(const BundleBody& body);

    // The reader's checks of a typed template setting, for writers that want
    // to refuse what the reader would: every number finite; curve times
    // rising strictly; at most 8 keys of either gradient kind, their times
    // within 0..1 and never falling. BundleFormatError otherwise.
    static void CheckCurveKeys(const std::vector<Keyframe>& keys);
    static void CheckGradientKeys(const std::vector<GradientColorKey>& colorKeys,
                                  const std::vector<GradientAlphaKey>& alphaKeys);
    static void CheckPoints(const std::vector<Vector3>& points);
};

} // namespace Ostrel
