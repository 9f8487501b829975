// LayoutRebuilder: layout requests and the layout rebuild. A request on a
// rectangle climbs to the outermost active layout group above it and queues
// that root once; the canvas-update step rebuilds the queued roots before
// it rebuilds graphics, so any number of requests in a frame make one
// rebuild. A rebuild asks the horizontal inputs of the elements, children
// before parents, then lets the controllers set the horizontal layout,
// parents before children (self controllers first on each object), then
// does the same vertically.
#pragma once

namespace Ostrel
{
class RectLayoutTransform;
}

namespace Ostrel::UI
{

class LayoutRebuilder
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~LayoutRebuilder() = default;

    static void MarkLayoutForRebuild(RectLayoutTransform* rect);
    // Rebuilds the layout of rect and below it at once.
    static void ForceRebuildLayoutImmediate(RectLayoutTransform* rect);
};

} // namespace Ostrel::UI
