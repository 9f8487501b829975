// The record of static batching calls.
#include "platform/engine/StaticBatching.h"

namespace Ostrel
{

namespace
{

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

const std::vector<StaticBatching::Call>& StaticBatching::Calls()
{
    return Record();
}

void StaticBatching::Reset()
{
    Record().clear();
}

} // namespace Ostrel
