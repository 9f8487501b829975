// The UI package's classes for object templates.
#include "platform/canvas/UIPackage.h"

#include "platform/canvas/AspectRatioFitter.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/CanvasScaler.h"
#include "platform/canvas/ContentSizeFitter.h"
#include "platform/canvas/Dropdown.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/GridLayoutGroup.h"
#include "platform/canvas/HorizontalOrVerticalLayoutGroup.h"
#include "platform/canvas/InputField.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/Toggle.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"

#include <stdexcept>

namespace Ostrel::UI
{

namespace
{

using Properties = TemplateComponents::Properties;

// Reads an enum setting as its number and checks it against 0 to last, inclusive, before the
// caller casts it. With last 2, "2" passes and "3" or "-1" throws. The bound is written at the
// call, so an enum that gains a value needs its call changed too.
int EnumValue(const std::string& key, const std::string& value, int last)
{
    const int number = TemplateComponents::ToInt(key, value);
    if (number < 0 || number > last)
        throw std::invalid_argument("template setting " + key + " out of range: " + value);
    return number;
}

// Applies the settings in the order the properties list them. An unknown key throws, which leaves
// the settings before it applied and those after it unread.
void ConfigureCanvas(Component& component, const Properties& properties)
{
    // The cast is unchecked. It holds because Register pairs this function with the Canvas type,
    // and the other configure functions rely on their own pairing in the same way.
    auto& canvas = static_cast<Canvas&>(component);
    for (const auto& [key, value] : properties)
    {
        // Keys are matched exactly, including case, so "SortingOrder" would end in the throw
        // below.
        if (key == "overrideSorting")
            canvas.SetOverrideSorting(TemplateComponents::ToBool(key, value));
        else if (key == "sortingOrder")
            canvas.SetSortingOrder(TemplateComponents::ToInt(key, value));
        else if (key == "renderMode")
            canvas.SetRenderMode(static_cast<RenderMode>(EnumValue(key, value, 2)));
        else if (key == "planeDistance")
            canvas.SetPlaneDistance(TemplateComponents::ToFloat(key, value));
        else
            throw std::invalid_argument("unknown Canvas setting " + key);
    }
}

// Same pattern as ConfigureCanvas: one setter per key, applied at once, and a throw for a key the
// group does not know.
void ConfigureCanvasGroup(Component& component, const Properties& properties)
{
    auto& group = static_cast<CanvasGroup&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "alpha")
            group.SetAlpha(TemplateComponents::ToFloat(key, value));
        else if (key == "interactable")
            group.SetInteractable(TemplateComponents::ToBool(key, value));
        else if (key == "blocksRaycasts")
            group.SetBlocksRaycasts(TemplateComponents::ToBool(key, value));
        else if (key == "ignoreParentGroups")
            group.SetIgnoreParentGroups(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown CanvasGroup setting " + key);
    }
}

void ConfigureLayoutElement(Component& component, const Properties& properties)
{
    // A key that is absent from the template calls no setter, so the element keeps the value it
    // was constructed with.
    auto& element = static_cast<LayoutElement&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "ignoreLayout")
            element.SetIgnoreLayout(TemplateComponents::ToBool(key, value));
        else if (key == "minWidth")
            element.SetMinWidth(TemplateComponents::ToFloat(key, value));
        else if (key == "minHeight")
            element.SetMinHeight(TemplateComponents::ToFloat(key, value));
        else if (key == "preferredWidth")
            element.SetPreferredWidth(TemplateComponents::ToFloat(key, value));
        else if (key == "preferredHeight")
            element.SetPreferredHeight(TemplateComponents::ToFloat(key, value));
        else if (key == "flexibleWidth")
            element.SetFlexibleWidth(TemplateComponents::ToFloat(key, value));
        else if (key == "flexibleHeight")
            element.SetFlexibleHeight(TemplateComponents::ToFloat(key, value));
        else if (key == "layoutPriority")
            element.SetLayoutPriority(TemplateComponents::ToInt(key, value));
        else
            throw std::invalid_argument("unknown LayoutElement setting " + key);
    }
}

// The settings every layout group takes; false for another key.
bool ConfigureLayoutGroupBase(LayoutGroup& group, const std::string& key, const std::string& value)
{
    // Works on a copy of the whole padding, so a key for one side leaves the other three as they
    // were. Padding of 5 on each side with paddingLeft 12 becomes 12, 5, 5, 5.
    RectOffset padding = group.Padding();
    if (key == "paddingLeft")
        padding.left = TemplateComponents::ToInt(key, value);
    else if (key == "paddingRight")
        padding.right = TemplateComponents::ToInt(key, value);
    else if (key == "paddingTop")
        padding.top = TemplateComponents::ToInt(key, value);
    else if (key == "paddingBottom")
        padding.bottom = TemplateComponents::ToInt(key, value);
    else if (key == "childAlignment")
        group.SetChildAlignment(static_cast<TextAnchor>(EnumValue(key, value, 8)));
    else
        return false;
    // Reached for childAlignment too, where it writes back the padding unchanged. An unknown key
    // has already returned false and touches nothing.
    group.SetPadding(padding);
    // True tells the caller that the key is used up and must not go on to its own list, where it
    // would count as unknown.
    return true;
}

// Serves both the horizontal and the vertical group through their common base, so a key added here
// becomes valid in templates of both.
void ConfigureLinearGroup(Component& component, const Properties& properties)
{
    auto& group = static_cast<HorizontalOrVerticalLayoutGroup&>(component);
    for (const auto& [key, value] : properties)
    {
        // The shared layout keys are tried first. A key reaches the throw below when neither the
        // shared list nor this one knows it.
        if (ConfigureLayoutGroupBase(group, key, value))
            continue;
        if (key == "spacing")
            group.SetSpacing(TemplateComponents::ToFloat(key, value));
        else if (key == "childForceExpandWidth")
            group.SetChildForceExpandWidth(TemplateComponents::ToBool(key, value));
        else if (key == "childForceExpandHeight")
            group.SetChildForceExpandHeight(TemplateComponents::ToBool(key, value));
        else if (key == "childControlWidth")
            group.SetChildControlWidth(TemplateComponents::ToBool(key, value));
        else if (key == "childControlHeight")
            group.SetChildControlHeight(TemplateComponents::ToBool(key, value));
        else if (key == "childScaleWidth")
            group.SetChildScaleWidth(TemplateComponents::ToBool(key, value));
        else if (key == "childScaleHeight")
            group.SetChildScaleHeight(TemplateComponents::ToBool(key, value));
        else if (key == "reverseArrangement")
            group.SetReverseArrangement(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown layout group setting " + key);
    }
}

// Takes the shared layout keys plus the grid's own. Width and height, and the two spacings, are
// separate keys in a template but pairs in the component.
void ConfigureGridGroup(Component& component, const Properties& properties)
{
    auto& grid = static_cast<GridLayoutGroup&>(component);
    for (const auto& [key, value] : properties)
    {
        if (ConfigureLayoutGroupBase(grid, key, value))
            continue;
        // Read again for each key because the loop writes both pairs back at its end. With a cell
        // of 100 x 100, cellWidth 80 stores 80 x 100, and a following cellHeight 40 starts from
        // that and stores 80 x 40.
        Vector2 cell = grid.CellSize();
        Vector2 spacing = grid.Spacing();
        if (key == "cellWidth")
            cell.x = TemplateComponents::ToFloat(key, value);
        else if (key == "cellHeight")
            cell.y = TemplateComponents::ToFloat(key, value);
        else if (key == "spacingX")
            spacing.x = TemplateComponents::ToFloat(key, value);
        else if (key == "spacingY")
            spacing.y = TemplateComponents::ToFloat(key, value);
        else if (key == "startCorner")
            grid.SetStartCorner(static_cast<GridLayoutGroup::Corner>(EnumValue(key, value, 3)));
        else if (key == "startAxis")
            grid.SetStartAxis(static_cast<GridLayoutGroup::Axis>(EnumValue(key, value, 1)));
        else if (key == "constraint")
            grid.SetConstraint(static_cast<GridLayoutGroup::Constraint>(EnumValue(key, value, 2)));
        else if (key == "constraintCount")
            grid.SetConstraintCount(TemplateComponents::ToInt(key, value));
        else
            throw std::invalid_argument("unknown GridLayoutGroup setting " + key);
        // Both pairs are written after each key of the grid's own, also after startCorner or
        // constraint, where they carry the values just read and change nothing.
        grid.SetCellSize(cell);
        grid.SetSpacing(spacing);
    }
}

void ConfigureContentSizeFitter(Component& component, const Properties& properties)
{
    auto& fitter = static_cast<ContentSizeFitter&>(component);
    for (const auto& [key, value] : properties)
    {
        // Both directions take the same modes, numbers 0 to 2; a higher number throws before the
        // cast.
        if (key == "horizontalFit")
            fitter.SetHorizontalFit(static_cast<ContentSizeFitter::FitMode>(EnumValue(key, value, 2)));
        else if (key == "verticalFit")
            fitter.SetVerticalFit(static_cast<ContentSizeFitter::FitMode>(EnumValue(key, value, 2)));
        else
            throw std::invalid_argument("unknown ContentSizeFitter setting " + key);
    }
}

void ConfigureAspectRatioFitter(Component& component, const Properties& properties)
{
    auto& fitter = static_cast<AspectRatioFitter&>(component);
    // The mode and the ratio are passed on one at a time in the order listed, so the fitter may
    // hold a new mode with its former ratio until the next key is read.
    for (const auto& [key, value] : properties)
    {
        if (key == "aspectMode")
            fitter.SetAspectMode(static_cast<AspectRatioFitter::AspectMode>(EnumValue(key, value, 4)));
        else if (key == "aspectRatio")
            fitter.SetAspectRatio(TemplateComponents::ToFloat(key, value));
        else
            throw std::invalid_argument("unknown AspectRatioFitter setting " + key);
    }
}

// Takes a single key. The loop still visits the whole list, so a misspelled second key is reported
// and not silently dropped.
void ConfigureMask(Component& component, const Properties& properties)
{
    auto& mask = static_cast<Mask&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "showMaskGraphic")
            mask.SetShowMaskGraphic(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown Mask setting " + key);
    }
}

void ConfigureRectMask(Component& component, const Properties& properties)
{
    auto& mask = static_cast<RectMask2D&>(component);
    // Collected over the whole loop and stored once at the end, unlike the layout groups' padding,
    // which is stored per key. Sides without a key keep their present value.
    Vector4 padding = mask.Padding();
    for (const auto& [key, value] : properties)
    {
        // The sides map to the vector as x left, y bottom, z right, w top. Bottom comes before
        // top, so do not reorder these to match the layout groups' RectOffset.
        if (key == "paddingLeft")
            padding.x = TemplateComponents::ToFloat(key, value);
        else if (key == "paddingBottom")
            padding.y = TemplateComponents::ToFloat(key, value);
        else if (key == "paddingRight")
            padding.z = TemplateComponents::ToFloat(key, value);
        else if (key == "paddingTop")
            padding.w = TemplateComponents::ToFloat(key, value);
        else
            throw std::invalid_argument("unknown RectMask2D setting " + key);
    }
    // A throw in the loop skips this line, so a bad key leaves the mask's padding wholly
    // unchanged.
    mask.SetPadding(padding);
}

void ConfigureScaler(Component& component, const Properties& properties)
{
    auto& scaler = static_cast<CanvasScaler&>(component);
    // The two reference sides come as separate keys, so they are gathered here. A template that
    // gives just referenceWidth keeps the present height.
    Vector2 reference = scaler.ReferenceResolution();
    for (const auto& [key, value] : properties)
    {
        // The two modes go to the scaler as they are read, while the reference resolution waits
        // until after the loop. After a throw the modes may be changed but the resolution is not.
        if (key == "scaleMode")
            scaler.SetUiScaleMode(static_cast<CanvasScaler::ScaleMode>(EnumValue(key, value, 2)));
        else if (key == "matchMode")
            scaler.SetScreenMatchMode(static_cast<CanvasScaler::ScreenMatchMode>(EnumValue(key, value, 2)));
        else if (key == "referenceWidth")
            reference.x = TemplateComponents::ToFloat(key, value);
        else if (key == "referenceHeight")
            reference.y = TemplateComponents::ToFloat(key, value);
        else
            throw std::invalid_argument("unknown CanvasScaler setting " + key);
    }
    scaler.SetReferenceResolution(reference);
}

// The one setting that images, raw images and texts have in common. It returns false for another
// key and leaves it to the caller to report, so the error can name the component.
bool ConfigureGraphic(Graphic& graphic, const std::string& key, const std::string& value)
{
    if (key != "raycastTarget")
        return false;
    graphic.SetRaycastTarget(TemplateComponents::ToBool(key, value));
    return true;
}

void ConfigureImage(Component& component, const Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        // The cast goes to Graphic because no setting of the image itself is taken: any key other
        // than raycastTarget throws.
        if (!ConfigureGraphic(static_cast<Graphic&>(component), key, value))
            throw std::invalid_argument("unknown Image setting " + key);
    }
}

// Does the same as ConfigureImage but names RawImage in the error, which is why the two are
// registered separately.
void ConfigureRawImage(Component& component, const Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        if (!ConfigureGraphic(static_cast<Graphic&>(component), key, value))
            throw std::invalid_argument("unknown RawImage setting " + key);
    }
}

// The loaded font of the name; none (with a warning) when no font of that
// name is loaded.
Font* FindFont(const std::string& name)
{
    // Searches the loaded fonts on each call and takes the first whose name matches exactly. If
    // two loaded fonts share a name, the order of the search decides between them.
    for (Font* font : Object::FindAllObjectsOfType<Font>())
    {
        if (font->Name() == name)
            return font;
    }
    // A missing font is a warning and not an error, so the rest of the template still loads. The
    // null then clears the text's font, and OnPopulateMesh adds no vertices until a font is set.
    EngineLog::LogWarning("Text: no loaded font " + name);
    return nullptr;
}

// Hands each setting to the matching setter of Text, which does nothing when the value is already
// in place and marks the text dirty otherwise.
void ConfigureText(Component& component, const Properties& properties)
{
    auto& text = static_cast<Text&>(component);
    for (const auto& [key, value] : properties)
    {
        // The value is used as it stands, without conversion, so an empty string is a valid text.
        if (key == "text")
            text.SetText(value);
        else if (key == "font")
            text.SetFont(FindFont(value));
        else if (key == "fontSize")
            text.SetFontSize(TemplateComponents::ToInt(key, value));
        else if (key == "fontStyle")
            text.SetFontStyle(static_cast<FontStyle>(EnumValue(key, value, 3)));
        else if (key == "alignment")
            text.SetAlignment(static_cast<TextAnchor>(EnumValue(key, value, 8)));
        else if (key == "richText")
            text.SetSupportRichText(TemplateComponents::ToBool(key, value));
        else if (key == "bestFit")
            text.SetResizeTextForBestFit(TemplateComponents::ToBool(key, value));
        else if (key == "minSize")
            text.SetResizeTextMinSize(TemplateComponents::ToInt(key, value));
        else if (key == "maxSize")
            text.SetResizeTextMaxSize(TemplateComponents::ToInt(key, value));
        else if (key == "alignByGeometry")
            text.SetAlignByGeometry(TemplateComponents::ToBool(key, value));
        else if (key == "horizontalOverflow")
            text.SetHorizontalOverflow(static_cast<HorizontalWrapMode>(EnumValue(key, value, 1)));
        else if (key == "verticalOverflow")
            text.SetVerticalOverflow(static_cast<VerticalWrapMode>(EnumValue(key, value, 1)));
        else if (key == "lineSpacing")
            text.SetLineSpacing(TemplateComponents::ToFloat(key, value));
        else if (!ConfigureGraphic(text, key, value))
            throw std::invalid_argument("unknown Text setting " + key);
    }
}

void ConfigureButton(Component& component, const Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        // Checked before the cast and the conversion, so an unknown key is reported by its name
        // and not as a bad bool.
        if (key != "interactable")
            throw std::invalid_argument("unknown Button setting " + key);
        static_cast<Button&>(component).SetInteractable(TemplateComponents::ToBool(key, value));
    }
}

void ConfigureSlider(Component& component, const Properties& properties)
{
    // The limits, the whole-number setting and the value are applied in the order the template
    // lists them, so the setter for the value sees whatever limits have been set up to then.
    auto& slider = static_cast<Slider&>(component);
    for (const auto& [key, value] : properties)
    {
        // The value is set through the setter without notification, as a toggle's is, because
        // building an object from a template is not a change made by the user.
        if (key == "interactable")
            slider.SetInteractable(TemplateComponents::ToBool(key, value));
        else if (key == "minValue")
            slider.SetMinValue(TemplateComponents::ToFloat(key, value));
        else if (key == "maxValue")
            slider.SetMaxValue(TemplateComponents::ToFloat(key, value));
        else if (key == "wholeNumbers")
            slider.SetWholeNumbers(TemplateComponents::ToBool(key, value));
        else if (key == "value")
            slider.SetValueWithoutNotify(TemplateComponents::ToFloat(key, value));
        else
            throw std::invalid_argument("unknown Slider setting " + key);
    }
}

void ConfigureToggle(Component& component, const Properties& properties)
{
    // A template's isOn does not raise the value-changed event. Set still applies the group rules,
    // so if the toggle and its group are active, switching it on switches the others off, also
    // without events.
    auto& toggle = static_cast<Toggle&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "interactable")
            toggle.SetInteractable(TemplateComponents::ToBool(key, value));
        else if (key == "isOn")
            toggle.SetIsOnWithoutNotify(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown Toggle setting " + key);
    }
}

void ConfigureToggleGroup(Component& component, const Properties& properties)
{
    for (const auto& [key, value] : properties)
    {
        // Stored straight into the group without checking its state. The rule is enforced when the
        // group starts or is enabled and when a toggle changes.
        if (key != "allowSwitchOff")
            throw std::invalid_argument("unknown ToggleGroup setting " + key);
        static_cast<ToggleGroup&>(component).SetAllowSwitchOff(TemplateComponents::ToBool(key, value));
    }
}

// Takes the template context as well, since the content, viewport and scrollbar values refer to
// other objects of the template and have to be looked up.
void ConfigureScrollRect(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& scroll = static_cast<ScrollRect&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "horizontal")
            scroll.SetHorizontal(TemplateComponents::ToBool(key, value));
        else if (key == "vertical")
            scroll.SetVertical(TemplateComponents::ToBool(key, value));
        else if (key == "content" || key == "viewport")
        {
            // One branch serves both keys because the lookup and the check are the same; the key
            // is tested again below to choose the setter.
            SceneObject* node = context.Object(key, value);
            // Keeps two cases apart: no node gives a null rectangle that is passed on to the
            // setter, while a node with another kind of transform also gives null but is refused
            // by the next test.
            auto* rect = node != nullptr ? dynamic_cast<RectLayoutTransform*>(node->GetTransform()) : nullptr;
            if (node != nullptr && rect == nullptr)
                throw std::invalid_argument("ScrollRect setting " + key + " names no layout rectangle");
            // Reached with a rectangle, or with null when the lookup gave no node.
            if (key == "content")
                scroll.SetContent(rect);
            else
                scroll.SetViewport(rect);
        }
        else if (key == "verticalScrollbar")
            scroll.SetVerticalScrollbar(context.ComponentAt<Scrollbar>(key, value));
        else
            throw std::invalid_argument("unknown ScrollRect setting " + key);
    }
}

} // namespace

// Opens the file's own function to callers outside it, so a component configured there takes the
// same keys and throws the same errors. The component must be a horizontal or vertical layout
// group, as the cast inside is unchecked.
void UIPackage::ConfigureLineGroup(Component& component, const TemplateComponents::Properties& properties)
{
    ConfigureLinearGroup(component, properties);
}

// As ConfigureLineGroup, for a component that is a GridLayoutGroup.
void UIPackage::ConfigureGrid(Component& component, const TemplateComponents::Properties& properties)
{
    ConfigureGridGroup(component, properties);
}

// Accepts raycastTarget alone, like the Image entry in Register. The component has to derive from
// Graphic.
void UIPackage::ConfigureImageSettings(Component& component, const TemplateComponents::Properties& properties)
{
    ConfigureImage(component, properties);
}

// Ties the component names used in templates to their types and, where there are settings, to the
// function that applies them. Each function casts without a check, so a name, its type and its
// function must be changed together.
void UIPackage::Register()
{
    // Registered without a function, like the raycaster, the event system, the input module, the
    // input field, the scrollbar and the dropdown: this file defines no settings for them.
    TemplateComponents::Register("Camera", ComponentType::Of<Camera>());
    TemplateComponents::Register("Canvas", ComponentType::Of<Canvas>(), &ConfigureCanvas);
    TemplateComponents::Register("CanvasGroup", ComponentType::Of<CanvasGroup>(), &ConfigureCanvasGroup);
    TemplateComponents::Register("LayoutElement", ComponentType::Of<LayoutElement>(),
                                 &ConfigureLayoutElement);
    // The horizontal and vertical groups are separate types under separate names but share one
    // function, which casts to their common base.
    TemplateComponents::Register("HorizontalLayoutGroup", ComponentType::Of<HorizontalLayoutGroup>(),
                                 &ConfigureLinearGroup);
    TemplateComponents::Register("VerticalLayoutGroup", ComponentType::Of<VerticalLayoutGroup>(),
                                 &ConfigureLinearGroup);
    TemplateComponents::Register("GridLayoutGroup", ComponentType::Of<GridLayoutGroup>(),
                                 &ConfigureGridGroup);
    TemplateComponents::Register("ContentSizeFitter", ComponentType::Of<ContentSizeFitter>(),
                                 &ConfigureContentSizeFitter);
    TemplateComponents::Register("AspectRatioFitter", ComponentType::Of<AspectRatioFitter>(),
                                 &ConfigureAspectRatioFitter);
    TemplateComponents::Register("Mask", ComponentType::Of<Mask>(), &ConfigureMask);
    // Has its own function, because it takes four padding keys where Mask takes showMaskGraphic.
    TemplateComponents::Register("RectMask2D", ComponentType::Of<RectMask2D>(), &ConfigureRectMask);
    TemplateComponents::Register("CanvasScaler", ComponentType::Of<CanvasScaler>(), &ConfigureScaler);
    TemplateComponents::Register("GraphicRaycaster", ComponentType::Of<GraphicRaycaster>());
    TemplateComponents::Register("EventSystem", ComponentType::Of<Events::EventSystem>());
    TemplateComponents::Register("StandaloneInputModule", ComponentType::Of<Events::StandaloneInputModule>());
    TemplateComponents::Register("Image", ComponentType::Of<Image>(), &ConfigureImage);
    TemplateComponents::Register("RawImage", ComponentType::Of<RawImage>(), &ConfigureRawImage);
    TemplateComponents::Register("Text", ComponentType::Of<Text>(), &ConfigureText);
    TemplateComponents::Register("Button", ComponentType::Of<Button>(), &ConfigureButton);
    TemplateComponents::Register("Slider", ComponentType::Of<Slider>(), &ConfigureSlider);
    TemplateComponents::Register("Toggle", ComponentType::Of<Toggle>(), &ConfigureToggle);
    TemplateComponents::Register("ToggleGroup", ComponentType::Of<ToggleGroup>(), &ConfigureToggleGroup);
    TemplateComponents::Register("InputField", ComponentType::Of<InputField>());
    TemplateComponents::Register("Scrollbar", ComponentType::Of<Scrollbar>());
    TemplateComponents::Register("Dropdown", ComponentType::Of<Dropdown>());
    // The one function registered here that also receives the template context, which it needs to
    // find the objects its settings name.
    TemplateComponents::Register("ScrollRect", ComponentType::Of<ScrollRect>(), &ConfigureScrollRect);
}

} // namespace Ostrel::UI
