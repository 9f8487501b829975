// The hyper-text component: the tag parse and its rewrite, the vertex filter
// and the character-to-quad map, images and sprite sheets, link boxes, press
// tint and click.
#include "ui/HyperText.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

#include "platform/base/SaturatingCast.h"
#include "platform/base/Utf16Codec.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "ui/EventHandlerFromLua.h"
#include "ui/SpriteList.h"
#include "ui/TextGeneratorEx.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace
{

using Ostrel::Color;
using Ostrel::Handle;
using Ostrel::SceneObject;
using Ostrel::UIVertex;
using Ostrel::Vector2;
using Ostrel::Vector3;

// Turns marked-up text into rich text, a list of links and a list of images. The parser swaps link
// borders and images for text that holds a form feed mark, and the lists store the running numbers
// of their marks. Once the mesh is built, those numbers lead back to quads, which give the link
// boxes and the image positions. Pointer handlers test the boxes, remember the pressed link and
// run the same parse again for the colours alone. Changes to image visibility wait in two queues
// until LateUpdate.
constexpr char kDummy = '\x0C';

bool StartsAt(const std::string& text, std::size_t pos, const std::string& what)
{
    return pos <= text.size() && text.compare(pos, what.size(), what) == 0;
}

// The value from pos to the next end text; returns the position after the
// end text, or -1.
long long ParseStringSubTag(const std::string& text, std::size_t pos, const std::string& start,
                            const std::string& end, std::string& value)
{
    if (!StartsAt(text, pos, start))
        return -1;
    const std::size_t from = pos + start.size();
    const std::size_t found = text.find(end, from);
    if (found == std::string::npos)
        return -1;
    value.assign(text, from, found - from);
    return static_cast<long long>(found + end.size());
}

// pos unchanged when the tag's start does not match; the position after the
// whole tag; or -1 when it starts but does not complete.
long long ParseStringOneTag(const std::string& text, std::size_t pos, const HyperText::ParseTagInfo& tag,
                            std::vector<std::string>& values)
{
    if (!StartsAt(text, pos, tag.tagInfo.start_tag))
        return static_cast<long long>(pos);
    std::size_t at = pos + tag.tagInfo.start_tag.size();
    // An empty end text marks a tag that is complete with its start, such as the link end.
    if (tag.tagInfo.end_tag.empty())
        return static_cast<long long>(at);
    for (const HyperText::ParseSubTagInfo& sub : tag.subTagsInfo)
    {
        std::string value;
        const long long next = ParseStringSubTag(text, at, sub.start_tag, sub.end_tag, value);
        if (next < 0)
            return -1;
        // Values collected before a later failure stay in the list, which is why ParseString
        // clears it before each attempt.
        values.push_back(std::move(value));
        at = static_cast<std::size_t>(next);
    }
    // The end must follow the last value directly, so an extra attribute makes the whole tag fail.
    if (!StartsAt(text, at, tag.tagInfo.end_tag))
        return -1;
    return static_cast<long long>(at + tag.tagInfo.end_tag.size());
}

// A whole number as the values give it (optional sign, decimal digits, white
// space around); beyond 32 bits it is held at the nearest bound; anything
// else reads as 0.
int ParseInteger(const std::string& value)
{
    std::size_t i = 0;
    const std::size_t n = value.size();
    auto space = [](char c)
    { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < n && space(value[i]))
        ++i;
    bool negative = false;
    // Either sign is stepped over; only a minus sets the flag.
    if (i < n && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    const std::size_t digitsFrom = i;
    long long magnitude = 0;
    while (i < n && value[i] >= '0' && value[i] <= '9')
    {
        // The cap lies far above the 32-bit range, so the final clamp still gives the right bound,
        // while a long run of digits cannot overflow the 64-bit product.
        magnitude = std::min<long long>(magnitude * 10 + (value[i] - '0'), 1LL << 40);
        ++i;
    }
    // Empty text, blanks alone and a lone sign all end here.
    if (i == digitsFrom)
        return 0;
    while (i < n && space(value[i]))
        ++i;
    // Any other trailing text spoils the number: "12 " gives 12, but "12px" gives 0.
    if (i != n)
        return 0;
    const long long signedValue = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
}

// RRGGBB as a hexadecimal number (up to eight digits); red, green and blue
// are its three low bytes. Throws for any other text.
Color ParseColour(const std::string& value)
{
    std::uint32_t number = 0;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    const auto [end, error] = std::from_chars(first, last, number, 16);
    // from_chars stops at the first character that is not a hexadecimal digit, so the end must be
    // compared as well: "0xFF" stops at the x and throws.
    if (value.empty() || error != std::errc() || end != last || value.front() == '-' || value.front() == '+')
        throw std::invalid_argument("HyperText: color value is not hexadecimal: \"" + value + "\"");
    // FF8000 gives red 1, green 128/255 and blue 0. Alpha is fixed at 1, and the masks drop a
    // fourth byte.
    return {static_cast<float>((number >> 16) & 0xFFu) / 255.0f,
            static_cast<float>((number >> 8) & 0xFFu) / 255.0f, static_cast<float>(number & 0xFFu) / 255.0f,
            1.0f};
}

// The shortest decimal that reads back as the same float, without exponent.
std::string FloatText(float value)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point on every system.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The quad tag of an image or sprite: the size is the ceiling of 1.2 times
// its height; a size of 0 or less gives size 0 and width 0.
std::string QuadTag(int width, int height, bool sprite)
{
    // Height 32 gives 38.4 and so size 39. With width 78 the ratio written is 2, so ratio times
    // size gives back the requested width.
    const float scaled = std::ceil(static_cast<float>(height) * 1.2f);
    const int q = TruncateSaturating<int>(scaled);
    const float ratio = q > 0 ? static_cast<float>(width) / static_cast<float>(q) : 0.0f;
    // The mark stands directly before the quad tag, which is why UpdateImagePosition looks one
    // position past it.
    std::string tag(1, kDummy);
    tag += sprite ? "<quad w=" + std::to_string(width) + " size=" : "<quad size=";
    tag += std::to_string(std::max(q, 0));
    tag += " width=";
    tag += FloatText(ratio);
    tag += " />";
    return tag;
}

// The colour tag opens before the mark here, and the link end closes it after its own mark, so the
// pressed colour spans both marks and the content between them.
std::string FormatLinkStart(bool pressed, const std::string& colorCode)
{
    if (pressed)
        return "<color=" + colorCode + ">" + std::string(1, kDummy);
    return std::string(1, kDummy);
}

} // namespace

// The default loader reports a null asset at once, before it returns, so a text can be laid out
// with empty images when no loader has been set.
HyperText::LoadFunc HyperText::s_loadFunc = [](const std::string&, LoadFinished onFinish)
{
    if (onFinish)
        onFinish(0, nullptr);
    return 0;
};
HyperText::UnloadFunc HyperText::s_unloadFunc = [](int) {};

HyperText::~HyperText() = default;

std::string HyperText::ImageInfo::ToString() const
{
    return "path: " + path + ", width: " + FloatText(width) + ", height: " + FloatText(height) +
           ", dummyCharIndex: " + std::to_string(dummyCharIndex);
}

std::string HyperText::LinkInfo::ToString() const
{
    return "href: " + href + ", content: " + std::to_string(contentBeginDummyIndex) + "-" +
           std::to_string(contentEndDummyIndex);
}

// The pair is shared by all texts. Ids still held go to whichever unload function is set when they
// are released, so a new pair must be able to take them.
void HyperText::SetResourceLoader(LoadFunc load, UnloadFunc unload)
{
    s_loadFunc = std::move(load);
    s_unloadFunc = std::move(unload);
}

void HyperText::ResetStatics()
{
    SetResourceLoader(
        [](const std::string&, LoadFinished onFinish)
        {
            if (onFinish)
                onFinish(0, nullptr);
            return 0;
        },
        [](int) {});
    m_ImageYOffsetRatio = -0.125f;
    m_ImageYOffsetFixed = 0.0f;
}

// Attributes must appear in the listed order with exactly these separators, because each value is
// consumed together with its end text. OnChangeHyperText reads the values by position, so a change
// to a row needs the matching change there. No start text is the beginning of another, so the
// order of the rows does not affect which one matches.
const std::vector<HyperText::ParseTagInfo>& HyperText::TagTable()
{
    static const std::vector<ParseTagInfo> s_ParseStringTagInfo = {
        {enumParseTag_A_Start, {"a ", ">"}, {{"href=\"", "\""}}},
        {enumParseTag_A_End, {"/a>", ""}, {}},
        {enumParseTag_Image,
         {"image ", "/>"},
         {{"path=\"", "\" "}, {"width=", " "}, {"height=", " "}, {"color=#", " "}}},
        {enumParseTagSprite,
         {"sprite ", "/>"},
         {{"path=\"", "\" "},
          {"prefix=\"", "\" "},
          {"fps=", " "},
          {"width=", " "},
          {"height=", " "},
          {"color=#", " "}}},
    };
    return s_ParseStringTagInfo;
}

// Copies the text and lets the evaluator supply the replacement for each complete tag. The
// evaluator is called in text order, which the running counters in OnChangeHyperText depend on.
std::string HyperText::ParseString(const std::string& text, const ParseMatchEvaluator& evaluator)
{
    std::size_t lt = text.find('<');
    if (lt == std::string::npos)
        return text;
    std::string builder;
    std::vector<std::string> values;
    std::size_t copied = 0;
    bool any = false;
    while (lt != std::string::npos)
    {
        // A tag that starts but fails stays as text, and the search resumes right after its
        // bracket, so a complete tag nested in it is still found.
        std::size_t next = lt + 1;
        for (const ParseTagInfo& tag : TagTable())
        {
            values.clear();
            const long long end = ParseStringOneTag(text, lt + 1, tag, values);
            // An unchanged position means that this tag does not start here, so the next row is
            // tried.
            if (end == static_cast<long long>(lt + 1))
                continue;
            if (end > 0)
            {
                // The plain text since the previous tag goes in before the replacement; copied
                // then moves behind this tag.
                builder.append(text, copied, lt - copied);
                builder += evaluator(tag.tagType, static_cast<int>(end - static_cast<long long>(lt)), values);
                copied = static_cast<std::size_t>(end);
                next = copied;
                any = true;
            }
            break;
        }
        lt = text.find('<', next);
    }
    if (!any)
        return text;
    builder.append(text, copied, std::string::npos);
    return builder;
}

const TextQuadMap& HyperText::Filter()
{
    // The map belongs to one exact text, so a different text rebuilds it. The returned reference
    // must not be kept across a text change.
    if (!tmpMatchCollection || tmpMatchCollection->Text() != GetText())
        tmpMatchCollection.emplace(GetText());
    return *tmpMatchCollection;
}

int HyperText::adapterOstrel2019CharPos(int charPos)
{
    return Filter().CharPosToQuad(charPos);
}

HyperText::LinkClickedEvent& HyperText::onClick()
{
    // Made on first use. OnPointerClick checks for null, so a link click on a text whose event was
    // never asked for raises nothing.
    if (!m_OnClick)
        m_OnClick = std::make_unique<LinkClickedEvent>();
    return *m_OnClick;
}

void HyperText::setHyperText(const std::string& value)
{
    if (value == m_HyperText)
        return;
    OnChangeHyperText(value, false);
}

// setHyperText ignores an equal value, so this is the way to force a new parse and new image loads
// for the same text.
void HyperText::ReapplyHyperText()
{
    OnChangeHyperText(m_HyperText, false);
    SetAllDirty();
}

// Parses the text and applies the result. With colorOnly the fresh lists are thrown away and only
// the text and the image tints change, so link boxes, image objects and loads survive a press.
// Without it, lists and loads are replaced.
void HyperText::OnChangeHyperText(const std::string& newHyperText, bool colorOnly)
{
    // The parse first: a bad text throws before anything changes.
    std::vector<LinkInfo> links;
    std::vector<std::shared_ptr<ImageInfo>> images;
    // The evaluator advances these counters, and the mark counter must rise exactly once for each
    // mark it returns. A link around one image gives the marks 0, 1 and 2: the link stores 0 and
    // 2, the image stores 1.
    int currentLinkIndex = -1;
    int openLinkIndex = -1;
    int currentDummyCharIndex = -1;
    int currentImageIndex = -1;
    const int activated = m_activatedLink;
    const std::string& colorCode = m_ActiveLinkColorCode;
    const std::string parsed = ParseString(
        newHyperText,
        [&](ParseTag tag, int /*matchLen*/, const std::vector<std::string>& values) -> std::string
        {
            switch (tag)
            {
            case enumParseTag_A_Start:
            {
                ++currentLinkIndex;
                openLinkIndex = currentLinkIndex;
                ++currentDummyCharIndex;
                links.push_back({values[0], currentDummyCharIndex, 0, {}});
                return FormatLinkStart(currentLinkIndex == activated && !colorCode.empty(), colorCode);
            }
            case enumParseTag_A_End:
            {
                // An end tag without an open link is dropped and adds no mark, so the numbering
                // stays in step with the text.
                if (openLinkIndex < 0)
                    return {};
                openLinkIndex = -1;
                ++currentDummyCharIndex;
                links[static_cast<std::size_t>(currentLinkIndex)].contentEndDummyIndex =
                    currentDummyCharIndex;
                if (currentLinkIndex == activated && !colorCode.empty())
                    return std::string(1, kDummy) + "</color>";
                return std::string(1, kDummy);
            }
            case enumParseTag_Image:
            case enumParseTagSprite:
            {
                const bool sprite = tag == enumParseTagSprite;
                ++currentDummyCharIndex;
                ++currentImageIndex;
                auto info = std::make_shared<ImageInfo>();
                // v walks the values in the order of the tag table; a sprite has two more than an
                // image, the prefix and the rate, right after the path.
                std::size_t v = 0;
                info->path = values[v++];
                if (sprite)
                {
                    info->prefix = values[v++];
                    info->fps = ParseInteger(values[v++]);
                }
                const int width = ParseInteger(values[v++]);
                const int height = ParseInteger(values[v++]);
                info->color = ParseColour(values[v++]);
                info->width = static_cast<float>(width);
                info->height = static_cast<float>(height);
                // This is -1 for an image outside a link.
                info->linkIndex = openLinkIndex;
                info->dummyCharIndex = currentDummyCharIndex;
                images.push_back(std::move(info));
                return QuadTag(width, height, sprite);
            }
            default:
                return "[wrong match result]";
            }
        });

    tmpMatchCollection.reset();
    m_HyperText = newHyperText;
    // An inactive text only stores its source; OnEnable calls this method again to do the rest.
    if (!IsActiveAndEnabled())
        return;
    std::vector<ResourceLoadIds::Held> previousLoads;
    if (!colorOnly)
    {
        ClearImageList();
        ClearLinkList();
        m_linkInfoList = std::move(links);
        m_imageInfoList = std::move(images);
        // The old loads are taken out here but released at the very end, after the new ones have
        // started, so an asset used by both texts is not given up before it is requested again.
        previousLoads = m_resIds.TakeAll();
        for (std::size_t i = 0; i < m_imageInfoList.size(); ++i)
        {
            const std::shared_ptr<ImageInfo>& info = m_imageInfoList[i];
            // The object in slot i may come from the previous text, so its colour, parent and size
            // are set afresh.
            Ostrel::UI::Image* image = createImage(static_cast<int>(i));
            info->image = image;
            image->SetColor(info->color);
            image->GetTransform()->SetParent(GetTransform(), false);
            if (auto* rect = image->GetRectTransform())
                rect->SetSizeDelta(Vector2(info->width, info->height));
            // A reused object may still carry an animator from an earlier sprite sheet; it stays
            // off until the new asset arrives.
            if (auto* animator = image->GetSceneObject()->GetComponent<SpriteListAnimator>())
                animator->SetEnabled(false);
            // The list owns the info. If the text is replaced before the load finishes, the weak
            // pointer expires and OnImageLoaded ignores the late result.
            const std::weak_ptr<ImageInfo> weakInfo = info;
            m_resIds.Start(s_loadFunc, s_unloadFunc, info->path, this,
                           [this, weakInfo](int /*id*/, Ostrel::Object* asset)
                           { OnImageLoaded(weakInfo, asset); });
        }
    }
    for (const std::shared_ptr<ImageInfo>& info : m_imageInfoList)
    {
        Ostrel::UI::Image* image = info->image.Get();
        if (image == nullptr)
            continue;
        // The test for -1 is needed because images outside links have linkIndex -1 too and would
        // otherwise be tinted while nothing is pressed.
        const bool pressed = m_activatedLink != -1 && info->linkIndex == m_activatedLink;
        image->SetColor(pressed ? m_ActiveImageColor * info->color : info->color);
    }
    SetText(parsed);
    unloadUnusedImage();
    ResourceLoadIds::Release(previousLoads, s_unloadFunc);
}

// The type of the asset decides the outcome: a texture is wrapped in a new sprite, a sprite is
// used as it is, and a template supplies a sprite sheet to animate.
void HyperText::OnImageLoaded(const std::weak_ptr<ImageInfo>& weakInfo, Ostrel::Object* asset)
{
    const std::shared_ptr<ImageInfo> info = weakInfo.lock();
    if (!info)
        return;
    Ostrel::UI::Image* image = info->image.Get();
    if (image != nullptr)
    {
        if (auto* animator = image->GetSceneObject()->GetComponent<SpriteListAnimator>())
            animator->SetEnabled(false);
    }
    if (image == nullptr || asset == nullptr)
        return;
    if (auto* texture = dynamic_cast<Ostrel::Texture2D*>(asset))
    {
        // createdSprite belongs to this info, so an earlier one must be destroyed before the
        // handle is overwritten.
        if (Ostrel::Sprite* stale = info->createdSprite.Get())
        {
            Ostrel::EngineLog::LogError("imageInfo.createdSprite not cleared");
            Ostrel::DestroyImmediate(stale, true);
        }
        Ostrel::Sprite* sprite =
            Ostrel::Sprite::Create(texture,
                                   Ostrel::Rect(0.0f, 0.0f, static_cast<float>(texture->Width()),
                                                static_cast<float>(texture->Height())),
                                   Vector2(0.5f, 0.5f));
        info->createdSprite = sprite;
        image->SetSprite(sprite);
    }
    else if (auto* sprite = dynamic_cast<Ostrel::Sprite*>(asset))
    {
        // This sprite comes from the loader and is only referenced; ClearImageList destroys
        // createdSprite alone.
        info->rawSprite = sprite;
        image->SetSprite(sprite);
    }
    else if (auto* loaded = dynamic_cast<Ostrel::ObjectTemplate*>(asset))
    {
        // A loaded object is a template here: its sprite list is read from
        // a copy, which goes at once.
        SceneObject* copy = Ostrel::Instantiate(loaded);
        const SpriteList* source = copy != nullptr ? copy->GetComponent<SpriteList>() : nullptr;
        if (source == nullptr)
        {
            if (copy != nullptr)
                Ostrel::Object::DestroyImmediate(copy);
            return;
        }
        // The shared pointers are copied first, which keeps the sprite entries alive after the
        // instantiated copy is gone.
        std::vector<std::shared_ptr<SpriteList::OneSprite>> sprites = source->m_sprites;
        Ostrel::Object::DestroyImmediate(copy);
        SceneObject* target = image->GetSceneObject();
        SpriteList* list = target->GetComponent<SpriteList>();
        if (list == nullptr)
            list = target->AddComponent<SpriteList>();
        list->m_sprites = std::move(sprites);
        SpriteListAnimator* animator = target->GetComponent<SpriteListAnimator>();
        if (animator == nullptr)
            animator = target->AddComponent<SpriteListAnimator>();
        // Rate and prefix are set before the animator is enabled and refreshed, so it does not
        // start with the settings of an earlier sheet.
        animator->m_fps = static_cast<float>(info->fps);
        animator->m_spriteNamePrefix = info->prefix;
        animator->SetEnabled(true);
        animator->Refresh();
    }
}

Ostrel::SceneObject* HyperText::createRectTransformObj(const std::string& name) const
{
    SceneObject* made = SceneObject::Create(name, Ostrel::TransformKind::RectLayout);
    if (const SceneObject* shape = m_rectObjectTemplate.Get())
    {
        // The template is a bare rectangle: its copy keeps its layer and
        // rectangle settings.
        made->SetLayer(shape->Layer());
        const auto* from = dynamic_cast<const Ostrel::RectLayoutTransform*>(shape->GetTransform());
        auto* to = dynamic_cast<Ostrel::RectLayoutTransform*>(made->GetTransform());
        if (from != nullptr && to != nullptr)
        {
            to->SetAnchorMin(from->AnchorMin());
            to->SetAnchorMax(from->AnchorMax());
            to->SetPivot(from->Pivot());
            to->SetSizeDelta(from->SizeDelta());
            to->SetAnchoredPosition(from->AnchoredPosition());
        }
    }
    return made;
}

Ostrel::UI::Image* HyperText::createImage(int index)
{
    const auto slot = static_cast<std::size_t>(index);
    if (m_imageList.size() <= slot)
        m_imageList.resize(slot + 1);
    Ostrel::UI::Image* image = m_imageList[slot].Get();
    // The handle is empty for a new slot and also when the object was destroyed elsewhere; both
    // cases get a new object.
    if (image == nullptr)
    {
        SceneObject* obj = createRectTransformObj("HyperImage");
        image = obj->AddComponent<Ostrel::UI::Image>();
        m_imageList[slot] = image;
    }
    else
    {
        image->GetSceneObject()->SetActive(true);
    }
    image->SetRaycastTarget(RaycastTarget());
    if (auto* rect = image->GetRectTransform())
    {
        // With the pivot at the lower left and both anchors at the text's own pivot,
        // UpdateImagePosition can use a vertex position directly as the anchored position.
        rect->SetPivot(Vector2(0.0f, 0.0f));
        const Ostrel::RectLayoutTransform* own = GetRectTransform();
        const Vector2 anchor = own != nullptr ? own->Pivot() : Vector2(0.5f, 0.5f);
        rect->SetAnchorMin(anchor);
        rect->SetAnchorMax(anchor);
    }
    return image;
}

// Slot i belongs to image i, so the objects left over from a text with more images are exactly the
// tail of the list.
void HyperText::unloadUnusedImage()
{
    for (std::size_t i = m_imageInfoList.size(); i < m_imageList.size(); ++i)
    {
        if (Ostrel::UI::Image* image = m_imageList[i].Get())
            Ostrel::Object::Destroy(image->GetSceneObject());
    }
    if (m_imageList.size() > m_imageInfoList.size())
        m_imageList.resize(m_imageInfoList.size());
}

// Destroys the sprites made from textures; the image objects stay in m_imageList for createImage
// to reuse.
void HyperText::ClearImageList()
{
    for (const std::shared_ptr<ImageInfo>& info : m_imageInfoList)
    {
        if (Ostrel::Sprite* sprite = info->createdSprite.Get())
            Ostrel::DestroyImmediate(sprite, true);
        info->createdSprite = nullptr;
    }
    m_imageInfoList.clear();
}

// Queues the change instead of making it, because UpdateImagePosition calls this while the mesh is
// being built; LateUpdate carries it out.
void HyperText::setImageActive(Ostrel::UI::Image* image, bool active)
{
    if (image == nullptr)
        return;
    SceneObject* obj = image->GetSceneObject();
    auto& opposite = active ? m_sceneObjectsToDeactivate : m_sceneObjectsToActivate;
    auto& queue = active ? m_sceneObjectsToActivate : m_sceneObjectsToDeactivate;
    // The last request wins: a show removes a pending hide of the same object, and an object
    // already in the wanted state is not queued.
    std::erase_if(opposite, [obj](const Handle<SceneObject>& h) { return h.Get() == obj; });
    if (obj->ActiveSelf() != active &&
        std::none_of(queue.begin(), queue.end(),
                     [obj](const Handle<SceneObject>& h) { return h.Get() == obj; }))
        queue.emplace_back(obj);
}

void HyperText::LateUpdate()
{
    // The queues are moved out first, so a change queued during a SetActive call waits for the
    // next LateUpdate and cannot alter the list being walked.
    const std::vector<Handle<SceneObject>> activate = std::move(m_sceneObjectsToActivate);
    const std::vector<Handle<SceneObject>> deactivate = std::move(m_sceneObjectsToDeactivate);
    m_sceneObjectsToActivate.clear();
    m_sceneObjectsToDeactivate.clear();
    for (const Handle<SceneObject>& obj : activate)
    {
        if (SceneObject* o = obj.Get())
            o->SetActive(true);
    }
    for (const Handle<SceneObject>& obj : deactivate)
    {
        if (SceneObject* o = obj.Get())
            o->SetActive(false);
    }
}

void HyperText::OnPopulateMesh(std::vector<UIVertex>& vertices)
{
    Text::OnPopulateMesh(vertices);
    if (GetFont() == nullptr)
        return;
    // The link boxes come first because they read quad corners, and UpdateImagePosition collapses
    // the quads of images.
    UpdateLinkRect(vertices);
    UpdateImagePosition(vertices);
}

void HyperText::UpdateImagePosition(std::vector<UIVertex>& vertices)
{
    // With a ratio of -0.125, a fixed part of 0 and font size 24, the shift is -3. Rounding keeps
    // it a whole number.
    const float yOffset =
        std::nearbyint(m_ImageYOffsetFixed + m_ImageYOffsetRatio * static_cast<float>(FontSize()));
    m_filteredString = GetText();
    const long long quadCount = static_cast<long long>(vertices.size() / 4);
    for (std::size_t i = 0; i < m_imageInfoList.size(); ++i)
    {
        const ImageInfo& info = *m_imageInfoList[i];
        const int p = TextGeneratorEx::GetDummyCharPosWithOffset(m_filteredString, info.dummyCharIndex, 1);
        const long long quad =
            static_cast<long long>(adapterOstrel2019CharPos(p)) + static_cast<long long>(i);
        Ostrel::UI::Image* image = info.image.Get();
        // The mark or its quad can be absent, for example when the mesh holds fewer quads than the
        // index needs; the image is then hidden.
        if (p < 0 || quad < 0 || quad >= quadCount)
        {
            setImageActive(image, false);
            continue;
        }
        const auto at = static_cast<std::size_t>(quad) * 4;
        // This corner is copied now because the loop below overwrites it.
        const UIVertex bottomLeft = vertices[at + 3];
        // All four corners move to the first one, so the placeholder has no area and draws
        // nothing, while the vertex count and the indices of later quads stay the same.
        for (std::size_t k = 1; k < 4; ++k)
            vertices[at + k] = vertices[at];
        if (image != nullptr)
        {
            if (auto* rect = image->GetRectTransform())
                rect->SetAnchoredPosition(Vector2(bottomLeft.position.x, bottomLeft.position.y + yOffset));
            setImageActive(image, true);
        }
    }
}

void HyperText::UpdateLinkRect(const std::vector<UIVertex>& vertices)
{
    const long long quadCount = static_cast<long long>(vertices.size() / 4);
    const std::u16string units = Utf16Codec::FromUtf8(GetText());
    // All boxes are cleared in a loop of their own because the returns below can skip later links,
    // whose old boxes would otherwise still catch presses.
    for (LinkInfo& link : m_linkInfoList)
        link.boundsList.clear();
    for (LinkInfo& link : m_linkInfoList)
    {
        m_filteredString = GetText();
        // The offsets 1 and -1 step inwards from the two marks, so that only the content between
        // them is measured.
        const int start =
            TextGeneratorEx::GetDummyCharPosWithOffset(m_filteredString, link.contentBeginDummyIndex, 1);
        const int end =
            TextGeneratorEx::GetDummyCharPosWithOffset(m_filteredString, link.contentEndDummyIndex, -1);
        if (start < 0 || adapterOstrel2019CharPos(start) < 0)
            return;
        // The end is held at the last unit of the text; a negative end means the loop does not run
        // at all.
        const long long last = std::min<long long>(end, static_cast<long long>(units.size()) - 1);
        for (long long pos = start; pos <= last; ++pos)
        {
            const char16_t unit = units[static_cast<std::size_t>(pos)];
            if (unit == u'\x0B' || unit == u'\x0C' || unit == u'\n')
                continue;
            const int quad = Filter().QuadOfUnit(static_cast<int>(pos));
            if (quad < 0)
                continue;
            if (quad >= quadCount)
                return;
            // Corners 0 and 2 of a quad lie opposite each other, so the two points span the whole
            // glyph.
            const Vector3 a = vertices[static_cast<std::size_t>(quad) * 4].position;
            const Vector3 b = vertices[static_cast<std::size_t>(quad) * 4 + 2].position;
            // A glyph joins the current box if its top is more than one unit above the box's
            // bottom. With the bottom at -20, a top of -2 joins, while a top of -24 on the next
            // line starts a new box.
            if (!link.boundsList.empty() && std::max(a.y, b.y) - 1.0f > link.boundsList.back().Min().y)
            {
                link.boundsList.back().Encapsulate(a);
                link.boundsList.back().Encapsulate(b);
            }
            else
            {
                // The depth of 1 gives the box room around the text plane, where findHitLink tests
                // with z at 0.
                Ostrel::Bounds box(a, Vector3(0.0f, 0.0f, 1.0f));
                box.Encapsulate(b);
                link.boundsList.push_back(box);
            }
        }
    }
}

// Links are tested in text order, so the first one wins where boxes overlap; -1 means no hit.
int HyperText::findHitLink(const Vector2& localPos) const
{
    const Vector3 point(localPos.x, localPos.y, 0.0f);
    for (std::size_t i = 0; i < m_linkInfoList.size(); ++i)
    {
        for (const Ostrel::Bounds& box : m_linkInfoList[i].boundsList)
        {
            if (box.Contains(point))
                return static_cast<int>(i);
        }
    }
    return -1;
}

void HyperText::UpdatePressedLink(const Ostrel::Events::PointerEventData& eventData)
{
    const Vector2 screen = eventData.Position();
    Vector3 world(screen.x, screen.y, 0.0f);
    // Without a press camera, the screen position itself serves as the world position.
    if (const Ostrel::Camera* camera = eventData.PressEventCamera())
        world = camera->ScreenToWorldPoint(world);
    const Vector3 local = GetTransform()->InverseTransformPoint(world);
    const int hit = findHitLink(Vector2(local.x, local.y));
    // The text is parsed again only when the pressed link changes, which includes a press that
    // hits no link after one that did.
    if (hit != m_activatedLink)
    {
        m_activatedLink = hit;
        OnChangeHyperText(m_HyperText, true);
    }
}

void HyperText::OnPointerDown(Ostrel::Events::PointerEventData& eventData)
{
    // Forgets the link of the previous press, so a later click cannot report it again.
    m_lastActivatedLink = -1;
    UpdatePressedLink(eventData);
}

void HyperText::OnPointerUp(Ostrel::Events::PointerEventData& /*eventData*/)
{
    // The link is saved before it is cleared, because OnPointerClick reads the saved one once the
    // release has removed the tint.
    m_lastActivatedLink = m_activatedLink;
    if (m_activatedLink != -1)
    {
        m_activatedLink = -1;
        OnChangeHyperText(m_HyperText, true);
    }
}

void HyperText::OnPointerClick(Ostrel::Events::PointerEventData& eventData)
{
    if (m_lastActivatedLink != -1)
    {
        // The list may have been replaced by a shorter one since the press, so the saved index is
        // checked against its present size.
        if (m_lastActivatedLink < static_cast<int>(m_linkInfoList.size()) && m_OnClick)
            m_OnClick->Invoke(m_linkInfoList[static_cast<std::size_t>(m_lastActivatedLink)].href);
        return;
    }
    if (!m_PassNonLinkClick)
        return;
    Ostrel::Transform* parent = GetTransform()->Parent();
    if (parent == nullptr)
        return;
    // The search for a click handler starts at the parent; starting at this object would find this
    // handler again and recurse.
    Ostrel::Events::ExecuteEvents::ExecuteHierarchy<Ostrel::Events::IPointerClickHandler>(
        parent->GetSceneObject(), eventData, &Ostrel::Events::ExecuteEvents::PointerClickHandler);
}

void HyperText::OnEnable()
{
    Text::OnEnable();
    // Applies a text that was set while the component was inactive, and rebuilds the images and
    // loads for an unchanged one.
    OnChangeHyperText(m_HyperText, false);
    SetAllDirty();
}

void HyperText::OnDestroy()
{
    ClearLinkList();
    // Sprites made from loaded textures are destroyed before the loads behind those textures are
    // released.
    ClearImageList();
    m_resIds.ReleaseAll(s_unloadFunc);
    Text::OnDestroy();
}

namespace
{

// Goes through onClick(), so the first access from a script creates the event.
Ostrel::Events::PersistentEventBase* HyperTextOnClick(HyperText& text)
{
    return &text.onClick();
}

} // namespace

// The onClick property has no setter: scripts work with the existing event and do not assign
// another one.
KT_BIND_CLASS(
    HyperText, Ostrel::UI::Text, "Ostrel.UI.HyperText", true,
    LuaBind::Property<&HyperText::hyperText, &HyperText::setHyperText>("hyperText"),
    LuaBind::Property<&HyperText::activeLinkColorCode, &HyperText::setActiveLinkColorCode>(
        "activeLinkColorCode"),
    LuaBind::Property<&HyperText::activeImageColor, &HyperText::setActiveImageColor>("activeImageColor"),
    LuaBind::Property<&HyperText::passNonLinkClick, &HyperText::setPassNonLinkClick>("passNonLinkClick"),
    LuaBind::Property<&HyperTextOnClick, nullptr>("onClick"),
    LuaBind::Property<&HyperText::ImageYOffsetRatio, &HyperText::SetImageYOffsetRatio>("ImageYOffsetRatio"),
    LuaBind::Property<&HyperText::ImageYOffsetFixed, &HyperText::SetImageYOffsetFixed>("ImageYOffsetFixed"),
    LuaBind::StaticMethod<&HyperText::SetRectTemplate>("SetRectTemplate"),
    LuaBind::Extension<&EventHandlerFromLua<&HyperText::OnPointerDown>::Call>("OnPointerDown"),
    LuaBind::Extension<&EventHandlerFromLua<&HyperText::OnPointerUp>::Call>("OnPointerUp"),
    LuaBind::Extension<&EventHandlerFromLua<&HyperText::OnPointerClick>::Call>("OnPointerClick"),
    LuaBind::Method<&HyperText::ReapplyHyperText>("ReapplyHyperText"),
    LuaBind::Method<&HyperText::OnHyperTextChangeColor>("OnHyperTextChangeColor"));
