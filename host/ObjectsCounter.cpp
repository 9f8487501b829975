// The object counts and their listing file.
#include "host/ObjectsCounter.h"

#include "luabridge/LuaBind.h"
#include "platform/engine/Application.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "util/WriteAllText.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <typeindex>
#include <unordered_map>

namespace
{

// The full name of an object's exact type: its described name, else its
// C++ name with "." between the scopes.
std::string FullTypeName(const Ostrel::Object& object)
{
    if (const HostType* type = HostType::Find(typeid(object)))
        return std::string(type->FullName());
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. The pointer must
    // outlive raw, which may view its text.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), std::free);
    const std::string_view raw = status == 0 && demangled ? demangled.get() : typeid(object).name();
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i)
    {
        // Both colons become one dot, and the second is skipped by the extra step of i: "A::B"
        // gives "A.B".
        const bool scope = raw.substr(i, 2) == "::";
        name += scope ? '.' : raw[i];
        i += scope ? 1 : 0;
    }
    return name;
}

const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

} // namespace

const HostType& ObjectsCounter::Detail::GetHostType() const
{
    return TypeOf<Detail>();
}

void ObjectsCounter::UpdateCount()
{
    UpdateCountInner("count");
}

void ObjectsCounter::LogToFile()
{
    LogToFileEx("count");
}

void ObjectsCounter::LogToFileEx(const std::string& sortType)
{
    UpdateCountInner(sortType);
    SaveToLog();
    // Just the two lists go; the three totals stay on the component. The lines are reached once
    // SaveToLog has returned, so a throw there leaves the lists in place.
    details.reset();
    typeCounts.reset();
    Ostrel::UnloadUnusedAssets();
}

void ObjectsCounter::CleanUp()
{
    details.reset();
    Ostrel::UnloadUnusedAssets();
}

void ObjectsCounter::OnDestroy()
{
    CleanUp();
}

// Groups the objects by dynamic type in one walk and then sorts. For objects of types A, B, A the
// map holds A at 0 and B at 1, and the counts end as 2 and 1. The sorts are stable, so types with
// equal counts stay in the order they were first met.
std::vector<ObjectsCounter::TypeCounter>
ObjectsCounter::CountByType(const std::vector<Ostrel::Object*>& objects, const std::string& sortType)
{
    std::vector<TypeCounter> counts;
    std::unordered_map<std::type_index, std::size_t> slots;
    for (const Ostrel::Object* object : objects)
    {
        // The map keeps an index, not a pointer, because counts may move its elements as it grows.
        // The size passed in is the position the new entry takes in the push below.
        const auto [slot, fresh] = slots.try_emplace(std::type_index(typeid(*object)), counts.size());
        // The name is built once per type, not once per object.
        if (fresh)
            counts.push_back(TypeCounter{FullTypeName(*object), 0});
        ++counts[slot->second].count;
    }
    if (sortType == "count")
        std::stable_sort(counts.begin(), counts.end(),
                         [](const TypeCounter& a, const TypeCounter& b) { return a.count > b.count; });
    else if (sortType == "name")
        std::stable_sort(counts.begin(), counts.end(),
                         [](const TypeCounter& a, const TypeCounter& b) { return a.t < b.t; });
    return counts;
}

// Sums up the hierarchy under root, starting with root itself: a root with two childless children
// gives a sceneObjectCount of 3.
std::shared_ptr<ObjectsCounter::Detail> ObjectsCounter::MakeDetail(Ostrel::SceneObject* root)
{
    auto detail = std::make_shared<Detail>();
    detail->sceneObject = root;
    detail->isHide = root->GetHideFlags() != Ostrel::HideFlags::None;
    const Ostrel::Scene* scene = root->GetScene();
    // An object without a scene counts as not in a scene, just like one whose scene is not loaded.
    detail->isInScene = scene != nullptr && scene->IsLoaded();
    // Iterative, so a deep hierarchy cannot exhaust the stack.
    std::vector<const Ostrel::Transform*> pending{root->GetTransform()};
    while (!pending.empty())
    {
        const Ostrel::Transform* t = pending.back();
        pending.pop_back();
        ++detail->sceneObjectCount;
        // The count is taken from this one object; its children add theirs when their own
        // transforms are popped.
        detail->componentCount +=
            static_cast<std::int32_t>(t->GetSceneObject()->GetComponents<Ostrel::Component>().size());
        for (int i = 0; i < t->ChildCount(); ++i)
            pending.push_back(t->GetChild(i));
    }
    return detail;
}

// Refills every result field from two engine queries, one over all objects for the type counts and
// one over all transforms for the roots. The sort type is used for both lists.
void ObjectsCounter::UpdateCountInner(const std::string& sortType)
{
    // The two scene sums are added up in the loop below, so they must start from zero on each
    // count.
    sceneObjectsInScene = 0;
    componentsInScene = 0;
    totalOjbectsCount = 0;

    const std::vector<Ostrel::Object*> objects = Ostrel::Object::FindAllObjects();
    typeCounts = CountByType(objects, sortType);
    totalOjbectsCount = static_cast<std::int32_t>(objects.size());

    std::vector<std::shared_ptr<Detail>> found;
    for (Ostrel::Transform* t : Ostrel::Object::FindAllObjectsOfType<Ostrel::Transform>())
    {
        // A transform with a parent is already counted inside its root's detail; taking it here
        // too would count it twice.
        if (t->Parent() != nullptr)
            continue;
        std::shared_ptr<Detail> detail = MakeDetail(t->GetSceneObject());
        // Roots outside a loaded scene are still listed in the details, but they stay out of the
        // scene sums. The sums can therefore be lower than the details added together.
        if (detail->isInScene)
        {
            sceneObjectsInScene += detail->sceneObjectCount;
            componentsInScene += detail->componentCount;
        }
        found.push_back(std::move(detail));
    }
    if (sortType == "count")
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a->componentCount > b->componentCount; });
    else if (sortType == "name")
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b)
                         { return a->sceneObject->Name() < b->sceneObject->Name(); });
    details = std::move(found);
}

// Builds tab-separated text from the stored results without counting again. Once the lists are
// dropped, just the totals and blank lines are left.
std::string ObjectsCounter::GetLogContent(bool full) const
{
    std::string text = "sceneObjectsInScene:\t" + std::to_string(sceneObjectsInScene) + "\n";
    text += "totalComponentsInScene:\t" + std::to_string(componentsInScene) + "\n";
    text += "totalOjbectsCount:\t" + std::to_string(totalOjbectsCount) + "\n";
    text += "\n";
    if (details)
    {
        std::size_t written = 0;
        for (const std::shared_ptr<Detail>& detail : *details)
        {
            // Tested before an entry is written, so the short form ends after the seventh. The
            // order of the last sort decides which seven are shown.
            if (!full && written == 7)
                break;
            // The root may have gone since the count; its line is then named "null" and keeps the
            // numbers stored at that time.
            const Ostrel::SceneObject* root = detail->sceneObject.Get();
            text += (root != nullptr ? root->Name() : std::string("null")) + "\tsceneObjCount\t" +
                    std::to_string(detail->sceneObjectCount) + "\tcompCount\t" +
                    std::to_string(detail->componentCount) + "\thide\t" + BoolText(detail->isHide) +
                    "\tinScene:\t" + BoolText(detail->isInScene) + "\n";
            ++written;
        }
    }
    text += "\n";
    if (full && typeCounts)
    {
        for (const TypeCounter& counter : *typeCounts)
            text += counter.t + "\t" + std::to_string(counter.count) + "\n";
    }
    return text;
}

std::string ObjectsCounter::SaveToLog()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The numbers are not padded,
    // so March is "3", and two calls within one second build the same name.
    const std::string name = "objectCount_" + std::to_string(local.tm_year + 1900) + "_" +
                             std::to_string(local.tm_mon + 1) + "_" + std::to_string(local.tm_mday) + "_" +
                             std::to_string(local.tm_hour) + "_" + std::to_string(local.tm_min) + "_" +
                             std::to_string(local.tm_sec) + ".txt";
    const std::string folder = std::filesystem::path(Ostrel::Application::DataPath()).parent_path().string();
    const std::string path = folder + "/" + name;
    // The file comes before the log lines, so the logged path names a file that has been written.
    WriteAllText(path, GetLogContent(true));
    Ostrel::EngineLog::Log(GetLogContent(false));
    Ostrel::EngineLog::Log("log to file: " + path);
    return path;
}

// An empty optional gives null, while a count that found no roots gives an array without elements.
HostValue ObjectsCounter::GetDetailsForLua() const
{
    return details ? ReflectionValue::To(*details) : HostValue();
}

// Null empties the optional, so GetLogContent then leaves the details out; another value replaces
// the whole list.
void ObjectsCounter::SetDetailsForLua(const HostValue& value)
{
    if (value.IsNull())
        details.reset();
    else
        details = ReflectionValue::From<std::vector<std::shared_ptr<Detail>>>(value);
}

KT_HOST_TYPE_INFO(ObjectsCounter::Detail, HostObject, "ObjectsCounter+Detail", false);

// The details go through the accessor pair, which maps null to the empty optional and back; the
// totals are plain fields. The type counts have no binding here.
KT_BIND_CLASS(
    ObjectsCounter, Ostrel::Behaviour, "ObjectsCounter", true,
    LuaBind::Method<&ObjectsCounter::UpdateCount>("UpdateCount"),
    LuaBind::Method<&ObjectsCounter::LogToFile>("LogToFile"),
    LuaBind::Method<&ObjectsCounter::LogToFileEx>("LogToFileEx"),
    LuaBind::Method<&ObjectsCounter::CleanUp>("CleanUp"),
    LuaBind::Property<&ObjectsCounter::GetDetailsForLua, &ObjectsCounter::SetDetailsForLua>("details"),
    LuaBind::Field<&ObjectsCounter::sceneObjectsInScene>("sceneObjectsInScene"),
    LuaBind::Field<&ObjectsCounter::componentsInScene>("componentsInScene"),
    LuaBind::Field<&ObjectsCounter::totalOjbectsCount>("totalOjbectsCount"));
