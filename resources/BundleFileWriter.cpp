// Bundle files from a header and a body, or from their text description.
#include "resources/BundleFileWriter.h"

#include "platform/base/WholeFile.h"
#include "platform/engine/Mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace
{

// A growable write-only stream for the header writer.
class ByteSink : public Stream
{
public:
    // Both the length and the write position are taken from this vector, so every write lands at
    // the end. Write() below also appends the engine's body to it directly, without going through
    // the stream.
    std::vector<std::uint8_t> bytes;

    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return true; }
    std::int64_t Length() override { return static_cast<std::int64_t>(bytes.size()); }
    std::int64_t Position() override { return Length(); }
    void SetPosition(std::int64_t) override { throw std::logic_error("ByteSink cannot seek"); }
    void Flush() override {}
    std::int64_t Seek(std::int64_t, SeekOrigin) override { throw std::logic_error("ByteSink cannot seek"); }
    void SetLength(std::int64_t) override { throw std::logic_error("ByteSink cannot change its length"); }
    std::int32_t Read(std::span<std::uint8_t>) override { throw std::logic_error("ByteSink cannot read"); }
    std::int32_t ReadByte() override { throw std::logic_error("ByteSink cannot read"); }
    void Write(std::span<const std::uint8_t> buffer) override
    {
        bytes.insert(bytes.end(), buffer.begin(), buffer.end());
    }
};

KTString Text(const std::string& text)
{
    return std::make_shared<const std::string>(text);
}

// Reads the whole text as one number: from_chars skips no blanks, and an end short of the text's
// end is a failure, so "12" passes while "12x", " 12" and an empty text do not. The caller's fail
// makes the exception, which is how the line number gets into the message.
template <class T, class Fail> T ToNumber(const std::string& text, const Fail& fail)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw fail();
    return value;
}

// The parts of text between separators; none for an empty text.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // getline gives no part after a closing separator, so "a;b;" yields two parts just like "a;b".
    // An empty part in the middle is kept: "a;;b" yields three, and the number or vector parsers
    // then reject the empty one.
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

template <class Fail> Ostrel::Vector3 ToVector3(const std::string& text, const Fail& fail)
{
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 3)
        throw fail();
    const Ostrel::Vector3 v{ToNumber<float>(parts[0], fail), ToNumber<float>(parts[1], fail),
                            ToNumber<float>(parts[2], fail)};
    // from_chars accepts "inf" and "nan" as floats, so they have to be turned away here.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw fail();
    return v;
}

// "mesh NAME X,Y,Z;... A,B,C;... [CX,CY,CZ EX,EY,EZ]", after the name. The
// engine's mesh checks the indices and makes the bounds left out.
template <class Fail>
void ReadMesh(std::istringstream& words, Ostrel::BundleAssetRecord& record, const Fail& fail)
{
    std::string vertices;
    std::string triangles;
    if (!(words >> vertices >> triangles))
        throw fail();
    // Blanks separate the words of a line, so a vertex list must be written without any:
    // "0,0,0;1,0,0;0,1,0" is one word with three vertices.
    for (const std::string& vertex : Split(vertices, ';'))
        record.vertices.push_back(ToVector3(vertex, fail));
    for (const std::string& triangle : Split(triangles, ';'))
    {
        const std::vector<std::string> corners = Split(triangle, ',');
        if (corners.size() != 3)
            throw fail();
        for (const std::string& corner : corners)
            record.triangles.push_back(ToNumber<int>(corner, fail));
    }
    // A temporary mesh serves as checker and calculator: it gets the vertices first, because the
    // triangle indices refer to them, and its bounds become the record's default.
    Ostrel::Mesh mesh;
    mesh.SetVertices(record.vertices);
    try
    {
        mesh.SetTriangles(record.triangles);
    }
    catch (const std::invalid_argument&)
    {
        // The mesh's own exception knows nothing of the description, so it is replaced by the one
        // that names the line.
        throw fail();
    }
    record.bounds = mesh.GetBounds();
    std::string center;
    std::string extents;
    // The bounds are optional but come as a pair: a centre without extents fails, and given values
    // replace the computed ones.
    if (words >> center)
    {
        if (!(words >> extents))
            throw fail();
        record.bounds.center = ToVector3(center, fail);
        record.bounds.extents = ToVector3(extents, fail);
    }
    // Catches a leftover word after the extents. When no bounds were given the stream has already
    // failed, so this read fails as well and the line is accepted.
    if (words >> center)
        throw fail();
}

// "node PATH [rect] [inactive] [static] [layer=N] TYPE{KEY=VALUE;...}...",
// after the word; a setting KEY<FILE takes the whole file, found in folder,
// as its value.
template <class Fail>
Ostrel::TemplateNode ReadNode(std::istringstream& words, const std::string& folder, const Fail& fail)
{
    Ostrel::TemplateNode node;
    if (!(words >> node.path))
        throw fail();
    // The root is kept as an empty path, since an empty word could not be written in the
    // description.
    if (node.path == ".")
        node.path.clear();
    // Flags and components may come in any order. A word that is none of the flags is taken as a
    // component, so a misspelt flag ends up as a component type of that name.
    for (std::string word; words >> word;)
    {
        if (word == "rect")
        {
            node.rect = true;
            continue;
        }
        if (word == "inactive")
        {
            node.active = false;
            continue;
        }
        if (word == "static")
        {
            node.isStatic = true;
            continue;
        }
        if (word.starts_with("layer="))
        {
            // Skips the six characters of "layer="; the number must lie in 0 to 31, the engine's
            // 32 layers.
            node.layer = ToNumber<int>(word.substr(6), fail);
            if (node.layer < 0 || node.layer > 31)
                throw fail();
            continue;
        }
        Ostrel::TemplateComponent component;
        const std::size_t open = word.find('{');
        // Without a brace, open is npos and substr takes the whole word, which gives a component
        // without settings.
        component.type = word.substr(0, open);
        if (open != std::string::npos)
        {
            if (word.back() != '}')
                throw fail();
            // Takes the text between the braces. For "Image{a=1;b=2}" open is 5 and the size 14,
            // so 7 characters from index 6 give "a=1;b=2". The check for the closing brace above
            // keeps the length from going below zero.
            std::istringstream settings(word.substr(open + 1, word.size() - open - 2));
            for (std::string setting; std::getline(settings, setting, ';');)
            {
                // Whichever of the two signs comes first decides the form, so "text=a<b" is the
                // plain value "a<b" and not a file name. Later signs belong to the value.
                const std::size_t equals = setting.find_first_of("=<");
                if (equals == std::string::npos)
                    throw fail();
                std::string value = setting.substr(equals + 1);
                if (setting[equals] == '<')
                {
                    // An absolute path, or any path when no folder is given, is used as written;
                    // others are looked up in the folder. A file is also the way to give a value
                    // with blanks, ";" or "#", which the line syntax would split or cut.
                    const std::string path =
                        folder.empty() || value.starts_with('/') ? value : folder + "/" + value;
                    std::optional<std::string> file = TryReadWholeFile(path);
                    if (!file)
                        throw std::invalid_argument("bundle description: cannot read setting file " + path);
                    value = std::move(*file);
                }
                component.properties.emplace_back(setting.substr(0, equals), std::move(value));
            }
        }
        if (component.type.empty())
            throw fail();
        node.components.push_back(std::move(component));
    }
    return node;
}

} // namespace

std::vector<std::uint8_t> BundleFileWriter::Write(const KTAssetBundleHeader& header,
                                                  const Ostrel::BundleBody& body)
{
    ByteSink sink;
    // The header has to go first: a reader loads it from the start and takes whatever follows as
    // the engine's body.
    header.Save(sink);
    const std::vector<std::uint8_t> engine = Ostrel::AssetBundleFormat::Write(body);
    sink.bytes.insert(sink.bytes.end(), engine.begin(), engine.end());
    // The vector is a member of a local object, so without the move it would be copied on return.
    return std::move(sink.bytes);
}

std::vector<std::uint8_t> BundleFileWriter::FromDescription(const std::string& description,
                                                            const std::string& folder)
{
    KTAssetBundleHeader header;
    // Gives the header a dependency list even when no "dep" line follows; the "dep" branch appends
    // to it without checking that it exists.
    header.deps.emplace();
    Ostrel::BundleBody body;
    std::istringstream lines(description);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counted before blank and comment lines are skipped, so that the number in an error
        // matches the line in the description.
        ++number;
        // Cuts at the first "#" wherever it stands, even inside a word, so no name or value on a
        // line can contain one.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        // Returns the exception instead of throwing it, so each place writes "throw fail()" and
        // the compiler sees that the path ends there. It reads the line counter by reference.
        const auto fail = [&]
        { return std::invalid_argument("bad bundle description line " + std::to_string(number)); };
        Ostrel::BundleAssetRecord record;
        if (word == "name")
        {
            if (!(words >> body.name))
                throw fail();
            continue;
        }
        if (word == "special")
        {
            std::string type;
            words >> type;
            using Type = KTAssetBundleHeader::BundleSpecialType;
            // A missing type leaves the text empty and fails like an unknown one.
            header.specialType = type == "material"  ? Type::Material
                                 : type == "texture" ? Type::Texture
                                 : type == "atlas"   ? Type::Atlas
                                 : type == "none"    ? Type::None
                                                     : throw fail();
            continue;
        }
        if (word == "option")
        {
            if (!(words >> header.option))
                throw fail();
            continue;
        }
        if (word == "dep")
        {
            std::string name;
            std::string path;
            if (!(words >> name >> path))
                throw fail();
            header.deps->push_back({Text(name), Text(path)});
            continue;
        }
        if (word == "scene")
        {
            body.streamedScene = true;
            continue;
        }
        if (word == "pad")
        {
            if (!(words >> body.padding))
                throw fail();
            continue;
        }
        if (word == "node")
        {
            // A node goes to the asset added last, which must be a prefab. After "prefab A" and
            // "texture T 4 4" a node line fails, while a "dep" line in between does no harm
            // because it adds no asset.
            if (body.assets.empty() || body.assets.back().kind != Ostrel::AssetKind::ObjectTemplate)
                throw fail();
            body.assets.back().nodes.push_back(ReadNode(words, folder, fail));
            continue;
        }
        if (word == "event")
        {
            if (body.assets.empty() || body.assets.back().kind != Ostrel::AssetKind::AnimationClip)
                throw fail();
            Ostrel::AnimationEvent event;
            // Like a node, an event needs its clip to be the last asset. Its time must be finite
            // and not negative.
            if (!(words >> event.time >> event.functionName) || !std::isfinite(event.time) ||
                event.time < 0.0f)
                throw fail();
            // The text is optional and a single word; a second word makes the line fail.
            words >> event.stringParameter;
            if (std::string extra; words >> extra)
                throw fail();
            body.assets.back().events.push_back(std::move(event));
            continue;
        }
        // The words handled above have all continued or thrown; what remains describes an asset,
        // and its name always comes first.
        if (!(words >> record.name))
            throw fail();
        if (word == "prefab")
            record.kind = Ostrel::AssetKind::ObjectTemplate;
        else if (word == "texture")
        {
            record.kind = Ostrel::AssetKind::Texture2D;
            if (!(words >> record.width >> record.height))
                throw fail();
        }
        else if (word == "sprite")
        {
            record.kind = Ostrel::AssetKind::Sprite;
            if (!(words >> record.first))
                throw fail();
            // The second texture is optional; without it the field keeps its initial value.
            words >> record.second;
        }
        else if (word == "atlas")
        {
            record.kind = Ostrel::AssetKind::SpriteAtlas;
            for (std::string sprite; words >> sprite;)
                record.names.push_back(sprite);
        }
        else if (word == "material")
        {
            record.kind = Ostrel::AssetKind::Material;
            if (!(words >> record.first))
                throw fail();
        }
        else if (word == "clip")
        {
            record.kind = Ostrel::AssetKind::AnimationClip;
            if (!(words >> record.length))
                throw fail();
            if (std::string wrap; words >> wrap)
            {
                static constexpr std::pair<const char*, std::uint8_t> kWrapModes[] = {
                    {"default", 0}, {"once", 1}, {"loop", 2}, {"pingpong", 4}, {"clampforever", 8}};
                // An unknown wrap mode is an error rather than a silent default, and so is any
                // word after it.
                const auto* found = std::find_if(std::begin(kWrapModes), std::end(kWrapModes),
                                                 [&wrap](const auto& mode) { return wrap == mode.first; });
                if (found == std::end(kWrapModes))
                    throw fail();
                record.wrapMode = found->second;
                if (words >> wrap)
                    throw fail();
            }
        }
        else if (word == "audio")
        {
            record.kind = Ostrel::AssetKind::AudioClip;
            if (!(words >> record.length))
                throw fail();
        }
        else if (word == "mixer")
        {
            record.kind = Ostrel::AssetKind::AudioMixer;
            for (std::string group; words >> group;)
                record.names.push_back(group);
        }
        else if (word == "mesh")
        {
            record.kind = Ostrel::AssetKind::Mesh;
            ReadMesh(words, record, fail);
        }
        else if (word == "generic")
        {
            record.kind = Ostrel::AssetKind::Generic;
            std::string rest;
            // Skips the blanks before the text and then takes the rest of the line as it is, inner
            // blanks included: "generic N  a  b" stores "a  b". Without text the bytes stay empty.
            std::getline(words >> std::ws, rest);
            record.bytes.assign(rest.begin(), rest.end());
        }
        else if (word == "font")
        {
            record.kind = Ostrel::AssetKind::Font;
            std::string path;
            if (!(words >> record.width >> path))
                throw fail();
            // The font path is used as written; folder applies to setting files only.
            const std::optional<std::string> file = TryReadWholeFile(path);
            if (!file)
                throw std::invalid_argument("bundle description: cannot read font file " + path);
            // Starts at the whole file, which is what stays when no count is given. A count beyond
            // the end is cut to the size: 500 for a 300-byte file keeps 300.
            std::size_t keep = file->size();
            if (words >> keep)
                keep = std::min(keep, file->size());
            record.bytes.assign(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(keep));
        }
        else
            throw fail();
        body.assets.push_back(std::move(record));
    }
    // Checked only after the last line, because the name may stand anywhere in the description.
    if (body.name.empty())
        throw std::invalid_argument("bundle description has no name");
    return Write(header, body);
}
