// The text components' picture loads over the resource manager's manual
// loads and real bundles (a texture, a sprite, a sprite-list template): what
// each kind of asset shows, a path that leaves the packages loading
// nothing, a sprite sheet's frames on a manual clock, and the load ids of a
// previous text or layout given back, counted at the resource manager.
#include "platform/canvas/Canvas.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Font.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Time.h"
#include "ui/HyperText.h"
#include "ui/SpriteList.h"
#include "ui/TextTypesetting.h"

#include "tests/resources/ResourceFixture.h"

#include <memory>
#include <string>

namespace
{

using namespace Ostrel;

class TextResourceLoadsTest : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        Engine::Instance().SetClock(std::make_unique<ManualClock>(0.25f));
        SpriteList::RegisterTemplateType();
        HyperText::SetResourceLoader(
            [](const std::string& path, HyperText::LoadFinished onFinish) {
                return ResourceManager::AsyncLoadResourceManually(path, ResLoadOptions::Default(),
                                                                  std::move(onFinish));
            },
            [](int id) { ResourceManager::AsyncReleaseResourceManually(id); });
        Mount({{"hyper_icon"}, {"hyper_star"}, {"hyper_walk"}});
        m_font = Font::CreateSynthetic("synthetic", 10);
        SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
        m_canvas = root->AddComponent<Canvas>();
    }

    void TearDown() override
    {
        HyperText::ResetStatics();
        ResourceFixture::TearDown();
    }

    SceneObject* MakeObject(const char* name)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(m_canvas->GetTransform(), false);
        static_cast<RectLayoutTransform*>(obj->GetTransform())->SetSizeDelta({300.0f, 100.0f});
        return obj;
    }

    HyperText* MakeHyperText()
    {
        auto* text = MakeObject("Hyper")->AddComponent<HyperText>();
        text->SetFont(m_font);
        return text;
    }

    static std::string Image(const std::string& path)
    {
        return "<image path=\"" + path + "\" width=10 height=10 color=#ffffff />";
    }

    // Frames until the resource manager holds count manual ids and has
    // nothing loading.
    static bool Settle(int count)
    {
        return RunUntil([count] { return ResourceManager::ManualResourceCount() == count; });
    }

    Font* m_font = nullptr;
    Canvas* m_canvas = nullptr;
};

TEST_F(TextResourceLoadsTest, EachKindOfAssetShowsOnItsImage)
{
    HyperText* text = MakeHyperText();
    text->setHyperText(Image("arts/hyper_icon.rzbext") + Image("arts/hyper_star.rzbext") +
                       "<sprite path=\"arts/hyper_walk.rzbext\" prefix=\"walk\" fps=4 width=10 height=10 "
                       "color=#ffffff />" +
                       Image("../arts/hyper_icon.rzbext"));
    ASSERT_EQ(text->ImageInfos().size(), 4u);
    const auto& infos = text->ImageInfos();
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const UI::Image* sheet = infos[2]->image.Get();
            return infos[0]->createdSprite.Get() != nullptr && infos[1]->rawSprite.Get() != nullptr &&
                   sheet != nullptr && sheet->GetSceneObject()->GetComponent<SpriteListAnimator>() != nullptr;
        }));
    // A texture gets a sprite of its own, over the whole texture.
    const Sprite* made = infos[0]->createdSprite.Get();
    EXPECT_EQ(infos[0]->image.Get()->GetSprite(), made);
    EXPECT_EQ(made->Texture()->Name(), "icon");
    EXPECT_EQ(made->GetRect(), Rect(0.0f, 0.0f, 32.0f, 32.0f));
    EXPECT_EQ(made->Pivot(), Vector2(0.5f, 0.5f));
    // A sprite is shown as it is.
    EXPECT_EQ(infos[1]->image.Get()->GetSprite()->Name(), "star");
    // A sprite-list template gives the image its list and an animator over
    // the prefix, at fps 4 on the manual clock.
    SceneObject* sheet = infos[2]->image.Get()->GetSceneObject();
    ASSERT_NE(sheet->GetComponent<SpriteList>(), nullptr);
    EXPECT_EQ(sheet->GetComponent<SpriteList>()->m_sprites.size(), 3u);
    const SpriteListAnimator* animator = sheet->GetComponent<SpriteListAnimator>();
    ASSERT_EQ(animator->SpritesToPlay().size(), 2u);
    for (int frame = 0; frame < 4; ++frame)
    {
        RunFrames(1);
        const auto index = static_cast<std::size_t>(static_cast<long long>(Time::ScaledTime() * 4.0) % 2);
        EXPECT_EQ(infos[2]->image.Get()->GetSprite(), animator->SpritesToPlay()[index].Get()) << frame;
    }
    // A path out of the packages loads nothing.
    EXPECT_EQ(infos[3]->image.Get()->GetSprite(), nullptr);
    EXPECT_EQ(infos[3]->createdSprite.Get(), nullptr);
    // A new text destroys the sprites made from textures.
    Sprite* createdBefore = infos[0]->createdSprite.Get();
    text->setHyperText("plain");
    EXPECT_TRUE(createdBefore->IsDestroyed());
}

TEST_F(TextResourceLoadsTest, HyperTextGivesBackThePreviousTextsLoads)
{
    const int base = ResourceManager::ManualResourceCount();
    HyperText* text = MakeHyperText();
    for (int round = 0; round < 5; ++round)
    {
        text->setHyperText(Image("arts/hyper_icon.rzbext") + Image("arts/hyper_star.rzbext") +
                           std::string(round, 'x'));
        ASSERT_TRUE(Settle(base + 2)) << round;
        EXPECT_EQ(text->ResIds().size(), 2u);
    }
    // A load still running when the text changes completes with no asset.
    text->setHyperText(Image("arts/hyper_icon.rzbext") + "y");
    text->setHyperText("z");
    EXPECT_TRUE(Settle(base));
    RunFrames(3);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), base);
    text->setHyperText(Image("arts/hyper_icon.rzbext"));
    ASSERT_TRUE(Settle(base + 1));
    Object::Destroy(text->GetSceneObject());
    EXPECT_TRUE(Settle(base));
    ExpectSettled();
}

TEST_F(TextResourceLoadsTest, ADestroyedComponentGivesBackALoadThatArrivesLate)
{
    const int base = ResourceManager::ManualResourceCount();
    HyperText* text = MakeHyperText();
    text->setHyperText(Image("arts/hyper_star.rzbext"));
    Object::DestroyImmediate(text->GetSceneObject());
    EXPECT_TRUE(Settle(base));
    RunFrames(3);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), base);
}

TEST_F(TextResourceLoadsTest, TypesettingShowsItsSideImageAndGivesBackOldLayoutsLoads)
{
    const int base = ResourceManager::ManualResourceCount();
    auto* page = MakeObject("Page")->AddComponent<OstrelEngineEx::TextTypesetting>();
    page->FontData().m_Font = m_font;
    auto info = std::make_shared<OstrelEngineEx::TextTypesetting::ImageInfo>();
    info->imagePath = "arts/hyper_icon.rzbext";
    info->width = 20.0f;
    page->AddImageInfo(info);
    for (int round = 0; round < 4; ++round)
    {
        page->setText("page " + std::to_string(round));
        ASSERT_TRUE(Settle(base + 1)) << round;
    }
    ASSERT_TRUE(RunUntil([&] { return info->rawImage.Get()->GetTexture() != nullptr; }));
    EXPECT_EQ(info->rawImage.Get()->GetTexture()->Name(), "icon");
    // A sprite is not a texture: the picture stays empty.
    info->imagePath = "arts/hyper_star.rzbext";
    page->setText("next");
    ASSERT_TRUE(Settle(base + 1));
    RunFrames(3);
    EXPECT_EQ(info->rawImage.Get()->GetTexture(), nullptr);
    Object::Destroy(page->GetSceneObject());
    EXPECT_TRUE(Settle(base));
}

} // namespace
