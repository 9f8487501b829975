// Debug texts about engine objects and the weak object list.
#include "host/OstrelDebugHelper.h"

#include "luabridge/LuaBind.h"
#include "luabridge/reflection/HostContainers.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <utility>

namespace
{

// Turns engine objects and Lua values into readable text and keeps a list of objects to watch
// without owning them. Paths and trees are built by walking transforms with explicit lists instead
// of recursion. TextOf is the common step for values: the collection listing and the
// weak-reference warning both go through it. AddWeakReference and GetAllWeakLiveObjs share the
// weak list under one lock. The functions at the end adapt these to the argument forms that the
// Lua binder hands over.
template <class T> std::string NumberText(T number)
{
    // The shortest text of a double takes at most 24 characters, so 32 are enough. to_chars writes
    // no terminator, which is why the end pointer is used.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

} // namespace

std::string OstrelDebugHelper::FormatSceneObjectPath(const Ostrel::Handle<Ostrel::SceneObject>& obj)
{
    const Ostrel::SceneObject& target = *obj;
    std::string path;
    // The scene matters just when several are loaded: "Main::Root/Child" then, "Root/Child"
    // otherwise. An object without a scene gets the bare "::" in front.
    if (Ostrel::Scenes::SceneCount() > 1)
    {
        if (const Ostrel::Scene* scene = target.GetScene())
            path += scene->Name();
        path += "::";
    }
    AppendSceneObjectPath(path, target);
    return path;
}

void OstrelDebugHelper::AppendSceneObjectPath(std::string& text, const Ostrel::SceneObject& obj)
{
    // Root first, without recursion, so a deep hierarchy cannot exhaust the
    // stack.
    std::vector<const Ostrel::Transform*> chain;
    // Collected from the object up to its root, then written backwards by the loop below: Child,
    // Root gives "Root/Child".
    for (const Ostrel::Transform* t = obj.GetTransform(); t != nullptr; t = t->Parent())
        chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (it != chain.rbegin())
            text += '/';
        text += (*it)->GetSceneObject()->Name();
    }
}

void OstrelDebugHelper::FormatObject(std::string& text, const Ostrel::SceneObject& obj)
{
    const Ostrel::Vector3 p = obj.GetTransform()->Position();
    // snprintf cuts the text to this size, so very large coordinates are shortened rather than
    // written past the end.
    char position[96];
    std::snprintf(position, sizeof position, " (%.1f, %.1f, %.1f)", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
    text += obj.Name();
    text += position;
}

// Writes one line per object, indented by two spaces for each level. A maxDepth of 0 shows just
// the root, 1 adds its children, and a negative value sets no limit.
std::string OstrelDebugHelper::FormatSceneObjectTree(const Ostrel::Handle<Ostrel::SceneObject>& obj,
                                                     int maxDepth)
{
    std::string text;
    // Depth-first in sibling order with an explicit stack.
    std::vector<std::pair<const Ostrel::SceneObject*, int>> pending{{obj.Get(), 0}};
    while (!pending.empty())
    {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        text.append(static_cast<std::size_t>(2 * depth), ' ');
        // Covers a null root as well as a destroyed object; neither has its name or children read.
        if (current == nullptr || current->IsDestroyed())
        {
            text += "(null)\n";
            continue;
        }
        FormatObject(text, *current);
        text += '\n';
        if (maxDepth >= 0 && depth >= maxDepth)
            continue;
        const Ostrel::Transform* t = current->GetTransform();
        // Pushed from last to first, because the stack hands out the newest entry first. With
        // children A and B, B is pushed before A, so A and its whole subtree are written before B.
        for (int i = t->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(t->GetChild(i)->GetSceneObject(), depth + 1);
    }
    return text;
}

// Tries the kinds a value can hold one after the other. Null gives empty text, and a value that
// matches none of them gives the fixed text at the end.
std::string OstrelDebugHelper::TextOf(const HostValue& value)
{
    if (value.IsNull())
        return {};
    if (const bool* b = value.TryGet<bool>())
        return *b ? "True" : "False";
    // Uses the shortest text that reads back to the same number, so 3.0 becomes "3".
    if (const double* number = value.TryGet<double>())
        return NumberText(*number);
    // Numbers the reflection path's containers keep boxed by type.
    if (const auto* i = value.TryGetBoxed<std::int32_t>())
        return std::to_string(*i);
    if (const auto* l = value.TryGetBoxed<std::int64_t>())
        return std::to_string(*l);
    // Formatted as a float: 0.1f gives "0.1", where widening it to double first would give
    // "0.10000000149011612".
    if (const auto* f = value.TryGetBoxed<float>())
        return NumberText(*f);
    if (const KTString* text = value.TryGet<KTString>())
        return std::string(**text);
    if (const ObjectRef* object = value.TryGet<ObjectRef>())
    {
        const HostType* type = object->DynamicType(TypeOf<HostObject>());
        const std::string typeName = type != nullptr ? std::string(type->FullName()) : std::string();
        // An engine object is shown with its own name, as in "Lamp (TypeName)"; a plain host
        // object has just the type name.
        if (const Ostrel::Object* engine = object->GetEngineObject())
            return engine->Name() + " (" + typeName + ")";
        return typeName;
    }
    return "Core.IntPtr";
}

std::string OstrelDebugHelper::FormatCollection(const HostList& collection)
{
    std::string text;
    for (const HostValue& element : collection)
    {
        // TextOf would turn a null element into a blank line, so it is refused here instead.
        if (element.IsNull())
            throw std::invalid_argument("FormatCollection: the collection holds a null element");
        text += TextOf(element);
        text += '\n';
    }
    return text;
}

void OstrelDebugHelper::AddWeakReference(const HostValue& obj)
{
    Ostrel::EngineLog::LogWarning("AddWeakReference: " + TextOf(obj));
    WeakRef ref;
    // A value that is no object still adds an entry with both references empty; GetAllWeakLiveObjs
    // passes over it.
    if (const ObjectRef* object = obj.TryGet<ObjectRef>())
    {
        ref.engine = object->GetEngineObject();
        ref.host = object->GetHostObject();
    }
    // Taken after the text is made and logged, so the lock is held just for the push.
    std::lock_guard<std::mutex> guard(s_weakRefLock);
    s_weakRefList.push_back(std::move(ref));
}

// Collects the entries whose target still exists, each object once even if it was added several
// times. The list itself is not changed. The returned references are ordinary ones, no longer
// weak.
HostList OstrelDebugHelper::GetAllWeakLiveObjs()
{
    std::lock_guard<std::mutex> guard(s_weakRefLock);
    HostList live;
    std::set<ObjectRef::Key> seen;
    for (const WeakRef& ref : s_weakRefList)
    {
        ObjectRef object;
        if (Ostrel::Object* engine = ref.engine.Get())
            object = ObjectRef(engine);
        else if (std::shared_ptr<HostObject> host = ref.host.lock())
            object = ObjectRef(std::move(host));
        // The key is read before the object is moved from. insert reports false for a key already
        // seen, which drops the duplicate.
        if (!object.IsNull() && seen.insert(object.GetKey()).second)
            live.emplace_back(std::move(object));
    }
    return live;
}

namespace
{

// The binder reads an object argument as a pointer (nil or destroyed: null).
std::string FormatSceneObjectPathForLua(Ostrel::SceneObject* obj)
{
    return OstrelDebugHelper::FormatSceneObjectPath(obj);
}

std::string FormatSceneObjectTreeForLua(Ostrel::SceneObject* obj)
{
    return OstrelDebugHelper::FormatSceneObjectTree(obj);
}

std::string FormatSceneObjectTreeToDepthForLua(Ostrel::SceneObject* obj, std::int32_t maxDepth)
{
    return OstrelDebugHelper::FormatSceneObjectTree(obj, maxDepth);
}

// A Lua array table, or a host array, list or dictionary (its entries as
// "[key, value]").
HostList CollectionOf(lua_State* L)
{
    if (LuaDLL::lua_type(L, 1) == LUA_TTABLE)
        return LuaStatic::ReadArrayListFromLua(L, 1);
    const HostValue value = LuaStatic::GetValue(L, 1);
    const ObjectRef* object = value.TryGet<ObjectRef>();
    // A bare pointer, so value must stay in scope for as long as host is used.
    const HostObject* host = object != nullptr ? object->GetHostObject().get() : nullptr;
    // dynamic_cast of a null pointer gives null, so an argument without a host object falls
    // through all three tests to the throw.
    if (const auto* array = dynamic_cast<const HostArray*>(host))
        return array->Items();
    if (const auto* list = dynamic_cast<const HostGenericList*>(host))
        return list->Items();
    if (const auto* map = dynamic_cast<const HostDictionary*>(host))
    {
        HostList entries;
        for (const auto& [key, item] : map->Entries())
        {
            std::string entry = "[";
            entry += OstrelDebugHelper::TextOf(key);
            entry += ", ";
            // A null item gives "[key, ]". The entry is then a string, so the null check in
            // FormatCollection does not reject it.
            entry += OstrelDebugHelper::TextOf(item);
            entry += ']';
            entries.emplace_back(MakeKTString(entry));
        }
        return entries;
    }
    throw std::invalid_argument("FormatCollection: argument 1 is no collection");
}

int FormatCollectionForLua(lua_State* L)
{
    const std::string text = OstrelDebugHelper::FormatCollection(CollectionOf(L));
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
    return 1;
}

} // namespace

// FormatSceneObjectTree is bound twice under one name, without and with the depth argument.
KT_BIND_CLASS(OstrelDebugHelper, HostObject, "OstrelDebugHelper", true,
              LuaBind::StaticMethod<&FormatSceneObjectPathForLua>("FormatSceneObjectPath"),
              LuaBind::StaticMethod<&FormatSceneObjectTreeForLua>("FormatSceneObjectTree"),
              LuaBind::StaticMethod<&FormatSceneObjectTreeToDepthForLua>("FormatSceneObjectTree"),
              LuaBind::Function("FormatCollection", &LuaCFunction<&FormatCollectionForLua>),
              LuaBind::StaticMethod<&OstrelDebugHelper::AddWeakReference>("AddWeakReference"),
              LuaBind::StaticMethod<&OstrelDebugHelper::GetAllWeakLiveObjs>("GetAllWeakLiveObjs"));
