// ResourceLoadIds: the resource loads a UI component started through a
// replaceable loader pair (load a path, release an id), with the ids it
// holds. A load whose completion finds its owner destroyed gives its id
// back at once; a load whose id was released while it ran completes
// without calling its owner. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ResourceLoadIds
{
public:
    // Completion of a load: (resource id, asset or null).
    using LoadFinished = std::function<void(int id, Ostrel::Object* asset)>;
    // (path, completion) -> resource id.
    using LoadFunc = std::function<int(const std::string& path, LoadFinished onFinish)>;
    // (resource id).
    using UnloadFunc = std::function<void(int id)>;

    // A batch of held ids.
    struct Held
    {
        int id = 0;
        std::shared_ptr<bool> released;
    };

    // Starts loading path for owner; onFinish runs when the load completes
    // while owner lives and the id is held.
    void Start(const LoadFunc& load, const UnloadFunc& unload, const std::string& path, Ostrel::Object* owner,
               LoadFinished onFinish);
    // Hands over every held id (to release after newer loads started).
    std::vector<Held> TakeAll();
    // Releases the ids of a batch.
    static void Release(std::vector<Held>& held, const UnloadFunc& unload);
    void ReleaseAll(const UnloadFunc& unload);
    std::vector<int> Ids() const;

private:
    std::vector<Held> m_held;
};
