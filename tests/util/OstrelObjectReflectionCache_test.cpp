// The missing-or-destroyed test of engine objects.
#include "util/OstrelObjectReflectionCache.h"

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

namespace
{

// Checks that an object counts as dead for an empty handle and for a handle whose object was
// destroyed, but not while it lives.
TEST(OstrelObjectReflectionCacheTest, NullOrDestroyedObjectsAreDead)
{
    Ostrel::Engine::Instance().Reset();
    EXPECT_TRUE(OstrelObjectReflectionCache::IsNullOrDeadObject(Ostrel::Handle<Ostrel::SceneObject>()));

    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("probe");
    Ostrel::Handle<Ostrel::SceneObject> handle(obj);
    EXPECT_FALSE(OstrelObjectReflectionCache::IsNullOrDeadObject(handle));

    // The handle itself is not touched, so just the object's destruction can change the answer.
    Ostrel::Object::DestroyImmediate(obj);
    EXPECT_TRUE(OstrelObjectReflectionCache::IsNullOrDeadObject(handle));
    Ostrel::Engine::Instance().Reset();
}

} // namespace
