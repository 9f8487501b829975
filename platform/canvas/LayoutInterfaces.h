// The interfaces of the layout system: an element that reports sizes, a
// controller that sets the rectangles of itself (self controller) or of its
// children (group), and an element that asks to be left out.
#pragma once

namespace Ostrel::UI
{

// The layout rebuild asks for the horizontal inputs of every element, then
// sets the horizontal layout, then the same vertically.
class ILayoutElement
{
public:
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float MinWidth() const = 0;
    virtual float PreferredWidth() const = 0;
    virtual float FlexibleWidth() const = 0;
    virtual float MinHeight() const = 0;
    virtual float PreferredHeight() const = 0;
    virtual float FlexibleHeight() const = 0;
    // Among the elements on one object, the highest priority that gives a
    // value (not negative) for a size decides it.
    virtual int LayoutPriority() const = 0;

protected:
    ~ILayoutElement() = default;
};

class ILayoutController
{
public:
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

protected:
    ~ILayoutController() = default;
};

// Sets its children's rectangles; a layout request on a child climbs to
// the outermost group above it.
class ILayoutGroup : public ILayoutController
{
protected:
    ~ILayoutGroup() = default;
};

// Sets its own rectangle.
class ILayoutSelfController : public ILayoutController
{
protected:
    ~ILayoutSelfController() = default;
};

class ILayoutIgnorer
{
public:
    virtual bool IgnoreLayout() const = 0;

protected:
    ~ILayoutIgnorer() = default;
};

} // namespace Ostrel::UI
