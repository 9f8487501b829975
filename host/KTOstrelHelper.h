// KTOstrelHelper: the log ignore filter (known harmless engine errors and
// warnings that the log handlers skip) and the registration of handlers with
// the engine's log notification. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <string>

class KTOstrelHelper
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~KTOstrelHelper() = default;

    // The ignore filter: false when an error or warning is an ignored text
    // or begins with an ignored prefix; every other message passes. The
    // values are taken by reference, in the shape of a preprocessor that may
    // change them, and are left unchanged.
    static bool PreprocessLog(std::string& condition, std::string& stackTrace, Ostrel::LogType& type);
    // The same test without the preprocessor's shape: true for a message
    // PreprocessLog drops.
    static bool IsIgnored(const std::string& condition, Ostrel::LogType type);

    // Adds an exact text to drop (case-sensitive).
    static void AddIgoredLog(const std::string& log);
    // Appends a text prefix to drop; prefixes are tested in insertion order.
    // An empty prefix drops every error and warning.
    static void AddIgoredLogStart(const std::string& log);

    // Adds a handler to the engine's log notification (delivered on the main
    // thread); returns the id for UnregisterLogCallback.
    static int RegisterLogCallback(Ostrel::LogHandler handler);
    static void UnregisterLogCallback(int handlerId);

    // Moves the scene object of every T on sceneObj and its descendants,
    // inactive ones included, to layer, unless the bit (L & 31) of its
    // current layer L is set in exceptLayerMask. With the transform type and
    // mask 0 it sets the layer of the whole hierarchy.
    template <class T>
    static void SetComponentsLayer(Ostrel::SceneObject& sceneObj, int layer, int exceptLayerMask)
    {
        for (T* component : sceneObj.GetComponentsInChildren<T>(true))
        {
            Ostrel::SceneObject* owner = component->GetSceneObject();
            if ((exceptLayerMask & (1 << (owner->Layer() & 31))) == 0)
                owner->SetLayer(layer);
        }
    }
};

KT_HOST_TYPE(KTOstrelHelper);
