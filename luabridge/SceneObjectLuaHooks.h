// SceneObjectLuaHooks: the two services of higher layers that the scene-object
// Lua functions use, installed at start-up by the layer that sees them (the
// bridge knows no client class): the debug path of a scene object for the
// Require... messages, and the layer setting over a whole hierarchy.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <string>

struct SceneObjectLuaHooks
{
    using FormatPathHook = std::string (*)(const Ostrel::Handle<Ostrel::SceneObject>& obj);
    // Sets the layer of obj and of every descendant, inactive ones included.
    using SetLayerHook = void (*)(Ostrel::SceneObject& obj, int layer);

    static void Install(FormatPathHook formatPath, SetLayerHook setLayer)
    {
        s_formatPath = formatPath;
        s_setLayer = setLayer;
    }

    // Throw std::logic_error while nothing is installed.
    static std::string FormatSceneObjectPath(const Ostrel::Handle<Ostrel::SceneObject>& obj);
    static void SetLayerInHierarchy(Ostrel::SceneObject& obj, int layer);

private:
    static inline FormatPathHook s_formatPath = nullptr;
    static inline SetLayerHook s_setLayer = nullptr;
};
