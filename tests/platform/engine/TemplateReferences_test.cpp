// Object templates whose settings name other nodes of the template (a node,
// a component, lists of either) and assets of loaded bundles: resolved
// before the tree wakes, and a name that finds nothing fails the whole
// instantiation with nothing left behind. Also meshes stored in bundle
// bodies, node flags (static, layer) and their refusal when malformed.
#include "EngineFixture.h"
#include "support/ReadWholeFile.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Collider.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

using namespace Ostrel;
using EngineTesting::EngineFixture;
using EngineTesting::Events;

// Records in its Awake what its settings named, as node names.
class Probe : public Behaviour
{
public:
    // A setting that is absent or empty leaves its field null or its list empty, which Awake
    // writes as "none" or as nothing after the equals sign.
    SceneObject* target = nullptr;
    BoxCollider* box = nullptr;
    std::vector<SceneObject*> targets;
    std::vector<BoxCollider*> boxes;

protected:
    // The text has a fixed order, target, box, targets, boxes, and ends each list entry with a
    // semicolon, so a test can compare a single string. The pointers are followed here, so they
    // must already be resolved when Awake runs.
    void Awake() override
    {
        std::string seen = "Awake target=" + (target ? target->Name() : "none") +
                           " box=" + (box ? box->GetSceneObject()->Name() : "none") + " targets=";
        for (SceneObject* t : targets)
            seen += t->Name() + ";";
        seen += " boxes=";
        for (BoxCollider* b : boxes)
            seen += b->GetSceneObject()->Name() + ";";
        Events().push_back(seen);
    }
    // Recorded so that a failed instantiation which woke the probe and then destroyed it would
    // show up in the events.
    void OnDestroy() override { Events().push_back("OnDestroy"); }
};

// Turns the setting texts into pointers through the context, which looks up paths within the tree
// being made. The key is passed along with the value because fault messages name the setting, as
// in "Probe setting box names a node without the component it needs". Keys not listed here are
// passed over silently.
void ConfigureProbe(Component& component, const TemplateComponents::Properties& properties,
                    const TemplateContext& context)
{
    auto& probe = static_cast<Probe&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "target")
            probe.target = context.Object(key, value);
        else if (key == "box")
            probe.box = context.ComponentAt<BoxCollider>(key, value);
        else if (key == "targets")
            probe.targets = context.Objects(key, value);
        else if (key == "boxes")
            probe.boxes = context.ComponentsAt<BoxCollider>(key, value);
    }
}

class TemplateReferences : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Templates refer to component classes by name, so "Probe" must be registered before a
        // test instantiates a tree that uses it. The base SetUp runs first.
        TemplateComponents::Register("Probe", ComponentType::Of<Probe>(), &ConfigureProbe);
    }

    // A root with the probe, a body with a box and a mesh node below it with
    // another; the probe comes first, before the nodes it names exist.
    static std::vector<TemplateNode> Tree(TemplateComponent probe)
    {
        // Node 0 keeps its empty path and is the root. The others give their path from the root,
        // and "Body" comes before "Body/Mesh", its child. The root has no BoxCollider, which the
        // fault cases rely on.
        std::vector<TemplateNode> nodes(3);
        nodes[0].components = {std::move(probe)};
        nodes[1].path = "Body";
        nodes[1].components = {{"BoxCollider", {}}};
        nodes[2].path = "Body/Mesh";
        nodes[2].components = {{"BoxCollider", {}}};
        return nodes;
    }

    // Looks for the text anywhere in a message, and counts errors alone: a warning or a logged
    // exception with the same words does not match.
    bool Logged(const std::string& part) const
    {
        return std::any_of(m_logs.begin(), m_logs.end(),
                           [&](const EngineTesting::LoggedMessage& m) {
                               return m.type == LogType::Error && m.condition.find(part) != std::string::npos;
                           });
    }
};

TEST_F(TemplateReferences, SettingsNameNodesAndComponentsBeforeTheTreeWakes)
{
    struct Case
    {
        TemplateComponents::Properties settings;
        std::string seen;
    };
    // A "." names the root, which is called T(Clone) once made, and an empty value names nothing
    // without being a fault. Lists keep the order of the setting, not of the tree:
    // "Body/Mesh,Body" gives Mesh before Body.
    const Case cases[] = {
        {{}, "Awake target=none box=none targets= boxes="},
        {{{"target", "."}}, "Awake target=T(Clone) box=none targets= boxes="},
        {{{"target", "Body/Mesh"}, {"box", "Body"}}, "Awake target=Mesh box=Body targets= boxes="},
        {{{"target", ""}, {"box", ""}}, "Awake target=none box=none targets= boxes="},
        {{{"targets", "Body,.,Body/Mesh"}}, "Awake target=none box=none targets=Body;T(Clone);Mesh; boxes="},
        {{{"boxes", "Body/Mesh,Body"}, {"targets", ""}},
         "Awake target=none box=none targets= boxes=Mesh;Body;"},
    };
    for (const Case& c : cases)
    {
        // Destroying the previous case's tree recorded an OnDestroy, which would otherwise stand
        // before this case's Awake.
        Events().clear();
        const ObjectTemplate tree("T", Tree({"Probe", c.settings}));
        SceneObject* made = Instantiate(&tree);
        ASSERT_NE(made, nullptr) << c.seen;
        // The whole list is compared, so the probe must have woken exactly once, with its
        // references already in place.
        EXPECT_EQ(Events(), std::vector<std::string>{c.seen});
        Object::DestroyImmediate(made);
    }
    EXPECT_FALSE(Logged("template"));
}

TEST_F(TemplateReferences, ANameThatFindsNothingLeavesNoTreeAndNamesTheFault)
{
    struct Case
    {
        TemplateComponents::Properties settings;
        std::string fault;
    };
    // The cases part a path that leads nowhere from a node that exists but lacks the component:
    // "." is the root, which has no box. A leading slash is not taken as the root, and the
    // trailing comma in "Body," makes an empty path, which is a fault inside a list although a
    // wholly empty list is not.
    const Case cases[] = {
        {{{"target", "Nowhere"}}, "Probe setting target names no node of the template: Nowhere"},
        {{{"target", "Body/Nowhere"}}, "names no node of the template: Body/Nowhere"},
        {{{"target", "/Body"}}, "names no node of the template: /Body"},
        {{{"box", "."}}, "Probe setting box names a node without the component it needs: ."},
        {{{"targets", "Body,Nowhere"}}, "names no node of the template: Nowhere"},
        {{{"boxes", "Body,"}}, "setting boxes has an empty path in its list: Body,"},
        // The bad setting comes after a good one: neither is kept.
        {{{"box", "Body"}, {"boxes", "Body/Mesh,."}}, "names a node without the component it needs: ."},
    };
    for (const Case& c : cases)
    {
        Events().clear();
        m_logs.clear();
        // Counted before the attempt, so that a half-made tree left in the scene shows as a
        // difference whatever its name.
        const int roots = Scenes::ActiveScene()->RootCount();
        const ObjectTemplate tree("T", Tree({"Probe", c.settings}));
        EXPECT_EQ(Instantiate(&tree), nullptr) << c.fault;
        // Fault texts that begin with "Probe" already carry the component's name, so the prefix
        // looked for is then just "template T: ". For the others it is "template T: Probe ", which
        // checks that the component is named as well.
        EXPECT_TRUE(Logged("template T: " + std::string(c.fault.find("Probe") == 0 ? "" : "Probe ")) &&
                    Logged(c.fault))
            << c.fault;
        EXPECT_EQ(Scenes::ActiveScene()->RootCount(), roots) << c.fault;
        EXPECT_EQ(SceneObject::Find("T(Clone)"), nullptr) << c.fault;
        // An empty list rules out both an Awake and an OnDestroy, so the failure must come before
        // any part of the tree wakes.
        EXPECT_EQ(Events(), std::vector<std::string>{}) << "nothing woke: " << c.fault;
    }
}

TEST_F(TemplateReferences, ATemplateMadeInCodeWithALayerOutOfRangeMakesNothing)
{
    // The nearest values on either side of the valid range 0 to 31.
    for (const int layer : {-1, 32})
    {
        std::vector<TemplateNode> nodes = Tree({"Probe", {}});
        // The bad layer is on the last and deepest node, so the faultless nodes before it must not
        // remain either.
        nodes[2].layer = layer;
        const ObjectTemplate tree("T", nodes);
        const int roots = Scenes::ActiveScene()->RootCount();
        EXPECT_EQ(Instantiate(&tree), nullptr) << layer;
        EXPECT_TRUE(Logged("template T: node Body/Mesh has a layer outside 0 to 31")) << layer;
        EXPECT_EQ(Scenes::ActiveScene()->RootCount(), roots) << layer;
    }
    EXPECT_TRUE(Events().empty());
}

// A 2 by 2 square in the plane y = 0, its corners listed in order around the edge. The indices 0,
// 1, 2 and 0, 2, 3 used with it make two triangles that share the diagonal from corner 0 to corner
// 2.
std::vector<Vector3> QuadVertices()
{
    return {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
}

// The tests reach these records by position: 0 is the mesh, 1 the material, 2 the template. The
// template's settings refer to the other two by the names "quad" and "stone", so a change of order
// or name here must be followed in the tests.
BundleBody MeshBody()
{
    BundleBody body{"meshes", false, {}, 0};
    BundleAssetRecord quad;
    quad.kind = AssetKind::Mesh;
    quad.name = "quad";
    quad.vertices = QuadVertices();
    quad.triangles = {0, 1, 2, 0, 2, 3};
    // Deliberately unlike the box around the vertices, which is 2 by 0 by 2, so a loader that
    // computed the bounds anew would be noticed.
    quad.bounds = Bounds({0, 0, 0}, {4, 1, 4});
    BundleAssetRecord material;
    material.kind = AssetKind::Material;
    material.name = "stone";
    material.first = "standard";
    BundleAssetRecord level;
    level.kind = AssetKind::ObjectTemplate;
    level.name = "level";
    // Node 0 stays at its defaults, not static and on layer 0. That shows the flags of node 1 do
    // not spill over to its neighbour.
    level.nodes.resize(2);
    level.nodes[1].path = "Ground";
    level.nodes[1].isStatic = true;
    level.nodes[1].layer = 9;
    level.nodes[1].components = {{"MeshFilter", {{"sharedMesh", "quad"}}},
                                 {"MeshRenderer", {{"sharedMaterial", "stone"}}},
                                 {"MeshCollider", {{"sharedMesh", "quad"}, {"isTrigger", "0"}}}};
    body.assets = {quad, material, level};
    return body;
}

TEST_F(TemplateReferences, MeshesReadBackFromBundlesAndTemplatesUseThem)
{
    // The first half checks the format alone, writing and reading back without creating engine
    // objects. The second half loads the same body as a bundle.
    const BundleBody back = AssetBundleFormat::Read(AssetBundleFormat::Write(MeshBody()));
    ASSERT_EQ(back.assets.size(), 3u);
    EXPECT_EQ(back.assets[0].vertices, QuadVertices());
    EXPECT_EQ(back.assets[0].triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(back.assets[0].bounds, Bounds({0, 0, 0}, {4, 1, 4}));
    EXPECT_TRUE(back.assets[2].nodes[1].isStatic);
    EXPECT_EQ(back.assets[2].nodes[1].layer, 9);
    EXPECT_FALSE(back.assets[2].nodes[0].isStatic);
    EXPECT_EQ(back.assets[2].nodes[0].layer, 0);

    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(MeshBody()));
    ASSERT_NE(bundle, nullptr);
    // Assets come back in the order of the records, so the indices of MeshBody hold here as well.
    const std::vector<Object*> assets = bundle->LoadAllAssets();
    auto* quad = dynamic_cast<Mesh*>(assets[0]);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->TriangleCount(), 2);
    EXPECT_EQ(quad->GetBounds(), Bounds({0, 0, 0}, {4, 1, 4})) << "the stored bounds, not the vertices' box";
    SceneObject* level = Instantiate(static_cast<ObjectTemplate*>(assets[2]));
    ASSERT_NE(level, nullptr);
    SceneObject* ground = level->GetTransform()->Find("Ground")->GetSceneObject();
    EXPECT_TRUE(ground->IsStatic());
    EXPECT_EQ(ground->Layer(), 9);
    // Pointers are compared, not contents: the components must share the bundle's own assets
    // instead of holding copies.
    EXPECT_EQ(ground->GetComponent<MeshFilter>()->SharedMesh(), quad);
    EXPECT_EQ(ground->GetComponent<MeshRenderer>()->SharedMaterial(), assets[1]);
    EXPECT_EQ(ground->GetComponent<MeshCollider>()->SharedMesh(), quad);
    RaycastHit hit;
    // The ray falls from y = 3 at x = 0.5, z = 0.25, inside the quad, and must meet it at y = 0.
    // As x is greater than z, the point lies in the second triangle, so both the stored indices
    // and the collider's mesh are put to use.
    ASSERT_TRUE(Physics::Raycast({0.5f, 3, 0.25f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.point, Vector3(0.5f, 0, 0.25f));
    EXPECT_FALSE(Logged("template"));
}

TEST_F(TemplateReferences, AnAssetNameThatFindsNothingFailsTheInstantiation)
{
    BundleBody body = MeshBody();
    // Component 2 is the MeshCollider and its property 0 is sharedMesh. The filter and the
    // renderer before it still name assets that exist, so the fault turns up after two components
    // that are in order.
    body.assets[2].nodes[1].components[2].properties[0].second = "cube";
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body));
    ASSERT_NE(bundle, nullptr);
    const int roots = Scenes::ActiveScene()->RootCount();
    EXPECT_EQ(Instantiate(static_cast<ObjectTemplate*>(bundle->LoadAllAssets()[2])), nullptr);
    EXPECT_TRUE(Logged("template level: MeshCollider setting sharedMesh names no loaded asset: cube"));
    EXPECT_EQ(Scenes::ActiveScene()->RootCount(), roots);
}

TEST_F(TemplateReferences, AssetNamesPreferTheTemplatesOwnBundle)
{
    BundleBody other = MeshBody();
    other.name = "other";
    // Keeps the mesh record alone, so this bundle offers a "quad" but neither material nor
    // template. The vertex added next is used by no triangle, and the indices stay valid.
    other.assets.resize(1);
    other.assets[0].vertices.push_back({5, 5, 5});
    // This bundle is loaded before the template's own. A search that simply took the first loaded
    // "quad" would find the wrong mesh.
    AssetBundle* first = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(other));
    ASSERT_NE(first, nullptr);
    Object* otherQuad = first->LoadAllAssets()[0];
    AssetBundle* own = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(MeshBody()));
    const std::vector<Object*> assets = own->LoadAllAssets();
    SceneObject* level = Instantiate(static_cast<ObjectTemplate*>(assets[2]));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetComponentInChildren<MeshFilter>()->SharedMesh(), assets[0]);

    // A template outside any bundle finds a loaded bundle's asset.
    std::vector<TemplateNode> nodes(1);
    nodes[0].components = {{"MeshFilter", {{"sharedMesh", "quad"}}}};
    const ObjectTemplate loose("loose", nodes);
    // With the template's former bundle and its assets gone, the "quad" of the other bundle is the
    // one left to find. The template was built before the unload, but its name is not tied to the
    // mesh that was there at the time.
    own->Unload(true);
    SceneObject* made = Instantiate(&loose);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponent<MeshFilter>()->SharedMesh(), otherQuad);
}

TEST_F(TemplateReferences, ATemplateKeepsTheAssetsItNamesOnceItsBundleIsUnloaded)
{
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(MeshBody()));
    ASSERT_NE(bundle, nullptr);
    const std::vector<Object*> assets = bundle->LoadAllAssets();
    // The template is held, as the resource manager holds what it loaded;
    // its mesh and material are not.
    auto held = std::make_unique<AssetRef>(assets[2]);
    // Handles do not keep their objects alive and read as null once these are gone, so they can be
    // asked after the sweep, where plain pointers would dangle.
    const Handle<Object> quad(assets[0]), stone(assets[1]);
    // Unloading with false gives up the bundle but leaves the assets loaded from it. From here on
    // the mesh and the material live because the held template names them.
    bundle->Unload(false);
    UnloadUnusedAssets();
    Engine::Instance().RunFrame();
    ASSERT_NE(quad.Get(), nullptr) << "named by a held template";
    ASSERT_NE(stone.Get(), nullptr);

    // A bundle loaded later with an asset of the same name does not take
    // the template's place.
    BundleBody other = MeshBody();
    // The resize leaves just the mesh, again called "quad", in the one bundle now loaded. A lookup
    // by name at instantiation would therefore pick this mesh.
    other.name = "other";
    other.assets.resize(1);
    ASSERT_NE(AssetBundle::LoadFromMemory(AssetBundleFormat::Write(other))->LoadAllAssets().size(), 0u);
    SceneObject* level = Instantiate(static_cast<ObjectTemplate*>(held->Get()));
    ASSERT_NE(level, nullptr);
    SceneObject* ground = level->GetTransform()->Find("Ground")->GetSceneObject();
    EXPECT_EQ(ground->GetComponent<MeshFilter>()->SharedMesh(), quad.Get());
    EXPECT_EQ(ground->GetComponent<MeshRenderer>()->SharedMaterial(), stone.Get());
    EXPECT_FALSE(Logged("template"));

    // Once the template goes, so do they.
    Object::DestroyImmediate(level);
    // The level's components refer to the mesh and the material too, so it has to go before the
    // template. The template is reached through the hold, which is why the hold is dropped after
    // this call and not before it.
    DestroyImmediate(held->Get(), true);
    held.reset();
    UnloadUnusedAssets();
    // The handles are looked at after a frame has run, as in the first sweep above.
    Engine::Instance().RunFrame();
    EXPECT_EQ(quad.Get(), nullptr);
    EXPECT_EQ(stone.Get(), nullptr);
}

// Byte offsets inside the body of a single mesh record named "m".
struct MeshLayout
{
    // prefix, empty bundle name, flags, asset count, kind, name "m".
    static constexpr std::size_t kVertexCount = 8 + 4 + 1 + 4 + 1 + 4 + 1;
    // The sum above is 23 and the count itself takes four bytes, so the first vertex starts at
    // byte 27.
    static constexpr std::size_t kFirstVertex = kVertexCount + 4;
};

// The writer does not refuse bad indices or values that are not finite, so malformed bodies can be
// made with it directly. The empty bundle name and the one-letter mesh name are what the offsets
// of MeshLayout count on.
std::vector<std::uint8_t> SingleMesh(std::vector<Vector3> vertices, std::vector<int> triangles)
{
    BundleBody body{"", false, {}, 0};
    BundleAssetRecord mesh;
    mesh.kind = AssetKind::Mesh;
    mesh.name = "m";
    mesh.vertices = std::move(vertices);
    mesh.triangles = std::move(triangles);
    body.assets = {mesh};
    return AssetBundleFormat::Write(body);
}

// Overwrites four bytes with the lowest first, the byte order of the body: 0x40000000 becomes 00
// 00 00 40. The caller must make sure that at + 3 is still inside the bytes.
void PutU32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST_F(TemplateReferences, MalformedMeshesAndNodeFlagsAreRefused)
{
    const std::vector<std::uint8_t> good = SingleMesh(QuadVertices(), {0, 1, 2});
    ASSERT_EQ(AssetBundleFormat::Read(good).assets[0].vertices, QuadVertices());
    // Checks the offset against the known count of four vertices. If the layout ever moved, the
    // test would stop here instead of damaging some other field in the cases below.
    ASSERT_EQ(good[MeshLayout::kVertexCount], 4u);

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Four vertices allow the indices 0 to 3, so 4 is the first one outside.
    cases.push_back({"an index outside the vertices", SingleMesh(QuadVertices(), {0, 1, 4})});
    cases.push_back({"a negative index", SingleMesh(QuadVertices(), {0, 1, -1})});
    cases.push_back({"an index count not a multiple of 3", SingleMesh(QuadVertices(), {0, 1})});
    cases.push_back({"a vertex count past the bytes", good});
    // At 12 bytes a vertex this count needs 3 * 2^32 bytes, which wraps to 0 in 32 bits. A size
    // check done in 32 bits would let it through.
    PutU32At(cases.back().bytes, MeshLayout::kVertexCount, 0x40000000u);
    cases.push_back({"an index count past the bytes", good});
    // Four vertices of 12 bytes follow byte 27, which puts the index count at byte 75.
    PutU32At(cases.back().bytes, MeshLayout::kFirstVertex + 4 * 12, 0xfffffffdu);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // One vertex and no triangles, so the y value is the sole thing wrong with the body.
        cases.push_back({"a vertex that is not finite", SingleMesh({{0, bad, 0}}, {})});
        cases.push_back({"bounds that are not finite", good});
        std::uint32_t bits = 0;
        std::memcpy(&bits, &bad, sizeof bits);
        // The bounds end the mesh record, and the record ends the body, so the last four bytes are
        // one float of the bounds.
        PutU32At(cases.back().bytes, good.size() - 4, bits);
    }
    cases.push_back({"a mesh cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    // Bytes 4 to 7 hold the length of the whole body. It is corrected to the shortened size so
    // that the refusal comes from the mesh reader running out of bytes, not from a length that
    // disagrees.
    PutU32At(cases.back().bytes, 4, static_cast<std::uint32_t>(good.size() - 1));

    BundleBody flagged{"", false, {}, 0};
    flagged.assets.resize(1);
    flagged.assets[0].kind = AssetKind::ObjectTemplate;
    flagged.assets[0].nodes.resize(1);
    flagged.assets[0].nodes[0].layer = 31;
    const std::vector<std::uint8_t> layered = AssetBundleFormat::Write(flagged);
    // 31 is the highest valid layer and must read back, so the case with 32 below fails for the
    // layer's value alone.
    ASSERT_EQ(AssetBundleFormat::Read(layered).assets[0].nodes[0].layer, 31);
    // kind, empty name, node count, empty path, then the flags and the layer.
    const std::size_t flags = 8 + 4 + 1 + 4 + 1 + 4 + 4 + 4;
    // The offset comes to 30. The flag 8 says that a layer byte follows, which is why the next
    // cases find the layer at flags + 1.
    ASSERT_EQ(layered[flags], 8u);
    cases.push_back({"a layer over 31", layered});
    cases.back().bytes[flags + 1] = 32;
    cases.push_back({"an unknown node flag", layered});
    // The 8 is kept so that the layer byte is still expected and the rest of the record lines up;
    // the added 16 is then the single fault.
    cases.back().bytes[flags] = 8 | 16;

    for (const Case& c : cases)
        EXPECT_THROW(AssetBundleFormat::Read(c.bytes), BundleFormatError) << c.what;
    // The fuzz target's mesh seed reads whole, so fuzzing starts inside the
    // mesh and node-flag readers.
    const std::string seed =
        ReadWholeFile(std::string(KT_SOURCE_DIR) + "/tests/fuzz/corpus/bundle_body/mesh");
    const BundleBody seeded =
        AssetBundleFormat::Read(std::span(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()));
    // Checking a few values as well as the counts shows that the seed still holds an indexed mesh
    // and a node with both flags set.
    ASSERT_EQ(seeded.assets.size(), 2u);
    EXPECT_EQ(seeded.assets[0].kind, AssetKind::Mesh);
    EXPECT_EQ(seeded.assets[0].triangles.size(), 6u);
    EXPECT_EQ(seeded.assets[1].nodes.at(1).layer, 9);
    EXPECT_TRUE(seeded.assets[1].nodes.at(1).isStatic);
    // The same bytes given to the loader must yield null, so the reader's exception does not reach
    // whoever loads a bundle.
    for (const Case& c : cases)
        EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes), nullptr) << c.what;
}

} // namespace
