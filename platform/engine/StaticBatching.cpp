// The record of static batching calls.
#include "platform/engine/StaticBatching.h"

#include "platform/engine/Renderer.h"

#include <algorithm>

namespace Ostrel
{

namespace
{

// Collects batching calls in one static list, built at first use. The tree form of Combine gathers
// its objects and passes them to the list form, which is where the record is made.
std::vector<StaticBatching::Call>& Record()
{
    static std::vector<StaticBatching::Call> s_calls;
    return s_calls;
}

} // namespace

void StaticBatching::Combine(const std::vector<SceneObject*>& objects, SceneObject* root)
{
    Call call;
    call.objects.assign(objects.begin(), objects.end());
    call.root = root;
    Record().push_back(std::move(call));
}

void StaticBatching::Combine(SceneObject* root)
{
    if (root == nullptr)
        return;
    std::vector<SceneObject*> objects;
    for (MeshRenderer* renderer : root->GetComponentsInChildren<MeshRenderer>(true))
    {
        SceneObject* object = renderer->GetSceneObject();
        // An object with several mesh renderers comes up once for each, so it is looked for before
        // being added. If nothing qualifies, a call with no objects is still recorded.
        if (object->IsStatic() && std::find(objects.begin(), objects.end(), object) == objects.end())
            objects.push_back(object);
    }
    Combine(objects, root);
}

const std::vector<StaticBatching::Call>& StaticBatching::Calls()
{
    return Record();
}

void StaticBatching::Reset()
{
    Record().clear();
}

} // namespace Ostrel
