// OstrelDebugHelper: debug texts about engine objects for messages.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <string>

class OstrelDebugHelper
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~OstrelDebugHelper() = default;

    // The debug path of a scene object: "Scene::" when more than one scene
    // is loaded, then the names from the root down joined by "/", e.g.
    // "Player/Body/Hand". Throws Ostrel::DestroyedObjectError for a null or
    // destroyed object.
    static std::string FormatSceneObjectPath(const Ostrel::Handle<Ostrel::SceneObject>& obj);
};

KT_HOST_TYPE(OstrelDebugHelper);
