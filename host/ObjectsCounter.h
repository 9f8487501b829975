// ObjectsCounter: a developer component that counts every object the engine
// holds by exact type and every root scene object with the size of its
// hierarchy, and writes the counts to a time-stamped text file beside the
// application's data folder. Bound into Lua. Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "luabridge/HostValue.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ObjectsCounter : public Ostrel::Behaviour
{
public:
    // One root scene object of a count.
    class Detail : public HostObject
    {
    public:
        const HostType& GetHostType() const override;

        Ostrel::Handle<Ostrel::SceneObject> sceneObject;
        // Scene objects in its hierarchy, itself and inactive ones included.
        std::int32_t sceneObjectCount = 0;
        // Components in its hierarchy, inactive ones and every transform
        // included.
        std::int32_t componentCount = 0;
        // Any hide flag is set on the root.
        bool isHide = false;
        // The root belongs to a loaded scene.
        bool isInScene = false;
    };

    // The engine objects of one exact type.
    struct TypeCounter
    {
        // The type's full name.
        std::string t;
        std::int32_t count = 0;
    };

    // UpdateCountInner("count"); the results stay on the component.
    void UpdateCount();
    // LogToFileEx("count").
    void LogToFile();
    // Counts, saves the listing, drops the results and asks the engine to
    // unload unused assets. A failed write keeps the results.
    void LogToFileEx(const std::string& sortType);
    // Drops the details (the type counts stay) and asks the engine to unload
    // unused assets.
    void CleanUp();

    // Counts into the fields: types sorted by "count" (descending) or "name"
    // (ascending), details by component count or root name; any other sort
    // order keeps the engine's order.
    void UpdateCountInner(const std::string& sortType);
    // The listing; the short form has at most seven details and no types.
    std::string GetLogContent(bool full) const;
    // Writes the full listing to "objectCount_<local time>.txt" in the
    // parent folder of the application's data folder, then logs the short
    // listing and the path; returns the path. Throws IOException when the
    // file cannot be written (nothing is logged then).
    std::string SaveToLog();

    // The details as Lua sees them: null once dropped, else an array.
    HostValue GetDetailsForLua() const;
    void SetDetailsForLua(const HostValue& value);

    std::optional<std::vector<std::shared_ptr<Detail>>> details;
    std::optional<std::vector<TypeCounter>> typeCounts;
    std::int32_t sceneObjectsInScene = 0;
    std::int32_t componentsInScene = 0;
    std::int32_t totalOjbectsCount = 0;

protected:
    void OnDestroy() override;

private:
    static std::vector<TypeCounter> CountByType(const std::vector<Ostrel::Object*>& objects,
                                                const std::string& sortType);
    static std::shared_ptr<Detail> MakeDetail(Ostrel::SceneObject* root);
};

KT_HOST_TYPE(ObjectsCounter);
KT_HOST_TYPE(ObjectsCounter::Detail);
