// Descriptors and Lua members of the UI canvas package stand-in's types.
// The members are the settings and values the scripts read and set; the
// components' events reach Lua through the callbacks' store.
#include "luabridge/CanvasHostTypes.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"

#include <string>

using namespace Ostrel;

namespace
{

// Gives the address of the event that the button's accessor refers to, not a copy, so what a
// script does to it acts on that very event. The return type is the common event base, as in the
// other event helpers here, whatever the concrete event class of the widget.
Events::PersistentEventBase* ButtonOnClick(UI::Button& button)
{
    return &button.OnClick();
}

// The value events of the widgets, and the toggle's click.
template <class T> Events::PersistentEventBase* OnValueChangedOf(T& widget)
{
    return &widget.OnValueChanged();
}
// Kept apart from the template above because a toggle has two events: this one feeds "onClick",
// while OnValueChangedOf<UI::Toggle> feeds "onValueChanged".
Events::PersistentEventBase* ToggleOnClick(UI::Toggle& toggle)
{
    return &toggle.OnClick();
}
// Feeds "onEndEdit"; the field's other event, for changes of its value, goes through
// OnValueChangedOf.
Events::PersistentEventBase* InputFieldOnEndEdit(UI::InputField& field)
{
    return &field.OnEndEdit();
}

// The settings of the layout groups, on each bound group class.
template <class G> TextAnchor ChildAlignmentOf(G& g)
{
    return g.ChildAlignment();
}
// The accessors are templates on the group class so that the self parameter has exactly the type
// being bound. The alignment pair is used with two classes, LayoutGroup and
// HorizontalOrVerticalLayoutGroup.
template <class G> void SetChildAlignmentOf(G& g, TextAnchor value)
{
    g.SetChildAlignment(value);
}
// Used for the line groups through the macro below. The grid group binds its own Spacing and
// SetSpacing directly, so a change here does not reach it.
template <class G> float SpacingOf(G& g)
{
    return g.Spacing();
}
template <class G> void SetSpacingOf(G& g, float value)
{
    g.SetSpacing(value);
}
// From here on come four pairs of accessors: expansion and control, each split into width and
// height. They all carry a bool and differ by a word in their names, so a getter joined with the
// wrong setter would still compile; check the pairs by eye when changing them.
template <class G> bool ForceExpandWidthOf(G& g)
{
    return g.ChildForceExpandWidth();
}
template <class G> void SetForceExpandWidthOf(G& g, bool value)
{
    g.SetChildForceExpandWidth(value);
}
template <class G> bool ForceExpandHeightOf(G& g)
{
    return g.ChildForceExpandHeight();
}
template <class G> void SetForceExpandHeightOf(G& g, bool value)
{
    g.SetChildForceExpandHeight(value);
}
// Whether the group controls a child's width is a setting of its own, read and written apart from
// the width expansion above.
template <class G> bool ControlWidthOf(G& g)
{
    return g.ChildControlWidth();
}
template <class G> void SetControlWidthOf(G& g, bool value)
{
    g.SetChildControlWidth(value);
}
template <class G> bool ControlHeightOf(G& g)
{
    return g.ChildControlHeight();
}
template <class G> void SetControlHeightOf(G& g, bool value)
{
    g.SetChildControlHeight(value);
}

// The layout requests as scripts make them: the rectangle is needed.
RectLayoutTransform& RequireRect(RectLayoutTransform* rect)
{
    // The error names argument 1 because both callers take the rectangle as their sole argument.
    // The expected type's name is read from its descriptor, so the message follows the descriptor
    // if that name changes. The exception leaves before the layout code is called.
    if (rect == nullptr)
        throw LuaArgError(1, std::string(TypeOf<RectLayoutTransform>().FullName()),
                          LuaArgError::Kind::ExpectedType);
    return *rect;
}
// Takes a pointer and not a reference, so that a null rectangle reaches RequireRect and becomes an
// argument error for the script. The rebuilder itself is then called with a rectangle that is not
// null.
void MarkLayoutForRebuildFromLua(RectLayoutTransform* rect)
{
    UI::LayoutRebuilder::MarkLayoutForRebuild(&RequireRect(rect));
}
// Has the same null rule as MarkLayoutForRebuildFromLua, but calls the rebuilder's immediate
// entry.
void ForceRebuildLayoutImmediateFromLua(RectLayoutTransform* rect)
{
    UI::LayoutRebuilder::ForceRebuildLayoutImmediate(&RequireRect(rect));
}

} // namespace

// Expands to six properties parted by commas, with no comma after the last, so it can stand as the
// final item of a KT_BIND_CLASS member list. A property added at the end needs a comma on the line
// before it and a backslash on each line but the last. G must offer all the accessors that the
// templates above call.
#define KT_LINE_GROUP_MEMBERS(G)                                                                             \
    LuaBind::Property<&ChildAlignmentOf<G>, &SetChildAlignmentOf<G>>("childAlignment"),                      \
        LuaBind::Property<&SpacingOf<G>, &SetSpacingOf<G>>("spacing"),                                       \
        LuaBind::Property<&ForceExpandWidthOf<G>, &SetForceExpandWidthOf<G>>("childForceExpandWidth"),       \
        LuaBind::Property<&ForceExpandHeightOf<G>, &SetForceExpandHeightOf<G>>("childForceExpandHeight"),    \
        LuaBind::Property<&ControlWidthOf<G>, &SetControlWidthOf<G>>("childControlWidth"),                   \
        LuaBind::Property<&ControlHeightOf<G>, &SetControlHeightOf<G>>("childControlHeight")

// Has no members; the descriptor gives the type a name and a place under HostObject. The false
// flag is the one the font below also carries, where it goes with not being registered.
KT_HOST_TYPE_INFO(ILuaOstrelEventHandler, HostObject, "ILuaOstrelEventHandler", false);

// Every camera property here has both a getter and a setter. The second argument is the base
// class, so what is common to behaviours belongs in that descriptor and is not repeated here.
KT_BIND_CLASS(Ostrel::Camera, Ostrel::Behaviour, "Ostrel.Camera", true,
              LuaBind::Property<&Camera::Depth, &Camera::SetDepth>("depth"),
              LuaBind::Property<&Camera::BackgroundColor, &Camera::SetBackgroundColor>("backgroundColor"),
              LuaBind::Property<&Camera::CullingMask, &Camera::SetCullingMask>("cullingMask"),
              LuaBind::Property<&Camera::Orthographic, &Camera::SetOrthographic>("orthographic"),
              LuaBind::Property<&Camera::OrthographicSize, &Camera::SetOrthographicSize>("orthographicSize"),
              LuaBind::Property<&Camera::NearClipPlane, &Camera::SetNearClipPlane>("nearClipPlane"),
              LuaBind::Property<&Camera::FarClipPlane, &Camera::SetFarClipPlane>("farClipPlane"));

// isRootCanvas and rootCanvas have no setter, so scripts can only read them. ForceUpdateCanvases
// is bound as a static method and takes no canvas as self.
KT_BIND_CLASS(Ostrel::Canvas, Ostrel::Behaviour, "Ostrel.Canvas", true,
              LuaBind::Property<&Canvas::WorldCamera, &Canvas::SetWorldCamera>("worldCamera"),
              LuaBind::Property<&Canvas::ScaleFactor, &Canvas::SetScaleFactor>("scaleFactor"),
              LuaBind::Property<&Canvas::OverrideSorting, &Canvas::SetOverrideSorting>("overrideSorting"),
              LuaBind::Property<&Canvas::SortingOrder, &Canvas::SetSortingOrder>("sortingOrder"),
              LuaBind::Property<&Canvas::PlaneDistance, &Canvas::SetPlaneDistance>("planeDistance"),
              LuaBind::Property<&Canvas::IsRootCanvas, nullptr>("isRootCanvas"),
              LuaBind::Property<&Canvas::RootCanvas, nullptr>("rootCanvas"),
              LuaBind::StaticMethod<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases"));

// The C++ class lies in the UI namespace, but its Lua name is "Ostrel.CanvasGroup", without "UI".
// Scripts that look the type up by name depend on this spelling.
KT_BIND_CLASS(
    Ostrel::UI::CanvasGroup, Ostrel::Behaviour, "Ostrel.CanvasGroup", true,
    LuaBind::Property<&UI::CanvasGroup::GetAlpha, &UI::CanvasGroup::SetAlpha>("alpha"),
    LuaBind::Property<&UI::CanvasGroup::Interactable, &UI::CanvasGroup::SetInteractable>("interactable"),
    LuaBind::Property<&UI::CanvasGroup::BlocksRaycasts, &UI::CanvasGroup::SetBlocksRaycasts>(
        "blocksRaycasts"),
    LuaBind::Property<&UI::CanvasGroup::IgnoreParentGroups, &UI::CanvasGroup::SetIgnoreParentGroups>(
        "ignoreParentGroups"));
// Insets of a rectangle (a layout group's padding), a value: a changed copy
// is set back where it came from.
KT_BIND_CLASS(Ostrel::RectOffset, HostObject, "Ostrel.RectOffset", true, LuaBind::Ctor<RectOffset>(),
              LuaBind::Ctor<RectOffset, int, int, int, int>(), LuaBind::Field<&RectOffset::left>("left"),
              LuaBind::Field<&RectOffset::right>("right"), LuaBind::Field<&RectOffset::top>("top"),
              LuaBind::Field<&RectOffset::bottom>("bottom"),
              LuaBind::Property<&RectOffset::Horizontal, nullptr>("horizontal"),
              LuaBind::Property<&RectOffset::Vertical, nullptr>("vertical"));

// The base of the event and widget descriptors below. IsActive is bound as a method, so a script
// must call it; reading it without parentheses gives the function, which is always true in a Lua
// condition.
KT_BIND_CLASS(Ostrel::Events::UIBehaviour, Ostrel::Behaviour, "Ostrel.Events.UIBehaviour", true,
              LuaBind::Method<&Events::UIBehaviour::IsActive>("IsActive"));
// current can be assigned as well as read, so a script can change which event system is the
// current one.
KT_BIND_CLASS(Ostrel::Events::EventSystem, Ostrel::Events::UIBehaviour, "Ostrel.Events.EventSystem", true,
              LuaBind::Property<&Events::EventSystem::Current, &Events::EventSystem::SetCurrent>("current"));
// A base without members and with the flag false; it stands here so that StandaloneInputModule can
// name it as its parent.
KT_HOST_TYPE_INFO(Ostrel::Events::BaseInputModule, Ostrel::Events::UIBehaviour,
                  "Ostrel.Events.BaseInputModule", false);
// Adds a type name and no members of its own; what scripts can use on it comes from its bases.
KT_BIND_CLASS(Ostrel::Events::StandaloneInputModule, Ostrel::Events::BaseInputModule,
              "Ostrel.Events.StandaloneInputModule", true);
// The common parent of the two raycasters below, likewise without members and with the flag false.
KT_HOST_TYPE_INFO(Ostrel::Events::BaseRaycaster, Ostrel::Events::UIBehaviour, "Ostrel.Events.BaseRaycaster",
                  false);

// This scaleFactor is the scaler's own setting, bound to the scaler's accessors. The canvas has a
// property of the same name with accessors of its own, so scripts must mind which component they
// hold.
KT_BIND_CLASS(
    Ostrel::UI::CanvasScaler, Ostrel::Events::UIBehaviour, "Ostrel.UI.CanvasScaler", true,
    LuaBind::Property<&UI::CanvasScaler::ReferenceResolution, &UI::CanvasScaler::SetReferenceResolution>(
        "referenceResolution"),
    LuaBind::Property<&UI::CanvasScaler::MatchWidthOrHeight, &UI::CanvasScaler::SetMatchWidthOrHeight>(
        "matchWidthOrHeight"),
    LuaBind::Property<&UI::CanvasScaler::ScaleFactor, &UI::CanvasScaler::SetScaleFactor>("scaleFactor"));
KT_BIND_CLASS(Ostrel::UI::GraphicRaycaster, Ostrel::Events::BaseRaycaster, "Ostrel.UI.GraphicRaycaster",
              true);
// eventMask is the setting a script writes; finalEventMask has no setter and is read from the
// raycaster.
KT_BIND_CLASS(Ostrel::Events::Physics2DRaycaster, Ostrel::Events::BaseRaycaster,
              "Ostrel.Events.Physics2DRaycaster", true,
              LuaBind::Property<&Events::Physics2DRaycaster::EventMask,
                                &Events::Physics2DRaycaster::SetEventMask>("eventMask"),
              LuaBind::Property<&Events::Physics2DRaycaster::FinalEventMask, nullptr>("finalEventMask"));

// The base of the images and the text, so colour, raycast target and the dirty calls are bound
// once, here. The three dirty calls are methods for scripts that need to ask for an update
// themselves. canvas can be read but not assigned.
KT_BIND_CLASS(Ostrel::UI::Graphic, Ostrel::Events::UIBehaviour, "Ostrel.UI.Graphic", true,
              LuaBind::Property<&UI::Graphic::GetColor, &UI::Graphic::SetColor>("color"),
              LuaBind::Method<&UI::Graphic::SetAllDirty>("SetAllDirty"),
              LuaBind::Method<&UI::Graphic::SetVerticesDirty>("SetVerticesDirty"),
              LuaBind::Method<&UI::Graphic::SetLayoutDirty>("SetLayoutDirty"),
              LuaBind::Property<&UI::Graphic::RaycastTarget, &UI::Graphic::SetRaycastTarget>("raycastTarget"),
              LuaBind::Property<&UI::Graphic::GetCanvas, nullptr>("canvas"));
// Stands between Graphic and the concrete graphics to add maskable; Image, RawImage and Text name
// it as their base.
KT_BIND_CLASS(
    Ostrel::UI::MaskableGraphic, Ostrel::UI::Graphic, "Ostrel.UI.MaskableGraphic", true,
    LuaBind::Property<&UI::MaskableGraphic::Maskable, &UI::MaskableGraphic::SetMaskable>("maskable"));
// An Image shows a sprite and a RawImage a texture. The two are siblings under MaskableGraphic, so
// neither has the other's property.
KT_BIND_CLASS(Ostrel::UI::Image, Ostrel::UI::MaskableGraphic, "Ostrel.UI.Image", true,
              LuaBind::Property<&UI::Image::GetSprite, &UI::Image::SetSprite>("sprite"));
KT_BIND_CLASS(Ostrel::UI::RawImage, Ostrel::UI::MaskableGraphic, "Ostrel.UI.RawImage", true,
              LuaBind::Property<&UI::RawImage::GetTexture, &UI::RawImage::SetTexture>("texture"));
// The font a text lays out in; reached through texts, not registered.
KT_BIND_CLASS(Ostrel::Font, Ostrel::Object, "Ostrel.Font", false,
              LuaBind::Property<&Font::FontSize, nullptr>("fontSize"),
              LuaBind::Property<&Font::Dynamic, nullptr>("dynamic"));
// "MaxVisibleCharacters" begins with a capital, unlike the other properties of this class. Lua
// names are case-sensitive, so scripts must write it exactly so, and changing it would break them.
// The last three properties, pixelsPerUnit and the two preferred sizes, have no setter: they are
// results read from the text, not settings.
KT_BIND_CLASS(
    Ostrel::UI::Text, Ostrel::UI::MaskableGraphic, "Ostrel.UI.Text", true,
    LuaBind::Property<&UI::Text::GetText, &UI::Text::SetText>("text"),
    LuaBind::Property<&UI::Text::GetFont, &UI::Text::SetFont>("font"),
    LuaBind::Property<&UI::Text::FontSize, &UI::Text::SetFontSize>("fontSize"),
    LuaBind::Property<&UI::Text::GetFontStyle, &UI::Text::SetFontStyle>("fontStyle"),
    LuaBind::Property<&UI::Text::ResizeTextForBestFit, &UI::Text::SetResizeTextForBestFit>(
        "resizeTextForBestFit"),
    LuaBind::Property<&UI::Text::ResizeTextMinSize, &UI::Text::SetResizeTextMinSize>("resizeTextMinSize"),
    LuaBind::Property<&UI::Text::ResizeTextMaxSize, &UI::Text::SetResizeTextMaxSize>("resizeTextMaxSize"),
    LuaBind::Property<&UI::Text::Alignment, &UI::Text::SetAlignment>("alignment"),
    LuaBind::Property<&UI::Text::AlignByGeometry, &UI::Text::SetAlignByGeometry>("alignByGeometry"),
    LuaBind::Property<&UI::Text::SupportRichText, &UI::Text::SetSupportRichText>("supportRichText"),
    LuaBind::Property<&UI::Text::HorizontalOverflow, &UI::Text::SetHorizontalOverflow>("horizontalOverflow"),
    LuaBind::Property<&UI::Text::VerticalOverflow, &UI::Text::SetVerticalOverflow>("verticalOverflow"),
    LuaBind::Property<&UI::Text::LineSpacing, &UI::Text::SetLineSpacing>("lineSpacing"),
    LuaBind::Property<&UI::Text::MaxVisibleCharacters, &UI::Text::SetMaxVisibleCharacters>(
        "MaxVisibleCharacters"),
    LuaBind::Property<&UI::Text::PixelsPerUnit, nullptr>("pixelsPerUnit"),
    LuaBind::Property<&UI::Text::PreferredWidth, nullptr>("preferredWidth"),
    LuaBind::Property<&UI::Text::PreferredHeight, nullptr>("preferredHeight"));

// Two names that differ in more than case: interactable is a property that reads and writes the
// widget's own setting, while IsInteractable is a method that must be called and takes its answer
// from the C++ method of that name. The widgets below that derive from Selectable share both.
KT_BIND_CLASS(
    Ostrel::UI::Selectable, Ostrel::Events::UIBehaviour, "Ostrel.UI.Selectable", true,
    LuaBind::Property<&UI::Selectable::Interactable, &UI::Selectable::SetInteractable>("interactable"),
    LuaBind::Method<&UI::Selectable::IsInteractable>("IsInteractable"));
// onClick has no setter: a script works on the event it reads and cannot put another in its place.
// Press lets a script call the button's own press method.
KT_BIND_CLASS(Ostrel::UI::Button, Ostrel::UI::Selectable, "Ostrel.UI.Button", true,
              LuaBind::Property<&ButtonOnClick, nullptr>("onClick"),
              LuaBind::Method<&UI::Button::Press>("Press"));
// The value can be written in two ways: assigning value runs SetValue, while the method runs
// SetValueWithoutNotify. normalizedValue can only be read, so a script that wants to move the
// slider by a share must work out the value from minValue and maxValue. With limits 10 and 30, a
// quarter of the way is 10 + 0.25 * 20 = 15.
KT_BIND_CLASS(Ostrel::UI::Slider, Ostrel::UI::Selectable, "Ostrel.UI.Slider", true,
              LuaBind::Property<&UI::Slider::MinValue, &UI::Slider::SetMinValue>("minValue"),
              LuaBind::Property<&UI::Slider::MaxValue, &UI::Slider::SetMaxValue>("maxValue"),
              LuaBind::Property<&UI::Slider::WholeNumbers, &UI::Slider::SetWholeNumbers>("wholeNumbers"),
              LuaBind::Property<&UI::Slider::Value, &UI::Slider::SetValue>("value"),
              LuaBind::Property<&UI::Slider::NormalizedValue, nullptr>("normalizedValue"),
              LuaBind::Method<&UI::Slider::SetValueWithoutNotify>("SetValueWithoutNotify"));

// Both events are read-only properties and come through the helpers above. group can be assigned,
// which lets a script move a toggle to another ToggleGroup. As with the slider, there is a plain
// assignment, isOn, and a method that goes through the WithoutNotify call.
KT_BIND_CLASS(Ostrel::UI::Toggle, Ostrel::UI::Selectable, "Ostrel.UI.Toggle", true,
              LuaBind::Property<&UI::Toggle::IsOn, &UI::Toggle::SetIsOn>("isOn"),
              LuaBind::Property<&UI::Toggle::Group, &UI::Toggle::SetGroup>("group"),
              LuaBind::Property<&OnValueChangedOf<UI::Toggle>, nullptr>("onValueChanged"),
              LuaBind::Property<&ToggleOnClick, nullptr>("onClick"),
              LuaBind::Method<&UI::Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify"));
// allowSwitchOff is a property; AnyTogglesOn and SetAllTogglesOff are methods and need a call.
KT_BIND_CLASS(Ostrel::UI::ToggleGroup, Ostrel::Events::UIBehaviour, "Ostrel.UI.ToggleGroup", true,
              LuaBind::Property<&UI::ToggleGroup::AllowSwitchOff, &UI::ToggleGroup::SetAllowSwitchOff>(
                  "allowSwitchOff"),
              LuaBind::Method<&UI::ToggleGroup::AnyTogglesOn>("AnyTogglesOn"),
              LuaBind::Method<&UI::ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff"));
// Focus is changed by the Activate and Deactivate methods, since isFocused has no setter. Of the
// two events, onValueChanged uses the shared template and onEndEdit a helper of its own.
KT_BIND_CLASS(Ostrel::UI::InputField, Ostrel::UI::Selectable, "Ostrel.UI.InputField", true,
              LuaBind::Property<&UI::InputField::GetText, &UI::InputField::SetText>("text"),
              LuaBind::Property<&UI::InputField::IsFocused, nullptr>("isFocused"),
              LuaBind::Property<&OnValueChangedOf<UI::InputField>, nullptr>("onValueChanged"),
              LuaBind::Property<&InputFieldOnEndEdit, nullptr>("onEndEdit"),
              LuaBind::Method<&UI::InputField::ActivateInputField>("ActivateInputField"),
              LuaBind::Method<&UI::InputField::DeactivateInputField>("DeactivateInputField"));
// The plus sign in the Lua name marks a class nested in Dropdown, where C++ writes "::"; the name
// must be matched as it stands. A script makes an option empty and then sets text, or passes the
// text to the constructor.
KT_BIND_CLASS(Ostrel::UI::Dropdown::OptionData, HostObject, "Ostrel.UI.Dropdown+OptionData", true,
              LuaBind::Ctor<UI::Dropdown::OptionData>(),
              LuaBind::Ctor<UI::Dropdown::OptionData, std::string>(),
              LuaBind::Field<&UI::Dropdown::OptionData::text>("text"));
// options has no setter, so a script cannot assign a whole new list; ClearOptions is the bound way
// to empty it. value can be assigned, or set through SetValueWithoutNotify.
KT_BIND_CLASS(Ostrel::UI::Dropdown, Ostrel::UI::Selectable, "Ostrel.UI.Dropdown", true,
              LuaBind::Property<&UI::Dropdown::Value, &UI::Dropdown::SetValue>("value"),
              LuaBind::Property<&UI::Dropdown::Options, nullptr>("options"),
              LuaBind::Property<&OnValueChangedOf<UI::Dropdown>, nullptr>("onValueChanged"),
              LuaBind::Method<&UI::Dropdown::ClearOptions>("ClearOptions"),
              LuaBind::Method<&UI::Dropdown::SetValueWithoutNotify>("SetValueWithoutNotify"));
// value, size and numberOfSteps are independent settings, each with its own accessor pair.
// onValueChanged uses the same template as the other widgets.
KT_BIND_CLASS(
    Ostrel::UI::Scrollbar, Ostrel::UI::Selectable, "Ostrel.UI.Scrollbar", true,
    LuaBind::Property<&UI::Scrollbar::Value, &UI::Scrollbar::SetValue>("value"),
    LuaBind::Property<&UI::Scrollbar::Size, &UI::Scrollbar::SetSize>("size"),
    LuaBind::Property<&UI::Scrollbar::NumberOfSteps, &UI::Scrollbar::SetNumberOfSteps>("numberOfSteps"),
    LuaBind::Property<&OnValueChangedOf<UI::Scrollbar>, nullptr>("onValueChanged"));
// Derives from UIBehaviour and not from Selectable, so it has no interactable property. The scroll
// position can be reached as a whole through normalizedPosition or one axis at a time through the
// two longer names. In C++ the plain Horizontal and Vertical accessors belong to the properties of
// those names, not to the position.
KT_BIND_CLASS(
    Ostrel::UI::ScrollRect, Ostrel::Events::UIBehaviour, "Ostrel.UI.ScrollRect", true,
    LuaBind::Property<&UI::ScrollRect::Horizontal, &UI::ScrollRect::SetHorizontal>("horizontal"),
    LuaBind::Property<&UI::ScrollRect::Vertical, &UI::ScrollRect::SetVertical>("vertical"),
    LuaBind::Property<&UI::ScrollRect::NormalizedPosition, &UI::ScrollRect::SetNormalizedPosition>(
        "normalizedPosition"),
    LuaBind::Property<&UI::ScrollRect::HorizontalNormalizedPosition,
                      &UI::ScrollRect::SetHorizontalNormalizedPosition>("horizontalNormalizedPosition"),
    LuaBind::Property<&UI::ScrollRect::VerticalNormalizedPosition,
                      &UI::ScrollRect::SetVerticalNormalizedPosition>("verticalNormalizedPosition"),
    LuaBind::Property<&UI::ScrollRect::Content, &UI::ScrollRect::SetContent>("content"),
    LuaBind::Property<&UI::ScrollRect::Viewport, &UI::ScrollRect::SetViewport>("viewport"),
    LuaBind::Property<&UI::ScrollRect::Velocity, &UI::ScrollRect::SetVelocity>("velocity"),
    LuaBind::Property<&UI::ScrollRect::VerticalScrollbar, &UI::ScrollRect::SetVerticalScrollbar>(
        "verticalScrollbar"),
    LuaBind::Property<&OnValueChangedOf<UI::ScrollRect>, nullptr>("onValueChanged"));

// From here on, class names without "Ostrel::" are found through the using directive at the top,
// while the Lua names keep the full prefix. padding is a RectOffset value, so a script changes it
// in three steps: local p = group.padding; p.left = 10; group.padding = p. Without the last step
// the group keeps its old insets.
KT_BIND_CLASS(UI::LayoutGroup, Events::UIBehaviour, "Ostrel.UI.LayoutGroup", true,
              LuaBind::Property<&ChildAlignmentOf<UI::LayoutGroup>, &SetChildAlignmentOf<UI::LayoutGroup>>(
                  "childAlignment"),
              LuaBind::Property<&UI::LayoutGroup::Padding, &UI::LayoutGroup::SetPadding>("padding"));
// childAlignment is bound here again by the macro, although LayoutGroup has it too, with this
// class as the self type.
KT_BIND_CLASS(UI::HorizontalOrVerticalLayoutGroup, UI::LayoutGroup,
              "Ostrel.UI.HorizontalOrVerticalLayoutGroup", true,
              KT_LINE_GROUP_MEMBERS(UI::HorizontalOrVerticalLayoutGroup));
// Members common to both line groups belong in the shared base above; this descriptor and the
// horizontal one add just their names.
KT_BIND_CLASS(UI::VerticalLayoutGroup, UI::HorizontalOrVerticalLayoutGroup, "Ostrel.UI.VerticalLayoutGroup",
              true);
KT_BIND_CLASS(UI::HorizontalLayoutGroup, UI::HorizontalOrVerticalLayoutGroup,
              "Ostrel.UI.HorizontalLayoutGroup", true);
// Sits directly under LayoutGroup, so it gets childAlignment and padding from there but none of
// the line groups' expand and control settings. constraint and constraintCount are separate
// properties, so a script that changes the kind of constraint sets the count in a second
// assignment.
KT_BIND_CLASS(
    UI::GridLayoutGroup, UI::LayoutGroup, "Ostrel.UI.GridLayoutGroup", true,
    LuaBind::Property<&UI::GridLayoutGroup::CellSize, &UI::GridLayoutGroup::SetCellSize>("cellSize"),
    LuaBind::Property<&UI::GridLayoutGroup::Spacing, &UI::GridLayoutGroup::SetSpacing>("spacing"),
    LuaBind::Property<&UI::GridLayoutGroup::GetConstraint, &UI::GridLayoutGroup::SetConstraint>("constraint"),
    LuaBind::Property<&UI::GridLayoutGroup::ConstraintCount, &UI::GridLayoutGroup::SetConstraintCount>(
        "constraintCount"),
    LuaBind::Property<&UI::GridLayoutGroup::StartCorner, &UI::GridLayoutGroup::SetStartCorner>("startCorner"),
    LuaBind::Property<&UI::GridLayoutGroup::StartAxis, &UI::GridLayoutGroup::SetStartAxis>("startAxis"));
// The two axes are fitted independently, each with its own mode.
KT_BIND_CLASS(UI::ContentSizeFitter, Events::UIBehaviour, "Ostrel.UI.ContentSizeFitter", true,
              LuaBind::Property<&UI::ContentSizeFitter::HorizontalFit,
                                &UI::ContentSizeFitter::SetHorizontalFit>("horizontalFit"),
              LuaBind::Property<&UI::ContentSizeFitter::VerticalFit, &UI::ContentSizeFitter::SetVerticalFit>(
                  "verticalFit"));
// The mode and the ratio are set separately; assigning aspectRatio leaves the choice of mode to
// aspectMode.
KT_BIND_CLASS(UI::AspectRatioFitter, Events::UIBehaviour, "Ostrel.UI.AspectRatioFitter", true,
              LuaBind::Property<&UI::AspectRatioFitter::GetAspectMode, &UI::AspectRatioFitter::SetAspectMode>(
                  "aspectMode"),
              LuaBind::Property<&UI::AspectRatioFitter::AspectRatio, &UI::AspectRatioFitter::SetAspectRatio>(
                  "aspectRatio"));
// The minimum, preferred and flexible sizes each come as a width and a height. The preferred sizes
// can be assigned here, unlike the properties of the same names on Text, which are read-only.
KT_BIND_CLASS(
    UI::LayoutElement, Events::UIBehaviour, "Ostrel.UI.LayoutElement", true,
    LuaBind::Property<&UI::LayoutElement::IgnoreLayout, &UI::LayoutElement::SetIgnoreLayout>("ignoreLayout"),
    LuaBind::Property<&UI::LayoutElement::MinWidth, &UI::LayoutElement::SetMinWidth>("minWidth"),
    LuaBind::Property<&UI::LayoutElement::MinHeight, &UI::LayoutElement::SetMinHeight>("minHeight"),
    LuaBind::Property<&UI::LayoutElement::PreferredWidth, &UI::LayoutElement::SetPreferredWidth>(
        "preferredWidth"),
    LuaBind::Property<&UI::LayoutElement::PreferredHeight, &UI::LayoutElement::SetPreferredHeight>(
        "preferredHeight"),
    LuaBind::Property<&UI::LayoutElement::FlexibleWidth, &UI::LayoutElement::SetFlexibleWidth>(
        "flexibleWidth"),
    LuaBind::Property<&UI::LayoutElement::FlexibleHeight, &UI::LayoutElement::SetFlexibleHeight>(
        "flexibleHeight"),
    LuaBind::Property<&UI::LayoutElement::LayoutPriority, &UI::LayoutElement::SetLayoutPriority>(
        "layoutPriority"));
// Binds no constructor and no instance members: both entries are static and called on the class,
// so the rectangle is argument 1, the number that RequireRect reports. They go through the FromLua
// wrappers; binding the rebuilder's functions directly would lose the null check.
KT_BIND_CLASS(Ostrel::UI::LayoutRebuilder, HostObject, "Ostrel.UI.LayoutRebuilder", true,
              LuaBind::StaticMethod<&MarkLayoutForRebuildFromLua>("MarkLayoutForRebuild"),
              LuaBind::StaticMethod<&ForceRebuildLayoutImmediateFromLua>("ForceRebuildLayoutImmediate"));
// showMaskGraphic is a setting to assign; MaskEnabled is a method, so a script has to call it to
// get the answer.
KT_BIND_CLASS(Ostrel::UI::Mask, Ostrel::Events::UIBehaviour, "Ostrel.UI.Mask", true,
              LuaBind::Property<&UI::Mask::ShowMaskGraphic, &UI::Mask::SetShowMaskGraphic>("showMaskGraphic"),
              LuaBind::Method<&UI::Mask::MaskEnabled>("MaskEnabled"));
