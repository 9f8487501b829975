// TextTypesetting: a page of a book-like view. Its rectangle holds three
// stacked text grids (child text components) and optional side images that
// take a band of grid rows on the left or right; setting the text flows it
// through the grids with the client's line breaking (CJK rules included)
// until the page is full, and keeps the rest for the next page. Side images
// load by path through a static loader pair over the resource manager's
// manual loads; a new layout gives back the previous layout's loads once its
// own have started.
//
// TextLineAlign moves a target element so that it is centred vertically on
// one line of a text component.
// Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Vector4.h"
#include "ui/ResourceLoadIds.h"
#include "ui/TextGeneratorEx.h"
#include "util/NullableString.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OstrelEngineEx
{

class TextTypesetting : public Ostrel::Behaviour
{
public:
    class TextGrid
    {
    public:
        Ostrel::Handle<Ostrel::UI::Text> m_textComp;
        Ostrel::Handle<Ostrel::RectLayoutTransform> m_rectTransform;
        std::string m_contentBuilder;
    };

    class ImageInfo : public HostObject
    {
    public:
        Ostrel::Handle<Ostrel::UI::RawImage> rawImage;
        Ostrel::Handle<Ostrel::RectLayoutTransform> rectTransform;
        std::string imagePath;
        int verticalGridStart = 0;
        int verticalGridEnd = 0;
        bool attachLeft = true;
        float width = 0.0f;
        // Insets of the picture in its band: x left, y bottom, z right, w top.
        Ostrel::Vector4 edgeOffset;
    };

    static constexpr int s_gridCountPerPage = 3;
    static constexpr const char* OneLineStr = "a";
    static constexpr const char* TwoLineStr = "a\na";

    TextTypesetting();
    ~TextTypesetting() override;

    const std::string& text() const { return m_Text; }
    void setText(const std::string& value);
    const Ostrel::Color& color() const { return m_Color; }
    void setColor(const Ostrel::Color& value) { m_Color = value; }
    Ostrel::Canvas* canvas();
    Ostrel::RectLayoutTransform* rectTransform();
    // Null before the first layout.
    const std::optional<std::string>& RemainingText() const { return m_remainingText; }
    // The same as the nullable text scripts read.
    KTString RemainingTextForLua() const;
    int WrapCharCount() const { return m_wrapCharCount; }
    const std::vector<std::shared_ptr<ImageInfo>>& ImageInfoList() const { return m_imageInfoList; }
    float pixelsPerUnit();
    void AddImageInfo(std::shared_ptr<ImageInfo> imageInfo);
    void ClearImageInfo();

    Ostrel::UI::FontData& FontData() { return m_FontData; }
    const std::array<TextGrid, s_gridCountPerPage>& TextGrids() const { return m_textGrids; }
    const std::vector<Ostrel::Handle<Ostrel::UI::RawImage>>& RawImages() const { return m_rawImageList; }
    // The resource ids held now.
    std::vector<int> ResIds() const { return m_resIds.Ids(); }

    // The page filler: wraps text into sb under settings until the page's
    // height is full; returns the UTF-16 units of text placed.
    int WrapTextItems(const std::string& text, const Ostrel::TextGenerationSettings& settings,
                      std::string& sb);
    Ostrel::TextGenerationSettings GetGenerationSettings(float width, float height);

protected:
    void OnDestroy() override;

private:
    void UpdateTextTypeSetting();
    void UpdateDefaultGridRect();
    TextGrid MakeTextGrid();
    void createRawImage(std::size_t index);
    // The preferred heights of one and two lines under settings.
    void MeasureLines(const Ostrel::TextGenerationSettings& settings, float& h1, float& h2);

    Ostrel::Handle<Ostrel::Canvas> m_Canvas;
    Ostrel::UI::FontData m_FontData;
    std::string m_Text;
    Ostrel::Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_RectTransform;
    std::u16string m_remainingStrBuilder;
    std::optional<std::string> m_remainingText;
    int m_wrapCharCount = 0;
    std::array<TextGrid, s_gridCountPerPage> m_textGrids;
    std::vector<std::shared_ptr<ImageInfo>> m_imageInfoList;
    std::vector<Ostrel::Handle<Ostrel::UI::RawImage>> m_rawImageList;
    std::vector<Ostrel::Handle<Ostrel::RectLayoutTransform>> m_imageRootList;
    std::unique_ptr<TextGeneratorEx> m_TextGenerator;
    ResourceLoadIds m_resIds;

    static ResourceLoadIds::LoadFunc m_resourceLoadFunc;
    static ResourceLoadIds::UnloadFunc m_resourceUnloadFunc;
};

class TextLineAlign : public Ostrel::Behaviour
{
public:
    TextLineAlign() = default;

    void AlignTextFirstLine() { AlignTextAtLine(0); }
    void AlignTextAtLine(int lineNum);

    Ostrel::Handle<Ostrel::RectLayoutTransform> m_alignTarget;
    Ostrel::Handle<Ostrel::UI::Text> m_referenceText;
    float m_alignOffset = 0.0f;
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_selfRectTransform;
};

} // namespace OstrelEngineEx

KT_HOST_TYPE(OstrelEngineEx::TextTypesetting);
KT_HOST_TYPE(OstrelEngineEx::TextTypesetting::ImageInfo);
KT_HOST_TYPE(OstrelEngineEx::TextLineAlign);
