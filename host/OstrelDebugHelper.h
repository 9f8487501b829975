// OstrelDebugHelper: debug texts about engine objects (scene-object paths
// and trees, collections) and a list of weak references to objects that the
// scripts want to watch. The texts are for the main thread; the weak list
// may be used from any thread.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/HostValue.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    // One line per object of the hierarchy, "Name (x.x, y.y, z.z)" with the
    // world position, indented by two spaces a level, children in sibling
    // order, down to maxDepth levels below obj (negative: all); "(null)" for
    // a null or destroyed object.
    static std::string FormatSceneObjectTree(const Ostrel::Handle<Ostrel::SceneObject>& obj,
                                             int maxDepth = -1);
    // The text form of each element followed by "\n". Throws
    // std::invalid_argument for a null element.
    static std::string FormatCollection(const HostList& collection);
    // The text form of a value: a text as it is, a number in its shortest
    // form, "True"/"False", an engine object "Name (Type)", any other object
    // its type's full name; empty for null.
    static std::string TextOf(const HostValue& value);

    // Logs the warning "AddWeakReference: <text form>" and appends a weak
    // reference to the object (a value that is no object is never alive).
    static void AddWeakReference(const HostValue& obj);
    // Every object of the weak list that is still alive, once each, in the
    // order first met.
    static HostList GetAllWeakLiveObjs();

private:
    // A weak reference to an engine object or to another host object.
    struct WeakRef
    {
        Ostrel::Handle<Ostrel::Object> engine;
        std::weak_ptr<HostObject> host;
    };

    static void AppendSceneObjectPath(std::string& text, const Ostrel::SceneObject& obj);
    static void FormatObject(std::string& text, const Ostrel::SceneObject& obj);

    // Never pruned and kept across game restarts.
    static inline std::mutex s_weakRefLock;
    static inline std::vector<WeakRef> s_weakRefList;
};

KT_HOST_TYPE(OstrelDebugHelper);
