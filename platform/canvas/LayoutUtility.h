// LayoutUtility: the sizes a rectangle's layout elements give it. For each
// size the enabled elements on the object are asked in order; a negative
// value gives nothing, the highest priority that gives a value decides and,
// at equal priority, the largest value wins. An element that ignores layout
// leaves the object out (every size 0). The preferred size is at least the
// minimum size.
#pragma once

namespace Ostrel
{
class Component;
class RectLayoutTransform;
} // namespace Ostrel

namespace Ostrel::UI
{

class ILayoutElement;

class LayoutUtility
{
public:
    // axis 0 horizontal, 1 vertical.
    static float GetMinSize(const RectLayoutTransform& rect, int axis);
    static float GetPreferredSize(const RectLayoutTransform& rect, int axis);
    static float GetFlexibleSize(const RectLayoutTransform& rect, int axis);
    static float GetMinWidth(const RectLayoutTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectLayoutTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectLayoutTransform& rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectLayoutTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectLayoutTransform& rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectLayoutTransform& rect) { return GetFlexibleSize(rect, 1); }

    // The value of property for rect's elements by the rule above,
    // defaultValue when none gives one.
    using Property = float (ILayoutElement::*)() const;
    static float GetLayoutProperty(const RectLayoutTransform& rect, Property property, float defaultValue);

    // Whether a layout interface on component acts: a component that is not
    // a behaviour always, a behaviour while active and enabled.
    static bool IsInForce(const Component* component);

    // Whether rect's enabled elements ask to leave it out of its group.
    static bool IgnoresLayout(const RectLayoutTransform& rect);
};

} // namespace Ostrel::UI
