// Reading and writing the byte form of a bundle body.
#include "platform/engine/AssetBundleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace Ostrel
{

namespace
{

// Turns a bundle body in memory into typed records and back again, with one reading and one
// writing function for each structure. Reading goes through a single bounds-checked cursor: the
// prefix gives the body length, the body flags decide which optional fields exist, and each record
// is then parsed by its kind. Writing appends to one growing byte vector, working out the same
// flags from the content first and filling in the total length last. Because fields carry no tags,
// each Put function must emit exactly the order and widths that its Read counterpart consumes.
// Malformed input ends in a BundleFormatError, so a caller gets a complete body or none.
constexpr char kMagic[4] = {'O', 'S', 'T', 'B'};

// Template node flags.
constexpr std::uint8_t kRectFlag = 1;
// Stored as the exception rather than the rule, so a flags byte of 0 means an active node.
constexpr std::uint8_t kInactiveFlag = 2;
constexpr std::uint8_t kStaticFlag = 4;
constexpr std::uint8_t kLayerFlag = 8;
// ReadNodes refuses bits outside this mask, so a new node flag has to be added here as well as
// handled there.
constexpr std::uint8_t kKnownNodeFlags = kRectFlag | kInactiveFlag | kStaticFlag | kLayerFlag;

// A forward-only cursor over bytes owned by the caller, which must outlive it. Every read goes
// through Take, so that is the one place where bounds are enforced.
class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Cannot wrap below zero, because Take never moves m_pos past the end. The count checks divide
    // this value by the smallest size of an element.
    std::size_t Left() const { return m_bytes.size() - m_pos; }

    // Returns a view into the caller's bytes, not a copy, and advances past it. A failed call
    // throws before m_pos moves.
    std::span<const std::uint8_t> Take(std::size_t n)
    {
        // Comparing with what is left avoids computing m_pos + n, which could overflow for a huge
        // n.
        if (n > Left())
            throw BundleFormatError("bundle body ends early");
        const auto part = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return part;
    }
    // Assembles the value byte by byte, so the result does not depend on the host's byte order: 2C
    // 01 00 00 gives 44 + 256 = 300.
    std::uint32_t U32()
    {
        const auto b = Take(4);
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::uint8_t U8() { return Take(1)[0]; }
    // Take checks the stated length before the string is built, so a bogus length throws instead
    // of causing a large allocation. A length of 0 gives an empty string.
    std::string Text()
    {
        const auto b = Take(U32());
        return std::string(b.begin(), b.end());
    }
    // Copies the bit pattern with memcpy, since reading an integer through a float pointer would
    // break the aliasing rules. NaN and infinity come through unchanged; callers that need finite
    // numbers test for them.
    float F32()
    {
        const std::uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// Inverse of Reader::U32: shifts of 0, 8, 16 and 24 put the lowest byte first on any host.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text)
{
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Kinds of typed template settings.
constexpr std::uint8_t kCurveSetting = 1;
constexpr std::uint8_t kGradientSetting = 2;
constexpr std::uint8_t kPointListSetting = 3;

// A typed setting's value after its key and kind, checked as
// AssetBundleFormat::Check... say.
void ReadTypedSetting(Reader& reader, TemplateComponent& component, std::string key);

// Reads a template's nodes in stored order. The typedSettings argument must reflect the body's
// flag, because it decides whether each component is followed by a typed setting count; a wrong
// value would misread everything after the first component.
std::vector<TemplateNode> ReadNodes(Reader& reader, bool typedSettings)
{
    // The limit is 4 + 1 + 4 = 9 bytes a node, so 20 bytes left allow at most 2 nodes. It is
    // tested before the vector is sized, which keeps a false count from allocating memory the
    // input could not fill.
    const std::uint32_t count = reader.U32();
    // A node takes at least its path length, flags and component count.
    if (count > reader.Left() / 9)
        throw BundleFormatError("template node count too large");
    std::vector<TemplateNode> nodes(count);
    // The root always exists; every other node names an earlier parent.
    std::set<std::string> paths{""};
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        TemplateNode& node = nodes[i];
        node.path = reader.Text();
        // An empty path passes only at index 0. Any other path passes only if the set did not hold
        // it yet, and this same insertion makes it available as a parent for later nodes.
        if (node.path.empty() ? i != 0 : !paths.insert(node.path).second)
            throw BundleFormatError("template node repeated or root not first: " + node.path);
        if (!node.path.empty())
        {
            // For "A/B" the slash is at 1 and the parent is "A". For "A" there is no slash and the
            // parent is "", which the set holds from the start.
            const std::size_t slash = node.path.rfind('/');
            const std::string parent = slash == std::string::npos ? "" : node.path.substr(0, slash);
            // The first test refuses a path ending in a slash, such as "A/" where 1 + 1 equals the
            // size. Without a slash, npos + 1 wraps to 0, which cannot equal the size of a
            // non-empty path.
            if (slash + 1 == node.path.size() || paths.count(parent) == 0)
                throw BundleFormatError("template node without its parent: " + node.path);
        }
        const std::uint8_t flags = reader.U8();
        // A flag can bring extra bytes with it, as the layer flag does, so skipping an unknown one
        // could leave the reader at the wrong offset.
        if ((flags & ~kKnownNodeFlags) != 0)
            throw BundleFormatError("template node with unknown flags: " + node.path);
        node.rect = (flags & kRectFlag) != 0;
        node.active = (flags & kInactiveFlag) == 0;
        node.isStatic = (flags & kStaticFlag) != 0;
        // Without the flag no byte is consumed and the layer keeps its default of 0.
        if ((flags & kLayerFlag) != 0)
        {
            node.layer = reader.U8();
            if (node.layer > 31)
                throw BundleFormatError("template node layer out of range: " + node.path);
        }
        const std::uint32_t components = reader.U32();
        // A component needs at least 8 bytes, the lengths of its type name and its property list.
        // Typed settings only add to that, so the bound holds with or without them.
        if (components > reader.Left() / 8)
            throw BundleFormatError("template component count too large");
        node.components.resize(components);
        for (TemplateComponent& component : node.components)
        {
            component.type = reader.Text();
            const std::uint32_t properties = reader.U32();
            // Two empty texts still take 4 bytes of length each, hence 8 for a property.
            if (properties > reader.Left() / 8)
                throw BundleFormatError("template property count too large");
            component.properties.reserve(properties);
            for (std::uint32_t k = 0; k < properties; ++k)
            {
                // The key is read in its own statement because C++ does not fix the order in which
                // function arguments are evaluated; two Text calls in one argument list could swap
                // key and value.
                std::string key = reader.Text();
                component.properties.emplace_back(std::move(key), reader.Text());
            }
            // Bodies without the flag hold no typed count at all, not a count of 0, so nothing may
            // be read here.
            if (!typedSettings)
                continue;
            const std::uint32_t typed = reader.U32();
            // A typed setting takes at least its key's length, kind and count.
            if (typed > reader.Left() / 9)
                throw BundleFormatError("template typed setting count too large");
            // The key is read while the argument is being prepared, so ReadTypedSetting starts at
            // the kind byte.
            for (std::uint32_t k = 0; k < typed; ++k)
                ReadTypedSetting(reader, component, reader.Text());
        }
    }
    return nodes;
}

// Used for mesh data; differs from CheckedF32 only in the error text.
float FiniteF32(Reader& reader)
{
    const float value = reader.F32();
    if (!std::isfinite(value))
        throw BundleFormatError("mesh number not finite");
    return value;
}

// Reads x and y in separate statements before z, which fixes the order to the one PutVector3
// writes.
Vector3 ReadVector3(Reader& reader)
{
    const float x = FiniteF32(reader);
    const float y = FiniteF32(reader);
    return {x, y, FiniteF32(reader)};
}

// Fills the vertices, triangles and bounds of the record. The vertices come first because their
// count is the limit for the indices that follow.
void ReadMesh(Reader& reader, BundleAssetRecord& record)
{
    const std::uint32_t vertices = reader.U32();
    if (vertices > reader.Left() / 12)
        throw BundleFormatError("mesh vertex count too large");
    record.vertices.reserve(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i)
        record.vertices.push_back(ReadVector3(reader));
    const std::uint32_t indices = reader.U32();
    if (indices > reader.Left() / 4)
        throw BundleFormatError("mesh index count too large");
    if (indices % 3 != 0)
        throw BundleFormatError("mesh index count not a multiple of 3");
    record.triangles.reserve(indices);
    for (std::uint32_t i = 0; i < indices; ++i)
    {
        const std::uint32_t index = reader.U32();
        // With no vertices every index fails, so such a mesh can only have an empty index list.
        // The check also makes the cast to int below fit: at 12 bytes a vertex, a body of under 4
        // GiB holds fewer than 358 million vertices.
        if (index >= vertices)
            throw BundleFormatError("mesh index outside its vertices");
        record.triangles.push_back(static_cast<int>(index));
    }
    record.bounds.center = ReadVector3(reader);
    record.bounds.extents = ReadVector3(reader);
}

float CheckedF32(Reader& reader)
{
    const float value = reader.F32();
    if (!std::isfinite(value))
        throw BundleFormatError("template setting number not finite");
    return value;
}

// Reads the kind byte and the value, then appends it to the matching list of the component. The
// key is moved only once the value has been read and checked. A repeated key adds another entry
// instead of replacing the earlier one.
void ReadTypedSetting(Reader& reader, TemplateComponent& component, std::string key)
{
    const std::uint8_t kind = reader.U8();
    if (kind == kCurveSetting)
    {
        const std::uint32_t n = reader.U32();
        // Each curve key is four floats, 16 bytes, so 40 bytes left allow at most 2 keys.
        if (n > reader.Left() / 16)
            throw BundleFormatError("curve key count too large");
        std::vector<Keyframe> keys(n);
        for (Keyframe& frame : keys)
        {
            frame.time = CheckedF32(reader);
            frame.value = CheckedF32(reader);
            frame.inTangent = CheckedF32(reader);
            frame.outTangent = CheckedF32(reader);
        }
        // The numbers are already known to be finite here; what this call adds is the rule that
        // times rise strictly.
        AssetBundleFormat::CheckCurveKeys(keys);
        component.curves.emplace_back(std::move(key), AnimationCurve(std::move(keys)));
    }
    else if (kind == kGradientSetting)
    {
        const std::uint8_t mode = reader.U8();
        // Checked before the cast further down, so only the two stored mode values reach
        // GradientMode.
        if (mode > 1)
            throw BundleFormatError("unknown gradient mode");
        std::uint32_t n = reader.U32();
        // The small fixed limit already bounds the allocation, so no comparison with the bytes
        // left is needed; a short input fails in the reads themselves.
        if (n > Gradient::MaxKeys)
            throw BundleFormatError("gradient with more than 8 colour keys");
        std::vector<GradientColorKey> colorKeys(n);
        for (GradientColorKey& colorKey : colorKeys)
        {
            colorKey.color.r = CheckedF32(reader);
            colorKey.color.g = CheckedF32(reader);
            colorKey.color.b = CheckedF32(reader);
            colorKey.color.a = CheckedF32(reader);
            colorKey.time = CheckedF32(reader);
        }
        n = reader.U32();
        if (n > Gradient::MaxKeys)
            throw BundleFormatError("gradient with more than 8 alpha keys");
        std::vector<GradientAlphaKey> alphaKeys(n);
        for (GradientAlphaKey& alphaKey : alphaKeys)
        {
            alphaKey.alpha = CheckedF32(reader);
            alphaKey.time = CheckedF32(reader);
        }
        // Runs on the raw vectors before they are moved into the gradient, so SetKeys receives
        // only keys that have passed.
        AssetBundleFormat::CheckGradientKeys(colorKeys, alphaKeys);
        Gradient gradient;
        gradient.SetKeys(std::move(colorKeys), std::move(alphaKeys));
        gradient.SetMode(static_cast<GradientMode>(mode));
        component.gradients.emplace_back(std::move(key), std::move(gradient));
    }
    else if (kind == kPointListSetting)
    {
        const std::uint32_t n = reader.U32();
        if (n > reader.Left() / 12)
            throw BundleFormatError("point count too large");
        std::vector<Vector3> points(n);
        for (Vector3& point : points)
        {
            point.x = CheckedF32(reader);
            point.y = CheckedF32(reader);
            point.z = CheckedF32(reader);
        }
        // Points have no order rule, so the finite test on each coordinate is enough and
        // CheckPoints is not called.
        component.pointLists.emplace_back(std::move(key), std::move(points));
    }
    else
        throw BundleFormatError("unknown template setting kind");
}

// Inverse of Reader::F32. The bits are stored as they are, so a value survives a round trip
// exactly.
void PutF32(std::vector<std::uint8_t>& out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

void PutVector3(std::vector<std::uint8_t>& out, const Vector3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

// Mirrors ReadMesh: the index count is the number of single indices, not of triangles, so two
// triangles are written as 6.
void PutMesh(std::vector<std::uint8_t>& out, const BundleAssetRecord& record)
{
    PutU32(out, static_cast<std::uint32_t>(record.vertices.size()));
    for (const Vector3& v : record.vertices)
        PutVector3(out, v);
    PutU32(out, static_cast<std::uint32_t>(record.triangles.size()));
    for (const int index : record.triangles)
        PutU32(out, static_cast<std::uint32_t>(index));
    PutVector3(out, record.bounds.center);
    PutVector3(out, record.bounds.extents);
}

// Writes one count for the three lists together, then curves, gradients and point lists in that
// order. Order within each list survives a round trip; nothing is kept about how settings of
// different kinds were mixed in the source. The count is written even when it is 0, since the
// reader expects it for every component.
void PutTypedSettings(std::vector<std::uint8_t>& out, const TemplateComponent& component)
{
    PutU32(out, static_cast<std::uint32_t>(component.curves.size() + component.gradients.size() +
                                           component.pointLists.size()));
    for (const auto& [key, curve] : component.curves)
    {
        PutText(out, key);
        out.push_back(kCurveSetting);
        PutU32(out, static_cast<std::uint32_t>(curve.Keys().size()));
        for (const Keyframe& frame : curve.Keys())
        {
            PutF32(out, frame.time);
            PutF32(out, frame.value);
            PutF32(out, frame.inTangent);
            PutF32(out, frame.outTangent);
        }
    }
    for (const auto& [key, gradient] : component.gradients)
    {
        PutText(out, key);
        out.push_back(kGradientSetting);
        out.push_back(static_cast<std::uint8_t>(gradient.Mode()));
        PutU32(out, static_cast<std::uint32_t>(gradient.ColorKeys().size()));
        for (const GradientColorKey& colorKey : gradient.ColorKeys())
        {
            PutF32(out, colorKey.color.r);
            PutF32(out, colorKey.color.g);
            PutF32(out, colorKey.color.b);
            PutF32(out, colorKey.color.a);
            PutF32(out, colorKey.time);
        }
        PutU32(out, static_cast<std::uint32_t>(gradient.AlphaKeys().size()));
        for (const GradientAlphaKey& alphaKey : gradient.AlphaKeys())
        {
            PutF32(out, alphaKey.alpha);
            PutF32(out, alphaKey.time);
        }
    }
    for (const auto& [key, points] : component.pointLists)
    {
        PutText(out, key);
        out.push_back(kPointListSetting);
        PutU32(out, static_cast<std::uint32_t>(points.size()));
        for (const Vector3& point : points)
            PutVector3(out, point);
    }
}

// Mirrors ReadNodes and keeps the given order, so parents must already come before their children
// for the result to be readable.
void PutNodes(std::vector<std::uint8_t>& out, const std::vector<TemplateNode>& nodes, bool typedSettings)
{
    PutU32(out, static_cast<std::uint32_t>(nodes.size()));
    for (const TemplateNode& node : nodes)
    {
        PutText(out, node.path);
        // An active rectangle node on layer 5 gets 1 | 8 = 9, followed by a layer byte of 5. An
        // inactive static node on layer 0 gets 2 | 4 = 6 and no layer byte.
        out.push_back(static_cast<std::uint8_t>(
            (node.rect ? kRectFlag : 0) | (node.active ? 0 : kInactiveFlag) |
            (node.isStatic ? kStaticFlag : 0) | (node.layer != 0 ? kLayerFlag : 0)));
        if (node.layer != 0)
            out.push_back(static_cast<std::uint8_t>(node.layer));
        PutU32(out, static_cast<std::uint32_t>(node.components.size()));
        for (const TemplateComponent& component : node.components)
        {
            PutText(out, component.type);
            PutU32(out, static_cast<std::uint32_t>(component.properties.size()));
            for (const auto& [key, value] : component.properties)
            {
                PutText(out, key);
                PutText(out, value);
            }
            // Depends on the flag for the whole body, not on this component, because the reader
            // cannot tell components apart in this respect.
            if (typedSettings)
                PutTypedSettings(out, component);
        }
    }
}

// Events keep their stored order; their times are checked one by one and not against each other.
std::vector<AnimationEvent> ReadEvents(Reader& reader)
{
    const std::uint32_t n = reader.U32();
    // Every event takes its time and its two texts' lengths.
    if (n > reader.Left() / 12)
        throw BundleFormatError("clip event count too large");
    std::vector<AnimationEvent> events;
    events.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k)
    {
        AnimationEvent event;
        event.time = reader.F32();
        // The finite test is needed as well as the sign test, because NaN compares false with 0
        // and would otherwise pass.
        if (!std::isfinite(event.time) || event.time < 0.0f)
            throw BundleFormatError("clip event time not a finite time");
        event.functionName = reader.Text();
        event.stringParameter = reader.Text();
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace

// Needs only the first 8 bytes, so a caller can learn the full length before it has the rest. A
// shorter prefix throws from Take.
std::uint32_t AssetBundleFormat::ReadBodyLength(std::span<const std::uint8_t> prefix)
{
    Reader reader(prefix);
    const auto magic = reader.Take(4);
    if (!std::equal(magic.begin(), magic.end(), kMagic))
        throw BundleFormatError("not a bundle body");
    const std::uint32_t length = reader.U32();
    // The length counts the prefix itself, so anything below 8 contradicts itself. Read relies on
    // this when it skips the prefix.
    if (length < PrefixSize)
        throw BundleFormatError("bundle body length too small");
    return length;
}

// Parses in one pass, then checks the references between records once all of them are known.
BundleBody AssetBundleFormat::Read(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t length = ReadBodyLength(bytes);
    if (length > bytes.size())
        throw BundleFormatError("bundle body ends early");
    // Cutting the view to the stated length makes every later bounds check apply to the body, so a
    // record cannot run into bytes that follow it.
    Reader reader(bytes.first(length));
    reader.Take(PrefixSize);
    BundleBody body;
    body.name = reader.Text();
    // The flags come before the records because they change the layout of clips and components.
    const std::uint8_t bodyFlags = reader.U8();
    body.streamedScene = (bodyFlags & 1) != 0;
    const bool clipWrapModes = (bodyFlags & 2) != 0;
    const bool clipEvents = (bodyFlags & 4) != 0;
    const bool typedSettings = (bodyFlags & 8) != 0;
    // A flag may add fields inside records, so an unknown one is refused before any record is
    // parsed.
    if ((bodyFlags & ~15u) != 0)
        throw BundleFormatError("unknown bundle body flag");
    const std::uint32_t count = reader.U32();
    // Every record takes at least its kind and its name's length.
    if (count > reader.Left() / 5)
        throw BundleFormatError("bundle asset count too large");
    body.assets.reserve(count);
    std::set<std::string> textures;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        BundleAssetRecord record;
        // The enum has a fixed 8-bit underlying type, so the cast is defined for every byte; the
        // default case below rejects values that have no stored form.
        record.kind = static_cast<AssetKind>(reader.U8());
        record.name = reader.Text();
        switch (record.kind)
        {
        case AssetKind::ObjectTemplate:
            record.nodes = ReadNodes(reader, typedSettings);
            break;
        case AssetKind::Texture2D:
            record.width = static_cast<std::int32_t>(reader.U32());
            record.height = static_cast<std::int32_t>(reader.U32());
            // Names are collected here and compared after the loop, because a sprite may be stored
            // before its texture.
            textures.insert(record.name);
            break;
        case AssetKind::Sprite:
            record.first = reader.Text();
            record.second = reader.Text();
            break;
        case AssetKind::SpriteAtlas:
        case AssetKind::AudioMixer:
        {
            const std::uint32_t n = reader.U32();
            if (n > reader.Left() / 4)
                throw BundleFormatError("name count too large");
            record.names.reserve(n);
            for (std::uint32_t k = 0; k < n; ++k)
                record.names.push_back(reader.Text());
            break;
        }
        case AssetKind::Material:
            record.first = reader.Text();
            break;
        case AssetKind::AnimationClip:
            record.length = reader.F32();
            // Without the flag, the clip has no such byte and its wrap mode stays 0.
            if (clipWrapModes)
            {
                record.wrapMode = reader.U8();
                if (record.wrapMode != 0 && record.wrapMode != 1 && record.wrapMode != 2 &&
                    record.wrapMode != 4 && record.wrapMode != 8)
                    throw BundleFormatError("unknown clip wrap mode");
            }
            if (clipEvents)
                record.events = ReadEvents(reader);
            break;
        case AssetKind::AudioClip:
            record.length = reader.F32();
            if (!std::isfinite(record.length) || record.length < 0.0f)
                throw BundleFormatError("audio clip length not a finite length");
            break;
        case AssetKind::Generic:
        {
            // Take returns a view into the input, so the bytes are copied for the record to own
            // them.
            const auto b = reader.Take(reader.U32());
            record.bytes.assign(b.begin(), b.end());
            break;
        }
        case AssetKind::Mesh:
            ReadMesh(reader, record);
            break;
        case AssetKind::Font:
        {
            record.width = static_cast<std::int32_t>(reader.U32());
            const auto b = reader.Take(reader.U32());
            record.bytes.assign(b.begin(), b.end());
            break;
        }
        // Also catches kinds that are in the enum but are never stored, such as Bundle. Records
        // carry no size of their own, so an unknown one could not be skipped.
        default:
            throw BundleFormatError("unknown asset kind");
        }
        body.assets.push_back(std::move(record));
    }
    // Bytes between the last record and the end of the body are left unread, so padding may hold
    // anything.
    for (const BundleAssetRecord& record : body.assets)
    {
        if (record.kind != AssetKind::Sprite)
            continue;
        for (const std::string* texture : {&record.first, &record.second})
        {
            // An empty name means no texture and is accepted for either reference.
            if (!texture->empty() && textures.count(*texture) == 0)
                throw BundleFormatError("sprite names a missing texture: " + *texture);
        }
    }
    return body;
}

// An empty list and a single finite key both pass, and negative times are allowed.
void AssetBundleFormat::CheckCurveKeys(const std::vector<Keyframe>& keys)
{
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const Keyframe& key = keys[i];
        if (!std::isfinite(key.time) || !std::isfinite(key.value) || !std::isfinite(key.inTangent) ||
            !std::isfinite(key.outTangent))
            throw BundleFormatError("curve number not finite");
        // Equal times are refused too: 0, 0.5, 0.5 fails at the third key.
        if (i > 0 && !(keys[i - 1].time < key.time))
            throw BundleFormatError("curve key times not rising");
    }
}

// The two lists are checked independently and either may be empty. Equal neighbouring times are
// allowed, unlike in curves: 0, 0.5, 0.5, 1 passes, while 0.5, 0.25 fails.
void AssetBundleFormat::CheckGradientKeys(const std::vector<GradientColorKey>& colorKeys,
                                          const std::vector<GradientAlphaKey>& alphaKeys)
{
    if (colorKeys.size() > Gradient::MaxKeys || alphaKeys.size() > Gradient::MaxKeys)
        throw BundleFormatError("gradient with more than 8 keys of a kind");
    const auto checkTime = [](float time, float previous)
    {
        // The range test is written as a negation so that NaN, for which both comparisons are
        // false, is refused as well.
        if (!(time >= 0.0f && time <= 1.0f) || time < previous)
            throw BundleFormatError("gradient key time outside 0..1 or falling");
    };
    float previous = 0.0f;
    for (const GradientColorKey& key : colorKeys)
    {
        if (!std::isfinite(key.color.r) || !std::isfinite(key.color.g) || !std::isfinite(key.color.b) ||
            !std::isfinite(key.color.a))
            throw BundleFormatError("gradient colour not finite");
        checkTime(key.time, previous);
        previous = key.time;
    }
    // Starts over at 0, otherwise the first alpha key would be measured against the last colour
    // key.
    previous = 0.0f;
    for (const GradientAlphaKey& key : alphaKeys)
    {
        if (!std::isfinite(key.alpha))
            throw BundleFormatError("gradient alpha not finite");
        checkTime(key.time, previous);
        previous = key.time;
    }
}

void AssetBundleFormat::CheckPoints(const std::vector<Vector3>& points)
{
    for (const Vector3& point : points)
    {
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            throw BundleFormatError("point not finite");
    }
}

// Scans all assets for optional content before writing any, since the flags byte precedes the
// records it describes.
std::vector<std::uint8_t> AssetBundleFormat::Write(const BundleBody& body)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    // Holds the place of the body length, which is known only at the end.
    PutU32(out, 0);
    PutText(out, body.name);
    // Flag 2 only when a clip has a wrap mode, so that bodies without one
    // stay as they were written before wrap modes.
    const bool clipWrapModes =
        std::any_of(body.assets.begin(), body.assets.end(),
                    [](const BundleAssetRecord& record)
                    { return record.kind == AssetKind::AnimationClip && record.wrapMode != 0; });
    // One clip with events sets the flag for the body, and every other clip then writes an event
    // count of 0.
    const bool clipEvents =
        std::any_of(body.assets.begin(), body.assets.end(),
                    [](const BundleAssetRecord& record)
                    { return record.kind == AssetKind::AnimationClip && !record.events.empty(); });
    // One component with a typed setting anywhere makes all components in the body carry a typed
    // count.
    const bool typedSettings = std::any_of(
        body.assets.begin(), body.assets.end(),
        [](const BundleAssetRecord& record)
        {
            return std::any_of(record.nodes.begin(), record.nodes.end(),
                               [](const TemplateNode& node)
                               {
                                   return std::any_of(node.components.begin(), node.components.end(),
                                                      [](const TemplateComponent& component)
                                                      { return component.HasTypedSettings(); });
                               });
        });
    // A streamed scene whose clips have events, but no wrap modes or typed settings, gives 1 | 4 =
    // 5.
    out.push_back(static_cast<std::uint8_t>((body.streamedScene ? 1 : 0) | (clipWrapModes ? 2 : 0) |
                                            (clipEvents ? 4 : 0) | (typedSettings ? 8 : 0)));
    PutU32(out, static_cast<std::uint32_t>(body.assets.size()));
    for (const BundleAssetRecord& record : body.assets)
    {
        out.push_back(static_cast<std::uint8_t>(record.kind));
        PutText(out, record.name);
        // Each case has to match the case of the same kind in Read, field by field.
        switch (record.kind)
        {
        case AssetKind::ObjectTemplate:
            PutNodes(out, record.nodes, typedSettings);
            break;
        case AssetKind::Texture2D:
            PutU32(out, static_cast<std::uint32_t>(record.width));
            PutU32(out, static_cast<std::uint32_t>(record.height));
            break;
        case AssetKind::Sprite:
            PutText(out, record.first);
            PutText(out, record.second);
            break;
        case AssetKind::SpriteAtlas:
        case AssetKind::AudioMixer:
            PutU32(out, static_cast<std::uint32_t>(record.names.size()));
            for (const std::string& name : record.names)
                PutText(out, name);
            break;
        case AssetKind::Material:
            PutText(out, record.first);
            break;
        case AssetKind::AnimationClip:
            PutF32(out, record.length);
            // Tests the body flag rather than this clip's own mode, so a clip with mode 0 still
            // writes its byte when another clip needs one.
            if (clipWrapModes)
                out.push_back(record.wrapMode);
            if (clipEvents)
            {
                PutU32(out, static_cast<std::uint32_t>(record.events.size()));
                for (const AnimationEvent& event : record.events)
                {
                    PutF32(out, event.time);
                    PutText(out, event.functionName);
                    PutText(out, event.stringParameter);
                }
            }
            break;
        case AssetKind::AudioClip:
            PutF32(out, record.length);
            break;
        case AssetKind::Generic:
            PutU32(out, static_cast<std::uint32_t>(record.bytes.size()));
            out.insert(out.end(), record.bytes.begin(), record.bytes.end());
            break;
        case AssetKind::Mesh:
            PutMesh(out, record);
            break;
        case AssetKind::Font:
            PutU32(out, static_cast<std::uint32_t>(record.width));
            PutU32(out, static_cast<std::uint32_t>(record.bytes.size()));
            out.insert(out.end(), record.bytes.begin(), record.bytes.end());
            break;
        default:
            break;
        }
    }
    // Padding goes in before the length is taken, so it counts as part of the body. An unnamed
    // body without assets takes 8 + 4 + 1 + 4 = 17 bytes; with a padding of 100 the stated length
    // is 117.
    out.resize(out.size() + body.padding, 0);
    const auto length = static_cast<std::uint32_t>(out.size());
    // Overwrites bytes 4 to 7, just after the magic, lowest byte first as ReadBodyLength expects.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return out;
}

} // namespace Ostrel
