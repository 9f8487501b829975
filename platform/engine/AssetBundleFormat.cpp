// Reading and writing the byte form of a bundle body.
#include "platform/engine/AssetBundleFormat.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace Ostrel
{

namespace
{

constexpr char kMagic[4] = {'O', 'S', 'T', 'B'};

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
        node.rect = (flags & 1) != 0;
        node.active = (flags & 2) == 0;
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

void PutNodes(std::vector<std::uint8_t>& out, const std::vector<TemplateNode>& nodes)
{
    PutU32(out, static_cast<std::uint32_t>(nodes.size()));
    for (const TemplateNode& node : nodes)
    {
        PutText(out, node.path);
        out.push_back(static_cast<std::uint8_t>((node.rect ? 1 : 0) | (node.active ? 0 : 2)));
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
    body.streamedScene = (reader.U8() & 1) != 0;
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
        {
            const std::uint32_t n = reader.U32();
            if (n > reader.Left() / 4)
                throw BundleFormatError("atlas sprite count too large");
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
            break;
        case AssetKind::Generic:
        {
            const auto b = reader.Take(reader.U32());
            record.bytes.assign(b.begin(), b.end());
            break;
        }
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
    out.push_back(body.streamedScene ? 1 : 0);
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
            PutU32(out, static_cast<std::uint32_t>(record.names.size()));
            for (const std::string& name : record.names)
                PutText(out, name);
            break;
        case AssetKind::Material:
            PutText(out, record.first);
            break;
        case AssetKind::AnimationClip:
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &record.length, sizeof bits);
            PutU32(out, bits);
            break;
        }
        case AssetKind::Generic:
            PutU32(out, static_cast<std::uint32_t>(record.bytes.size()));
            out.insert(out.end(), record.bytes.begin(), record.bytes.end());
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
