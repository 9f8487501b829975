// HyperText: the rich-text component. Only its static parts that the
// start-up fills are here so far: the rectangle template it copies and the
// resource functions it loads inline images and sprites with. The component
// itself comes with the UI work.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"

#include <functional>
#include <string>

class HyperText
{
public:
    // Completion of a load: (resource id, asset or null).
    using LoadFinished = std::function<void(int id, Ostrel::Object* asset)>;
    // (path, completion) -> resource id.
    using LoadFunc = std::function<int(const std::string& path, LoadFinished onFinish)>;
    // (resource id).
    using UnloadFunc = std::function<void(int id)>;

    static void SetResourceLoader(LoadFunc load, UnloadFunc unload);
    static const LoadFunc& ResourceLoadFunc() { return s_loadFunc; }
    static const UnloadFunc& ResourceUnloadFunc() { return s_unloadFunc; }

    static inline Ostrel::Handle<Ostrel::SceneObject> m_rectObjectTemplate;

private:
    static inline LoadFunc s_loadFunc;
    static inline UnloadFunc s_unloadFunc;
};
