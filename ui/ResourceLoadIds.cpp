// The held resource loads of a UI component.
#include "ui/ResourceLoadIds.h"

// Each load shares one flag between its held entry and its completion callback. Whichever gives
// the id back first sets the flag, and the other then leaves that id alone. ReleaseAll detaches
// the whole list before it unloads anything.
void ResourceLoadIds::Start(const LoadFunc& load, const UnloadFunc& unload, const std::string& path,
                            Ostrel::Object* owner, LoadFinished onFinish)
{
    if (!load)
        return;
    auto released = std::make_shared<bool>(false);
    const int id = load(path,
                        [released, unload, ownerHandle = Ostrel::Handle<Ostrel::Object>(owner),
                         onFinish = std::move(onFinish)](int resId, Ostrel::Object* asset)
                        {
                            if (*released)
                                return;
                            if (ownerHandle.Get() == nullptr)
                            {
                                *released = true;
                                if (unload)
                                    unload(resId);
                                return;
                            }
                            if (onFinish)
                                onFinish(resId, asset);
                        });
    // The id is known only once load returns. If the callback already ran inside load and found no
    // owner, this entry arrives flagged and Release skips it.
    m_held.push_back({id, std::move(released)});
}

std::vector<ResourceLoadIds::Held> ResourceLoadIds::TakeAll()
{
    std::vector<Held> taken;
    // The swap leaves m_held empty, so later loads stay out of this batch.
    taken.swap(m_held);
    return taken;
}

void ResourceLoadIds::Release(std::vector<Held>& held, const UnloadFunc& unload)
{
    for (Held& one : held)
    {
        // With ids 4 and 7 held and 4 already flagged, only 7 is unloaded.
        if (*one.released)
            continue;
        *one.released = true;
        if (unload)
            unload(one.id);
    }
    held.clear();
}

void ResourceLoadIds::ReleaseAll(const UnloadFunc& unload)
{
    std::vector<Held> held = TakeAll();
    Release(held, unload);
}

std::vector<int> ResourceLoadIds::Ids() const
{
    std::vector<int> ids;
    ids.reserve(m_held.size());
    for (const Held& one : m_held)
        ids.push_back(one.id);
    return ids;
}
