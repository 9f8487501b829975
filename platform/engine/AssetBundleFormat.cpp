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

constexpr char kMagic[4] = {'O', 'S', 'T', 'B'};

// Template node flags.
constexpr std::uint8_t kRectFlag = 1;
constexpr std::uint8_t kInactiveFlag = 2;
constexpr std::uint8_t kStaticFlag = 4;
constexpr std::uint8_t kLayerFlag = 8;
constexpr std::uint8_t kKnownNodeFlags = kRectFlag | kInactiveFlag | kStaticFlag | kLayerFlag;

class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Left() const { return m_bytes.size() - m_pos; }

    std::span<const std::uint8_t> Take(std::size_t n)
    {
        if (n > Left())
            throw BundleFormatError("bundle body ends early");
        const auto part = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return part;
    }
    std::uint32_t U32()
    {
        const auto b = Take(4);
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::uint8_t U8() { return Take(1)[0]; }
    std::string Text()
    {
        const auto b = Take(U32());
        return std::string(b.begin(), b.end());
    }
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

std::vector<TemplateNode> ReadNodes(Reader& reader)
{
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
        if (node.path.empty() ? i != 0 : !paths.insert(node.path).second)
            throw BundleFormatError("template node repeated or root not first: " + node.path);
        if (!node.path.empty())
        {
            const std::size_t slash = node.path.rfind('/');
            const std::string parent = slash == std::string::npos ? "" : node.path.substr(0, slash);
            if (slash + 1 == node.path.size() || paths.count(parent) == 0)
                throw BundleFormatError("template node without its parent: " + node.path);
        }
        const std::uint8_t flags = reader.U8();
        if ((flags & ~kKnownNodeFlags) != 0)
            throw BundleFormatError("template node with unknown flags: " + node.path);
        node.rect = (flags & kRectFlag) != 0;
        node.active = (flags & kInactiveFlag) == 0;
        node.isStatic = (flags & kStaticFlag) != 0;
        if ((flags & kLayerFlag) != 0)
        {
            node.layer = reader.U8();
            if (node.layer > 31)
                throw BundleFormatError("template node layer out of range: " + node.path);
        }
        const std::uint32_t components = reader.U32();
        if (components > reader.Left() / 8)
            throw BundleFormatError("template component count too large");
        node.components.resize(components);
        for (TemplateComponent& component : node.components)
        {
            component.type = reader.Text();
            const std::uint32_t properties = reader.U32();
            if (properties > reader.Left() / 8)
                throw BundleFormatError("template property count too large");
            component.properties.reserve(properties);
            for (std::uint32_t k = 0; k < properties; ++k)
            {
                std::string key = reader.Text();
                component.properties.emplace_back(std::move(key), reader.Text());
            }
        }
    }
    return nodes;
}

float FiniteF32(Reader& reader)
{
    const float value = reader.F32();
    if (!std::isfinite(value))
        throw BundleFormatError("mesh number not finite");
    return value;
}

Vector3 ReadVector3(Reader& reader)
{
    const float x = FiniteF32(reader);
    const float y = FiniteF32(reader);
    return {x, y, FiniteF32(reader)};
}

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
        if (index >= vertices)
            throw BundleFormatError("mesh index outside its vertices");
        record.triangles.push_back(static_cast<int>(index));
    }
    record.bounds.center = ReadVector3(reader);
    record.bounds.extents = ReadVector3(reader);
}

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

void PutNodes(std::vector<std::uint8_t>& out, const std::vector<TemplateNode>& nodes)
{
    PutU32(out, static_cast<std::uint32_t>(nodes.size()));
    for (const TemplateNode& node : nodes)
    {
        PutText(out, node.path);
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
        }
    }
}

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
        if (!std::isfinite(event.time) || event.time < 0.0f)
            throw BundleFormatError("clip event time not a finite time");
        event.functionName = reader.Text();
        event.stringParameter = reader.Text();
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace

std::uint32_t AssetBundleFormat::ReadBodyLength(std::span<const std::uint8_t> prefix)
{
    Reader reader(prefix);
    const auto magic = reader.Take(4);
    if (!std::equal(magic.begin(), magic.end(), kMagic))
        throw BundleFormatError("not a bundle body");
    const std::uint32_t length = reader.U32();
    if (length < PrefixSize)
        throw BundleFormatError("bundle body length too small");
    return length;
}

BundleBody AssetBundleFormat::Read(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t length = ReadBodyLength(bytes);
    if (length > bytes.size())
        throw BundleFormatError("bundle body ends early");
    Reader reader(bytes.first(length));
    reader.Take(PrefixSize);
    BundleBody body;
    body.name = reader.Text();
    const std::uint8_t bodyFlags = reader.U8();
    body.streamedScene = (bodyFlags & 1) != 0;
    const bool clipWrapModes = (bodyFlags & 2) != 0;
    const bool clipEvents = (bodyFlags & 4) != 0;
    if ((bodyFlags & ~7u) != 0)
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
        record.kind = static_cast<AssetKind>(reader.U8());
        record.name = reader.Text();
        switch (record.kind)
        {
        case AssetKind::ObjectTemplate:
            record.nodes = ReadNodes(reader);
            break;
        case AssetKind::Texture2D:
            record.width = static_cast<std::int32_t>(reader.U32());
            record.height = static_cast<std::int32_t>(reader.U32());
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
        default:
            throw BundleFormatError("unknown asset kind");
        }
        body.assets.push_back(std::move(record));
    }
    for (const BundleAssetRecord& record : body.assets)
    {
        if (record.kind != AssetKind::Sprite)
            continue;
        for (const std::string* texture : {&record.first, &record.second})
        {
            if (!texture->empty() && textures.count(*texture) == 0)
                throw BundleFormatError("sprite names a missing texture: " + *texture);
        }
    }
    return body;
}

std::vector<std::uint8_t> AssetBundleFormat::Write(const BundleBody& body)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, 0);
    PutText(out, body.name);
    // Flag 2 only when a clip has a wrap mode, so that bodies without one
    // stay as they were written before wrap modes.
    const bool clipWrapModes =
        std::any_of(body.assets.begin(), body.assets.end(),
                    [](const BundleAssetRecord& record)
                    { return record.kind == AssetKind::AnimationClip && record.wrapMode != 0; });
    const bool clipEvents =
        std::any_of(body.assets.begin(), body.assets.end(),
                    [](const BundleAssetRecord& record)
                    { return record.kind == AssetKind::AnimationClip && !record.events.empty(); });
    out.push_back(static_cast<std::uint8_t>((body.streamedScene ? 1 : 0) | (clipWrapModes ? 2 : 0) |
                                            (clipEvents ? 4 : 0)));
    PutU32(out, static_cast<std::uint32_t>(body.assets.size()));
    for (const BundleAssetRecord& record : body.assets)
    {
        out.push_back(static_cast<std::uint8_t>(record.kind));
        PutText(out, record.name);
        switch (record.kind)
        {
        case AssetKind::ObjectTemplate:
            PutNodes(out, record.nodes);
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
    out.resize(out.size() + body.padding, 0);
    const auto length = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return out;
}

} // namespace Ostrel
