// Bundle descriptions with meshes and template nodes that are static, on a
// layer, and carry the engine's mesh components and settings naming other
// nodes: each reads into the body it says, and a malformed line is refused
// with its number.
#include "resources/BundleFileWriter.h"

#include "util/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

using Ostrel::AssetKind;
using Ostrel::Bounds;
using Ostrel::Vector3;

// The engine body of a bundle file the description makes.
Ostrel::BundleBody BodyOf(const std::string& description)
{
    // The buffer is shared with the stream and also read directly below, so header and body come
    // from the same bytes.
    auto bytes = std::make_shared<const MemoryStream::Buffer>(BundleFileWriter::FromDescription(description));
    MemoryStream stream(bytes, 0, static_cast<std::int64_t>(bytes->size()));
    KTAssetBundleHeader header;
    // Load has to run before the body is read: the position it leaves behind the header is the
    // offset at which the span for Read is cut.
    header.Load(stream);
    return Ostrel::AssetBundleFormat::Read(
        std::span(*bytes).subspan(static_cast<std::size_t>(stream.Position())));
}

TEST(BundleFileWriterTest, MeshesAndNodeFlagsReadIntoTheBody)
{
    // The quad's fifth vertex, 9,9,9, is named by no triangle, and the box gives a centre and
    // extents after its triangles. The nodes put their flags in different orders, so no fixed
    // order of static, layer and inactive may be assumed.
    const Ostrel::BundleBody body =
        BodyOf("name level\n"
               "mesh quad -1,0,-1;-1,0,1;1,0,1;1,0,-1;9,9,9 0,1,2;0,2,3\n"
               "mesh box 0,0,0;1,1,1 0,0,1 0,1,0 2,2,2 # bounds given\n"
               "prefab level\n"
               "node . OverrideMeshBounds{meshFilters=Ground,Ground/Edge}\n"
               "node Ground static layer=9 MeshFilter{sharedMesh=quad} "
               "MeshRenderer{sharedMaterial=stone} MeshCollider{sharedMesh=quad}\n"
               "node Ground/Edge inactive layer=31 static MeshFilter{sharedMesh=box}\n");
    // An ASSERT, since the lines below index the records. The name line makes no record of its
    // own; the two meshes and the prefab follow in the order of the description.
    ASSERT_EQ(body.assets.size(), 3u);
    const Ostrel::BundleAssetRecord& quad = body.assets[0];
    EXPECT_EQ(quad.kind, AssetKind::Mesh);
    EXPECT_EQ(quad.vertices.size(), 5u);
    // A vertex without a triangle is still kept in the body, so the indices of the others never
    // shift.
    EXPECT_EQ(quad.vertices[4], Vector3(9, 9, 9));
    EXPECT_EQ(quad.triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // Vertices 0 to 3 run from -1 to 1 in x and z and stay at 0 in y: centre 0,0,0 and full size
    // 2,0,2. Had vertex 4 counted, the box would reach to 9 on each axis.
    EXPECT_EQ(quad.bounds, Bounds({0, 0, 0}, {2, 0, 2})) << "the box of the vertices the triangles use";
    // Given bounds replace the computed ones: the two vertices span only 0 to 1 on each axis,
    // while centre 0,1,0 with extents 2,2,2 reaches from -1 to 3 in y.
    EXPECT_EQ(body.assets[1].bounds.center, Vector3(0, 1, 0));
    EXPECT_EQ(body.assets[1].bounds.extents, Vector3(2, 2, 2));

    const std::vector<Ostrel::TemplateNode>& nodes = body.assets[2].nodes;
    ASSERT_EQ(nodes.size(), 3u);
    // The root node, written as a dot, has no flags on its line and so shows the defaults: not
    // static, layer 0.
    EXPECT_FALSE(nodes[0].isStatic);
    EXPECT_EQ(nodes[0].layer, 0);
    // A comma does not end a setting, so a list of node paths stays one text.
    EXPECT_EQ(nodes[0].components[0].properties[0].second, "Ground,Ground/Edge");
    EXPECT_TRUE(nodes[1].isStatic);
    EXPECT_EQ(nodes[1].layer, 9);
    ASSERT_EQ(nodes[1].components.size(), 3u);
    EXPECT_EQ(nodes[1].components[2].type, "MeshCollider");
    EXPECT_TRUE(nodes[2].isStatic);
    EXPECT_FALSE(nodes[2].active);
    // 31 is the highest layer accepted; the next test has 32 and -1 refused.
    EXPECT_EQ(nodes[2].layer, 31);
}

TEST(BundleFileWriterTest, MalformedMeshAndNodeLinesAreRefusedByNumber)
{
    // Each entry has its fault in its last line, which is what lets the loop work out the expected
    // number. A line that needs a clip or prefab before it brings a good one along. Among the less
    // obvious faults are index 3 with three vertices, a centre without extents, two curve keys at
    // time 0, a curve key of three numbers, gradient keys going back from 0.5 to 0.25, and a
    // setting type that is not known.
    const char* const bad[] = {
        "mesh m",
        "mesh m 0,0,0",
        "mesh m 0,0,0;1,0,0;0,1,0 0,1",
        "mesh m 0,0,0;1,0,0;0,1,0 0,1,3",
        "mesh m 0,0,0;1,0,0;0,1,0 0,1,-1",
        "mesh m 0,0;1,0,0;0,1,0 0,1,2",
        "mesh m 0,0,x;1,0,0;0,1,0 0,1,2",
        "mesh m 0,nan,0;1,0,0;0,1,0 0,1,2",
        "mesh m 0,0,0;1,0,0;0,1,0 0,1,2 1,1,1",
        "mesh m 0,0,0;1,0,0;0,1,0 0,1,2 1,1,1 1,1,1 extra",
        "prefab p\nnode . layer=32",
        "prefab p\nnode . layer=-1",
        "prefab p\nnode . layer=one",
        "clip c 1 forever",
        "clip c 1 loop extra",
        "event 0.5 Execute",
        "prefab p\nevent 0.5 Execute",
        "clip c 1\nevent -1 Execute",
        "clip c 1\nevent nan Execute",
        "clip c 1\nevent 0.5",
        "clip c 1\nevent 0.5 Execute text extra",
        "prefab p\nnode . T{w:curve=0,1|0,2}",
        "prefab p\nnode . T{w:curve=0,1,2}",
        "prefab p\nnode . T{w:curve=0,inf}",
        "prefab p\nnode . T{g:gradient=1,0,0,0.5|1,1,1,0.25}",
        "prefab p\nnode . T{g:gradient=1,0,0,1.5}",
        "prefab p\nnode . T{g:gradient=1,0,0,0/1}",
        "prefab p\nnode . T{g:gradient=1,0,0,0/1,0/2/3}",
        // Nine colour keys: one more than a gradient holds.
        ("prefab p\nnode . "
         "T{g:gradient=0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,1}"),
        "prefab p\nnode . T{p:points=0,0|1,1,1}",
        "prefab p\nnode . T{p:vectors=0,0,0}",
    };
    for (const char* line : bad)
    {
        const std::string description = std::string("name b\n") + line + "\n";
        // The newlines count the lines, the last one included: "mesh m" behind the name line gives
        // 2, and an entry with a prefab line before it gives 3.
        const std::string lineNumber =
            std::to_string(1 + std::count(description.begin(), description.end(), '\n') - 1);
        try
        {
            // Only a description that was wrongly accepted gets past this call. The failure is
            // recorded without leaving the loop, so the remaining entries are still tried.
            BundleFileWriter::FromDescription(description);
            ADD_FAILURE() << "read: " << line;
        }
        catch (const std::invalid_argument& e)
        {
            // The whole message is compared, so a right refusal with a wrong line number fails
            // too.
            EXPECT_EQ(std::string(e.what()), "bad bundle description line " + lineNumber) << line;
        }
    }
}

TEST(BundleFileWriterTest, ClipsTakeAWrapModeAndSettingsAFileBesideTheDescription)
{
    // The wrap word is optional: without one the mode is 0, while loop is stored as 2 and
    // clampforever as 8.
    const Ostrel::BundleBody body =
        BodyOf("name b\nclip plain 1\nclip looped 2 loop\nclip held 3 clampforever\n");
    ASSERT_EQ(body.assets.size(), 3u);
    EXPECT_EQ(body.assets[0].wrapMode, 0);
    EXPECT_EQ(body.assets[1].wrapMode, 2);
    EXPECT_EQ(body.assets[2].wrapMode, 8);
    EXPECT_EQ(body.assets[2].length, 3.0f);

    // Event lines belong to the clip above them. The text after the function name may be left out
    // and then reads as empty, as for the second event.
    const Ostrel::BundleBody withEvents =
        BodyOf("name b\nclip act 1\nevent 0.25 Execute swing\nevent 0.5 OnAnimationSound\n");
    ASSERT_EQ(withEvents.assets.size(), 1u);
    ASSERT_EQ(withEvents.assets[0].events.size(), 2u);
    EXPECT_EQ(withEvents.assets[0].events[0].time, 0.25f);
    EXPECT_EQ(withEvents.assets[0].events[0].functionName, "Execute");
    EXPECT_EQ(withEvents.assets[0].events[0].stringParameter, "swing");
    EXPECT_EQ(withEvents.assets[0].events[1].functionName, "OnAnimationSound");
    EXPECT_EQ(withEvents.assets[0].events[1].stringParameter, "");

    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "kt_bundle_setting_file";
    std::filesystem::create_directories(folder);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the writer reads it. The content holds a semicolon and a closing brace,
    // characters that separate or end settings when they stand in the line itself.
    std::ofstream(folder / "machine.xml") << "<a b=\"c;d}\"/>";
    // A < in place of = takes the value from a file in the folder passed as second argument. The
    // setting behind it shows that the file name ends at the semicolon.
    const std::vector<std::uint8_t> bytes = BundleFileWriter::FromDescription(
        "name b\nprefab p\nnode . Thing{text<machine.xml;other=1}\n", folder.string());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("<a b=\"c;d}\"/>"),
                          std::end("<a b=\"c;d}\"/>") - 1),
              bytes.end());
    try
    {
        // The folder still exists here, so the file alone is what is missing.
        BundleFileWriter::FromDescription("name b\nprefab p\nnode . Thing{text<missing.xml}\n",
                                          folder.string());
        ADD_FAILURE() << "read a missing setting file";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_NE(std::string(e.what()).find("cannot read setting file"), std::string::npos) << e.what();
    }
    // No ASSERT stands between the making of the folder and this line, so a failed check does not
    // leave the folder behind.
    std::filesystem::remove_all(folder);
}

TEST(BundleFileWriterTest, TypedSettingsReadIntoTheBodyBesideTheTexts)
{
    // The word after the colon picks the list a setting goes to; without one it is a plain text. A
    // curve key is time and value, with two tangents if wanted. A gradient is an optional mode,
    // colour keys and alpha keys, parted by slashes.
    const Ostrel::BundleBody body =
        BodyOf("name b\nprefab p\n"
               "node . Beam{numSegments=3;widthCurve:curve=0,1|1,0.5,-0.5,-0.5;"
               "tint:gradient=fixed/1,0,0,0|0,0,1,1/1,0|0,1;ctrl:points=0,0,0|0,0,5;empty:points=}\n");
    const Ostrel::TemplateComponent& beam = body.assets.at(0).nodes.at(0).components.at(0);
    // Only numSegments lands here: the typed settings are not repeated as texts.
    ASSERT_EQ(beam.properties.size(), 1u);
    EXPECT_EQ(beam.properties[0].first, "numSegments");
    ASSERT_EQ(beam.curves.size(), 1u);
    EXPECT_EQ(beam.curves[0].first, "widthCurve");
    ASSERT_EQ(beam.curves[0].second.Length(), 2);
    EXPECT_FLOAT_EQ(beam.curves[0].second.Keys()[1].value, 0.5f);
    EXPECT_FLOAT_EQ(beam.curves[0].second.Keys()[1].inTangent, -0.5f);
    // The first key, 0,1, gives no tangents and gets 0 for them.
    EXPECT_FLOAT_EQ(beam.curves[0].second.Keys()[0].outTangent, 0.0f);
    ASSERT_EQ(beam.gradients.size(), 1u);
    const Ostrel::Gradient& tint = beam.gradients[0].second;
    EXPECT_EQ(tint.Mode(), Ostrel::GradientMode::Fixed);
    ASSERT_EQ(tint.ColorKeys().size(), 2u);
    // A colour key is red, green, blue and then time, so 0,0,1,1 is full blue at time 1.
    EXPECT_FLOAT_EQ(tint.ColorKeys()[1].color.b, 1.0f);
    ASSERT_EQ(tint.AlphaKeys().size(), 2u);
    // An alpha key is alpha first and time second: 0,1 is clear at the end, not opaque at the
    // start.
    EXPECT_FLOAT_EQ(tint.AlphaKeys()[1].alpha, 0.0f);
    ASSERT_EQ(beam.pointLists.size(), 2u);
    EXPECT_EQ(beam.pointLists[0].second, (std::vector<Vector3>{{0, 0, 0}, {0, 0, 5}}));
    // An empty list still makes an entry under its name, so it can be told from a setting that was
    // never given.
    EXPECT_TRUE(beam.pointLists[1].second.empty());
}

} // namespace
