// HyperText: a text component that shows hyper text: rich text plus link
// tags <a href="...">...</a>, inline images <image path="..." width=W
// height=H color=#RRGGBB /> and animated sprites <sprite path="..."
// prefix="..." fps=F width=W height=H color=#RRGGBB />. It rewrites them for
// the stock layout: a link boundary becomes the dummy character U+000C, an
// image or sprite U+000C and a quad tag of its size. After each mesh fill it
// places a child image on each image's quad and collects one hit box per
// text line of each link from the drawn quads; pressing a link tints it and
// its images, and a click raises onClick with the link's href. Images and
// sprite sheets load by path through a static, replaceable loader pair (the
// start-up installs the resource manager's manual loads).
//
// Characters map to quads by the layout's vertex model (TextQuadMap).
// Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "ui/ResourceLoadIds.h"
#include "ui/TextQuadMap.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HyperText : public Ostrel::UI::Text,
                  public Ostrel::Events::IPointerDownHandler,
                  public Ostrel::Events::IPointerUpHandler,
                  public Ostrel::Events::IPointerClickHandler
{
public:
    using LoadFinished = ResourceLoadIds::LoadFinished;
    using LoadFunc = ResourceLoadIds::LoadFunc;
    using UnloadFunc = ResourceLoadIds::UnloadFunc;
    using LinkClickedEvent = CustomOstrelEvent<std::string>;

    enum ParseTag
    {
        enumParseTag_A_Start = 0,
        enumParseTag_A_End = 1,
        enumParseTag_Image = 2,
        enumParseTagSprite = 3,
        enumParseTagNum = 4,
    };
    struct ParseSubTagInfo
    {
        std::string start_tag;
        std::string end_tag;
    };
    struct ParseTagInfo
    {
        ParseTag tagType;
        ParseSubTagInfo tagInfo;
        std::vector<ParseSubTagInfo> subTagsInfo;
    };
    // (tag, length of the match from "<", values) -> replacement.
    using ParseMatchEvaluator =
        std::function<std::string(ParseTag tag, int matchLen, const std::vector<std::string>& matchInfo)>;

    class ImageInfo
    {
    public:
        std::string path;
        std::string prefix;
        int fps = 0;
        float width = 0.0f;
        float height = 0.0f;
        Ostrel::Color color;
        int linkIndex = -1;
        Ostrel::Handle<Ostrel::UI::Image> image;
        // Made from a loaded texture; destroyed with the image list.
        Ostrel::Handle<Ostrel::Sprite> createdSprite;
        Ostrel::Handle<Ostrel::Sprite> rawSprite;
        int dummyCharIndex = 0;

        std::string ToString() const;
    };

    class LinkInfo
    {
    public:
        std::string href;
        int contentBeginDummyIndex = 0;
        int contentEndDummyIndex = 0;
        // In this component's local space, one per text line.
        std::vector<Ostrel::Bounds> boundsList;

        std::string ToString() const;
    };

    HyperText() = default;
    ~HyperText() override;

    // The parse of the tag table over text: every full match from "<" is
    // replaced by the evaluator's answer; the text itself without any.
    static std::string ParseString(const std::string& text, const ParseMatchEvaluator& evaluator);
    static const std::vector<ParseTagInfo>& TagTable();

    const std::string& hyperText() const { return m_HyperText; }
    void setHyperText(const std::string& value);
    const std::string& activeLinkColorCode() const { return m_ActiveLinkColorCode; }
    void setActiveLinkColorCode(std::string code) { m_ActiveLinkColorCode = std::move(code); }
    const Ostrel::Color& activeImageColor() const { return m_ActiveImageColor; }
    void setActiveImageColor(const Ostrel::Color& color) { m_ActiveImageColor = color; }
    bool passNonLinkClick() const { return m_PassNonLinkClick; }
    void setPassNonLinkClick(bool value) { m_PassNonLinkClick = value; }
    LinkClickedEvent& onClick();

    static float ImageYOffsetRatio() { return m_ImageYOffsetRatio; }
    static void SetImageYOffsetRatio(float value) { m_ImageYOffsetRatio = value; }
    static float ImageYOffsetFixed() { return m_ImageYOffsetFixed; }
    static void SetImageYOffsetFixed(float value) { m_ImageYOffsetFixed = value; }
    static void SetResourceLoader(LoadFunc load, UnloadFunc unload);
    static const LoadFunc& ResourceLoadFunc() { return s_loadFunc; }
    static const UnloadFunc& ResourceUnloadFunc() { return s_unloadFunc; }
    static void SetRectTemplate(Ostrel::SceneObject* obj) { m_rectObjectTemplate = obj; }
    // Puts back the loader pair that loads nothing and the offsets.
    static void ResetStatics();

    void OnPointerDown(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerUp(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerClick(Ostrel::Events::PointerEventData& eventData) override;

    // A full parse again, then everything marked dirty.
    void ReapplyHyperText();
    void OnHyperTextChangeColor() { OnChangeHyperText(m_HyperText, true); }
    // Parses and applies a hyper text (colorOnly: the links and images of
    // the current one only change colour). A colour that is not hexadecimal
    // throws std::invalid_argument before anything changes.
    void OnChangeHyperText(const std::string& newHyperText, bool colorOnly);

    // The quad of the character at charPos (UTF-16 units of the current
    // text), counting the quads that tags and white space leave out.
    int adapterOstrel2019CharPos(int charPos);
    // The link whose box holds localPos, else -1.
    int findHitLink(const Ostrel::Vector2& localPos) const;

    const std::vector<std::shared_ptr<ImageInfo>>& ImageInfos() const { return m_imageInfoList; }
    const std::vector<LinkInfo>& Links() const { return m_linkInfoList; }
    const std::vector<Ostrel::Handle<Ostrel::UI::Image>>& ImageSlots() const { return m_imageList; }
    int ActivatedLink() const { return m_activatedLink; }
    // The resource ids held now.
    std::vector<int> ResIds() const { return m_resIds.Ids(); }

    static inline Ostrel::Handle<Ostrel::SceneObject> m_rectObjectTemplate;

protected:
    void OnEnable() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void OnPopulateMesh(std::vector<Ostrel::UIVertex>& vertices) override;

private:
    // The quad map of the current text, made again when the text changed.
    const TextQuadMap& Filter();
    void UpdateImagePosition(std::vector<Ostrel::UIVertex>& vertices);
    void UpdateLinkRect(const std::vector<Ostrel::UIVertex>& vertices);
    void UpdatePressedLink(const Ostrel::Events::PointerEventData& eventData);
    Ostrel::UI::Image* createImage(int index);
    Ostrel::SceneObject* createRectTransformObj(const std::string& name) const;
    void unloadUnusedImage();
    void setImageActive(Ostrel::UI::Image* image, bool active);
    void ClearImageList();
    void ClearLinkList() { m_linkInfoList.clear(); }
    void OnImageLoaded(const std::weak_ptr<ImageInfo>& weakInfo, Ostrel::Object* asset);

    std::string m_HyperText;
    std::string m_ActiveLinkColorCode = "blue";
    Ostrel::Color m_ActiveImageColor{0.5f, 0.5f, 0.5f, 1.0f};
    bool m_PassNonLinkClick = false;
    std::unique_ptr<LinkClickedEvent> m_OnClick;
    std::string m_filteredString;
    std::vector<std::shared_ptr<ImageInfo>> m_imageInfoList;
    std::vector<Ostrel::Handle<Ostrel::UI::Image>> m_imageList;
    std::vector<LinkInfo> m_linkInfoList;
    int m_activatedLink = -1;
    int m_lastActivatedLink = -1;
    ResourceLoadIds m_resIds;
    std::optional<TextQuadMap> tmpMatchCollection;
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_sceneObjectsToActivate;
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_sceneObjectsToDeactivate;

    static inline float m_ImageYOffsetRatio = -0.125f;
    static inline float m_ImageYOffsetFixed = 0.0f;
    static LoadFunc s_loadFunc;
    static UnloadFunc s_unloadFunc;
};

KT_HOST_TYPE(HyperText);
