// The object-template settings of the layout helpers and small components.
#include "ui/LayoutHelperTemplates.h"

#include "platform/canvas/UIPackage.h"
#include "platform/engine/TemplateComponents.h"
#include "ui/EdgeAnchor.h"
#include "ui/HoleMask.h"
#include "ui/LayoutGroups.h"
#include "ui/RectSnaps.h"
#include "ui/ReferLayoutElement.h"
#include "ui/SceneObjectCloner.h"
#include "ui/SmallComponents.h"
#include "ui/SyncCanvasVisibility.h"

#include <stdexcept>

namespace
{

using namespace Ostrel;
using Properties = TemplateComponents::Properties;
using TC = TemplateComponents;

// Turns the textual key/value settings of object templates into calls on UI components. Register
// ties a component name to its type and, where it has settings, to one of the functions here,
// which casts the component to that type and applies the pairs in the order given. References to
// other objects are resolved through the template context. An unknown key or a number outside an
// enumeration raises std::invalid_argument, and the pairs before it stay applied; only the linear
// group passes unknown keys on.
TextAnchor Anchor(const std::string& key, const std::string& value)
{
    const int v = TC::ToInt(key, value);
    if (v < 0 || v > 8)
        throw std::invalid_argument(key + " must lie in 0-8");
    return static_cast<TextAnchor>(v);
}

// Null both when the context yields no object and when that object's transform is not a rectangle
// one; callers pass that null on as the target.
RectLayoutTransform* RectAt(const TemplateContext& context, const std::string& key, const std::string& path)
{
    SceneObject* obj = context.Object(key, path);
    return obj != nullptr ? dynamic_cast<RectLayoutTransform*>(obj->GetTransform()) : nullptr;
}

void ConfigureLinear(Component& component, const Properties& properties)
{
    auto& group = static_cast<UI::LinearLayoutGroup&>(component);
    // Collects the keys not handled here, in their original order, for the stock line group code.
    Properties stock;
    for (const auto& [key, value] : properties)
    {
        if (key == "Orientation")
        {
            const int v = TC::ToInt(key, value);
            // Checked before the cast because a cast accepts any integer: "3" selects the last
            // enumerator, "4" is refused.
            if (v < 0 || v > 3)
                throw std::invalid_argument("Orientation must lie in 0-3");
            group.SetOrientation(static_cast<UI::LinearLayoutOrientation>(v));
        }
        else if (key == "SplitSetting")
            group.SetSplitSetting(TC::ToBool(key, value));
        else if (key == "horizontalSpacing")
            group.SetHorizontalSpacing(TC::ToFloat(key, value));
        else if (key == "verticalSpacing")
            group.SetVerticalSpacing(TC::ToFloat(key, value));
        else if (key == "horizontalChildAlignment")
            group.SetHorizontalChildAlignment(Anchor(key, value));
        else if (key == "verticalChildAlignment")
            group.SetVerticalChildAlignment(Anchor(key, value));
        else if (key == "horizontalChildForceExpandWidth")
            group.SetHorizontalChildForceExpandWidth(TC::ToBool(key, value));
        else if (key == "verticalChildForceExpandWidth")
            group.SetVerticalChildForceExpandWidth(TC::ToBool(key, value));
        else if (key == "horizontalChildForceExpandHeight")
            group.SetHorizontalChildForceExpandHeight(TC::ToBool(key, value));
        else if (key == "verticalChildForceExpandHeight")
            group.SetVerticalChildForceExpandHeight(TC::ToBool(key, value));
        else
            stock.emplace_back(key, value);
    }
    // Runs after the loop, so stock settings are applied last wherever they stood in the template.
    // When SplitSetting is on, the group's first Update still copies the split set over its
    // inherited padding, spacing, alignment and expansion.
    UI::UIPackage::ConfigureLineGroup(component, stock);
}

// Each limit and its enable flag are separate keys, and nothing here links them: a template that
// gives minWidth should give enableMinWidth as well.
void ConfigureRefer(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& element = static_cast<UI::ReferLayoutElement&>(component);
    for (const auto& [key, value] : properties)
    {
        // The path must lead to a RectContent component, not just to an object.
        if (key == "referRectContent")
            element.SetReferRectContent(context.ComponentAt<UI::RectContent>(key, value));
        else if (key == "ignoreLayout")
            element.SetIgnoreLayout(TC::ToBool(key, value));
        else if (key == "enableMinWidth")
            element.SetEnableMinWidth(TC::ToBool(key, value));
        else if (key == "minWidth")
            element.SetMinWidth(TC::ToFloat(key, value));
        else if (key == "enableMaxWidth")
            element.SetEnableMaxWidth(TC::ToBool(key, value));
        else if (key == "maxWidth")
            element.SetMaxWidth(TC::ToFloat(key, value));
        else if (key == "widthBias")
            element.SetWidthBias(TC::ToFloat(key, value));
        else if (key == "enableMinHeight")
            element.SetEnableMinHeight(TC::ToBool(key, value));
        else if (key == "minHeight")
            element.SetMinHeight(TC::ToFloat(key, value));
        else if (key == "enableMaxHeight")
            element.SetEnableMaxHeight(TC::ToBool(key, value));
        else if (key == "maxHeight")
            element.SetMaxHeight(TC::ToFloat(key, value));
        else if (key == "heightBias")
            element.SetHeightBias(TC::ToFloat(key, value));
        else
            throw std::invalid_argument("unknown ReferLayoutElement setting " + key);
    }
}

void ConfigureEdgeAnchor(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& anchor = static_cast<UI::EdgeAnchor&>(component);
    // Pairs each key prefix with the anchor it fills, so the three suffixes need handling only
    // once. The pointers lead into the component, so writes through them take effect directly.
    const std::pair<const char*, UI::EdgeAnchor::AnchorPoint*> edges[] = {
        {"left", &anchor.leftAnchor},
        {"right", &anchor.rightAnchor},
        {"bottom", &anchor.bottomAnchor},
        {"top", &anchor.topAnchor},
    };
    for (const auto& [key, value] : properties)
    {
        bool done = false;
        for (const auto& [edge, point] : edges)
        {
            // A std::string is needed for the concatenations below. For "topAbsolute" the left,
            // right and bottom rounds match nothing and continue; the top round stores the integer
            // in topAnchor.absolute.
            const std::string name = edge;
            if (key == name + "Target")
                point->target = RectAt(context, key, value);
            else if (key == name + "Relative")
                point->relative = TC::ToFloat(key, value);
            else if (key == name + "Absolute")
                point->absolute = TC::ToInt(key, value);
            else
                continue;
            // The inner break leaves only the edge loop, so this flag tells the outer loop that
            // the key has been used and must not reach the unknown-key error.
            done = true;
            break;
        }
        if (done)
            continue;
        if (key == "updateAnchors")
        {
            const int v = TC::ToInt(key, value);
            if (v < 0 || v > 2)
                throw std::invalid_argument("updateAnchors must lie in 0-2");
            anchor.updateAnchors = static_cast<UI::EdgeAnchor::AnchorUpdate>(v);
        }
        else
            throw std::invalid_argument("unknown EdgeAnchor setting " + key);
    }
}

// Serves both ResizedSnap and ScaledSnap through their common base, so a key added here becomes
// valid for both.
void ConfigureSnap(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& snap = static_cast<UI::RectSnapBase&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "Target")
            snap.SetTarget(RectAt(context, key, value));
        else if (key == "RunOnlyOnce")
            snap.SetRunOnlyOnce(TC::ToBool(key, value));
        else
            throw std::invalid_argument("unknown snap setting " + key);
    }
}

void ConfigureCloner(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& cloner = static_cast<SceneObjectCloner&>(component);
    for (const auto& [key, value] : properties)
    {
        // Takes the scene object itself, so unlike the snap targets a template object needs no
        // rectangle transform.
        if (key == "Template")
            cloner.SetTemplate(context.Object(key, value));
        else if (key == "ItemCount")
            cloner.SetInitialItemCount(TC::ToInt(key, value));
        else if (key == "IsDestroyDisappearedItems")
            cloner.SetIsDestroyDisappearedItems(TC::ToBool(key, value));
        else
            throw std::invalid_argument("unknown SceneObjectCloner setting " + key);
    }
}

// The target goes through RectAt and may therefore be null. HideWhenTargetDeactive is a plain
// field, so writing it triggers nothing, while the other two go through setters.
void ConfigureSync(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& sync = static_cast<OstrelAssist::SyncCanvasVisibility&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "Target")
            sync.SetTarget(RectAt(context, key, value));
        else if (key == "AlphaTweenSpeed")
            sync.SetAlphaTweenSpeed(TC::ToFloat(key, value));
        else if (key == "HideWhenTargetDeactive")
            sync.HideWhenTargetDeactive = TC::ToBool(key, value);
        else
            throw std::invalid_argument("unknown SyncCanvasVisibility setting " + key);
    }
}

void ConfigureToggled(Component& component, const Properties& properties, const TemplateContext& context)
{
    auto& toggled = static_cast<UI::ToggledObjects&>(component);
    for (const auto& [key, value] : properties)
    {
        // Rejecting other keys first lets the choice below treat everything that is not "activate"
        // as "deactivate".
        if (key != "activate" && key != "deactivate")
            throw std::invalid_argument("unknown ToggledObjects setting " + key);
        auto& list = key == "activate" ? toggled.activate : toggled.deactivate;
        // Each key replaces its whole list, so if "activate" appears twice the later one wins
        // instead of adding to the first.
        list.clear();
        for (SceneObject* obj : context.Objects(key, value))
            list.emplace_back(obj);
    }
}

} // namespace

// The type given with each name must fit the static_cast in its function, since that cast is
// unchecked: pairing a function with an unrelated type would compile and then write to the wrong
// object.
void LayoutHelperTemplates::Register()
{
    TC::Register("LinearLayoutGroup", ComponentType::Of<UI::LinearLayoutGroup>(), &ConfigureLinear);
    // The grid adds no settings of its own, so the stock grid function is used as it is.
    TC::Register("AlignmentGridLayoutGroup", ComponentType::Of<UI::AlignmentGridLayoutGroup>(),
                 &UI::UIPackage::ConfigureGrid);
    TC::Register("ReferLayoutElement", ComponentType::Of<UI::ReferLayoutElement>(), &ConfigureRefer);
    // Registered without a function, like HoleMask, SubPanel and RectTransformDebugger below,
    // because this file defines no settings for it.
    TC::Register("RectContent", ComponentType::Of<UI::RectContent>());
    TC::Register("EdgeAnchor", ComponentType::Of<UI::EdgeAnchor>(), &ConfigureEdgeAnchor);
    TC::Register("ResizedSnap", ComponentType::Of<UI::ResizedSnap>(), &ConfigureSnap);
    TC::Register("ScaledSnap", ComponentType::Of<UI::ScaledSnap>(), &ConfigureSnap);
    TC::Register("SceneObjectCloner", ComponentType::Of<SceneObjectCloner>(), &ConfigureCloner);
    TC::Register("SyncCanvasVisibility", ComponentType::Of<OstrelAssist::SyncCanvasVisibility>(),
                 &ConfigureSync);
    TC::Register("ToggledObjects", ComponentType::Of<UI::ToggledObjects>(), &ConfigureToggled);
    // Uses the stock image settings function, so CoverImage has no keys of its own here.
    TC::Register("CoverImage", ComponentType::Of<UI::CoverImage>(), &UI::UIPackage::ConfigureImageSettings);
    TC::Register("HoleMask", ComponentType::Of<HoleMask>());
    TC::Register("SubPanel", ComponentType::Of<UI::SubPanel>());
    TC::Register("RectTransformDebugger", ComponentType::Of<UI::RectTransformDebugger>());
}
