// The render services the image effects use: the shader table, global and
// material vectors, colours and textures by name and by property id, the
// recorded blits with their material snapshots, and the temporary pool.
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderTexture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Ostrel;

namespace
{

// Adds nothing to the engine fixture; it only gives these tests a suite name of their own.
class RenderServicesTest : public EngineTesting::EngineFixture
{
};

TEST_F(RenderServicesTest, ShadersAreFoundByNameWithTheirSupportedFlagUntilAReset)
{
    EXPECT_EQ(Shader::Find("Hidden/Test/Missing"), nullptr);
    const Shader* runs = Shader::Register("Hidden/Test/Runs");
    // The second argument is the supported flag; the registration above leaves it out and gets
    // true.
    const Shader* refused = Shader::Register("Hidden/Test/Refused", false);
    EXPECT_EQ(Shader::Find("Hidden/Test/Runs"), runs);
    EXPECT_EQ(runs->Name(), "Hidden/Test/Runs");
    EXPECT_TRUE(runs->IsSupported());
    EXPECT_FALSE(Shader::Find("Hidden/Test/Refused")->IsSupported());
    // Registering again changes the flag of the same shader.
    EXPECT_EQ(Shader::Register("Hidden/Test/Refused", true), refused);
    EXPECT_TRUE(refused->IsSupported());
    // After a reset Find no longer knows the name, but registering it again must give the same
    // address, so the shader keeps its identity across resets.
    Engine::Instance().Reset();
    EXPECT_EQ(Shader::Find("Hidden/Test/Runs"), nullptr);
    EXPECT_EQ(Shader::Register("Hidden/Test/Runs"), runs);
}

TEST_F(RenderServicesTest, GlobalPropertiesByNameAndByIdAreTheSame)
{
    Texture2D* texture = Texture2D::Create(2, 2, TextureFormat::ARGB32, false);
    const int floatId = Shader::PropertyToID("test_float");
    const int vectorId = Shader::PropertyToID("test_vector");
    const int textureId = Shader::PropertyToID("test_tex");
    // Shader and Material share one id table, so an id taken from either works with both.
    EXPECT_EQ(floatId, Material::PropertyToID("test_float"));
    // Written by id and read by name, then the other way round: both keys must reach one stored
    // value.
    Shader::SetGlobalFloat(floatId, 0.5f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("test_float"), 0.5f);
    Shader::SetGlobalFloat("test_float", 2.0f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(floatId), 2.0f);
    Shader::SetGlobalVector(vectorId, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(Shader::GetGlobalVector("test_vector"), Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    // A colour is the same value as a vector.
    Shader::SetGlobalColor("test_vector", Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(Shader::GetGlobalVector(vectorId), Vector4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_FLOAT_EQ(Shader::GetGlobalColor(vectorId).g, 0.5f);
    // A name that was never set reads as zero instead of failing.
    EXPECT_EQ(Shader::GetGlobalVector("never_set"), Vector4::Zero());
    Shader::SetGlobalTexture(textureId, texture);
    EXPECT_EQ(Shader::GetGlobalTexture("test_tex"), texture);
    // The global slot is not cleared by hand; once its texture is destroyed it must read as null,
    // not as a dangling pointer.
    DestroyImmediate(texture, true);
    EXPECT_EQ(Shader::GetGlobalTexture(textureId), nullptr);
    // The ids were taken before the reset and are used again after it; only the values behind them
    // go back to zero.
    Engine::Instance().Reset();
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat(floatId), 0.0f);
    EXPECT_EQ(Shader::GetGlobalVector(vectorId), Vector4::Zero());
}

TEST_F(RenderServicesTest, MaterialValuesByNameAndIdAndTheirCopies)
{
    const Shader* shader = Shader::Register("Hidden/Test/Runs");
    Material* material = Material::Create(*shader);
    EXPECT_EQ(material->Shader(), "Hidden/Test/Runs");
    Texture2D* texture = Texture2D::Create(2, 2, TextureFormat::ARGB32, false);
    material->SetVector("_V", {1.0f, 2.0f, 3.0f, 4.0f});
    material->SetColor(Material::PropertyToID("_C"), Color(0.5f, 0.5f, 0.5f, 1.0f));
    material->SetTexture("_T", texture);
    EXPECT_EQ(material->GetVector(Material::PropertyToID("_V")), Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(material->GetVector("_C"), Vector4(0.5f, 0.5f, 0.5f, 1.0f));
    // A colour is stored among the vectors, so HasVector finds "_C", while a texture under "_T"
    // does not count as one.
    EXPECT_TRUE(material->HasVector(Material::PropertyToID("_C")));
    EXPECT_FALSE(material->HasVector(Material::PropertyToID("_T")));
    EXPECT_EQ(material->GetTexture(Material::PropertyToID("_T")), texture);
    // The main colour stays apart.
    EXPECT_EQ(material->GetColor(), Color::White());
    // The copy takes the vectors over by value and refers to the same texture; no second texture
    // is made.
    Material* copy = material->CreateCopy("copy");
    EXPECT_EQ(copy->GetVector("_V"), Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(copy->GetTexture("_T"), texture);
    DestroyImmediate(texture, true);
    EXPECT_EQ(material->GetTexture("_T"), nullptr);
}

TEST_F(RenderServicesTest, ABlitRecordsASnapshotOfTheMaterial)
{
    Material* material = Material::Create(*Shader::Register("Hidden/Test/Runs"));
    RenderTexture* source = RenderTexture::New(4, 4, 0);
    RenderTexture* destination = RenderTexture::New(4, 4, 0);
    // "_F" and "_T" are set before the first blit and "_V" only after it, so the first record must
    // lack "_V".
    material->SetFloat("_F", 1.0f);
    material->SetTexture("_T", source);
    Graphics::Blit(source, destination, material, 3);
    // Changing the material between the blits shows that a record holds values, not a reference:
    // record 0 keeps 1 while record 1 has 2.
    material->SetFloat("_F", 2.0f);
    material->SetVector("_V", {1.0f, 0.0f, 0.0f, 0.0f});
    // A null destination means the screen, which the record marks with toScreen.
    Graphics::Blit(destination, nullptr, material, 4);
    const auto records = Graphics::Records();
    // Asserted rather than expected, because the lines below index both records and must not run
    // with fewer.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].source.Get(), source);
    EXPECT_EQ(records[0].destination.Get(), destination);
    EXPECT_EQ(records[0].shader, "Hidden/Test/Runs");
    EXPECT_EQ(records[0].pass, 3);
    EXPECT_FLOAT_EQ(records[0].Float("_F"), 1.0f);
    // HasFloat tells a missing value from a stored zero; Vector alone cannot, since it gives zero
    // for an unset name.
    EXPECT_FALSE(records[0].HasFloat("_G"));
    EXPECT_EQ(records[0].Vector("_V"), Vector4::Zero());
    EXPECT_EQ(records[0].Texture("_T"), source);
    EXPECT_TRUE(records[1].toScreen);
    EXPECT_FLOAT_EQ(records[1].Float("_F"), 2.0f);
    EXPECT_EQ(records[1].Vector("_V"), Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    // The plain copy has no material and copies pixels of the same size.
    source->SetPixels32(std::vector<Color32>(16, Color32(9, 8, 7, 6)));
    Graphics::Blit(source, destination);
    // The list above was taken before this blit, so the third record is read through a new call.
    // Pixel 5 of the 4 x 4 texture is the second in the second row, one of 16 filled alike.
    EXPECT_FALSE(Graphics::Records()[2].hasMaterial);
    EXPECT_EQ(destination->GetPixels32()[5], Color32(9, 8, 7, 6));
    Graphics::ClearRecords();
    EXPECT_TRUE(Graphics::Records().empty());
}

TEST_F(RenderServicesTest, TheTemporaryPoolLendsAgainWhatCameBack)
{
    struct Case
    {
        int width;
        int height;
        int depth;
        RenderTextureFormat format;
        bool reused;
    };
    // Each case asks after a 64 x 32, depth 0, ARGB32 texture went back.
    const Case cases[] = {
        {64, 32, 0, RenderTextureFormat::ARGB32, true},
        {32, 64, 0, RenderTextureFormat::ARGB32, false},
        {64, 32, 24, RenderTextureFormat::ARGB32, false},
        {64, 32, 0, RenderTextureFormat::ARGBHalf, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width * 100 + c.depth);
        RenderTexture* first = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::ARGB32);
        // The filter mode and the name serve as marks: neither is part of the request, so finding
        // them on the second texture shows it is the first one lent again.
        first->SetFilterMode(FilterMode::Point);
        first->SetName("first");
        EXPECT_TRUE(first->IsCreated());
        EXPECT_TRUE(first->IsLent());
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 1);
        RenderTexture::ReleaseTemporary(first);
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
        RenderTexture* second = RenderTexture::GetTemporary(c.width, c.height, c.depth, c.format);
        // A match needs width, height, depth and format all equal. 32 x 64 has as many pixels as
        // 64 x 32 and is still a different texture.
        EXPECT_EQ(second == first, c.reused);
        EXPECT_EQ(second->Width(), c.width);
        EXPECT_EQ(second->ColorFormat(), c.format);
        if (c.reused)
        {
            // As the last borrower left it.
            EXPECT_EQ(second->Name(), "first");
            EXPECT_EQ(second->GetFilterMode(), FilterMode::Point);
        }
        else
        {
            // A newly made texture has the default filter, not the Point set on the first.
            EXPECT_EQ(second->GetFilterMode(), FilterMode::Bilinear);
        }
        RenderTexture::ReleaseTemporary(second);
        // Giving back twice, or null, changes nothing.
        RenderTexture::ReleaseTemporary(second);
        RenderTexture::ReleaseTemporary(nullptr);
        // The second return must not be counted, or the lease count would fall to -1.
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
        // Emptying the pool lets each case start afresh, so what the second request gets depends
        // only on the texture returned in that case.
        Engine::Instance().Reset();
        EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 0);
    }
    // A side of 0 is held to 1.
    EXPECT_EQ(RenderTexture::GetTemporary(0, 5)->Width(), 1);
}

TEST_F(RenderServicesTest, ALeaseGoesBackAlsoWhenThePassThrows)
{
    // The exception unwinds the block, and the lease's destructor gives the texture back before
    // the throw is caught. The count of 1 inside shows that it really was lent.
    EXPECT_THROW(
        {
            RenderTextureLease lease(8, 8, 0, RenderTextureFormat::Default);
            EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 1);
            throw std::runtime_error("pass failed");
        },
        std::runtime_error);
    EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
    RenderTextureLease moved(8, 8, 0, RenderTextureFormat::Default);
    // Moving hands the texture over and leaves the source empty, so just one of the two leases
    // gives it back and the count stays at 1.
    RenderTextureLease taken = std::move(moved);
    EXPECT_EQ(moved.Get(), nullptr);
    EXPECT_NE(taken.Get(), nullptr);
    EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 1);
    // Reset returns the texture before the end of the scope. The pool then holds 1, not 2, because
    // this lease asked for the same 8 x 8 kind and got the texture that the throwing block had
    // returned.
    taken.Reset();
    EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
    EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 1);
}

} // namespace
