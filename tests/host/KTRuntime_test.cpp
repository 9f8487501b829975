// The routine runner: found on "/KTFunction" or made on its own object, and
// its reset that stops its routines and destroys that object.
#include "host/KTRuntime.h"

#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

namespace
{

class KTRuntimeTest : public EngineTesting::EngineFixture
{
protected:
    // The reset comes first, so the runner's object is destroyed while the engine fixture is still
    // up.
    void TearDown() override
    {
        KTRuntime::ClearStaticState();
        EngineFixture::TearDown();
    }
};

TEST_F(KTRuntimeTest, SitsOnTheFunctionObjectWhenThereIsOne)
{
    // Has to exist before the first Instance() call, which is when the runner picks its object.
    Ostrel::SceneObject* function = Ostrel::SceneObject::Create("KTFunction");
    KTRuntime& runtime = KTRuntime::Instance();
    EXPECT_EQ(runtime.GetSceneObject(), function);
    EXPECT_EQ(&KTRuntime::Instance(), &runtime);
}

TEST_F(KTRuntimeTest, MakesItsOwnObjectAndTheResetDestroysIt)
{
    KTRuntime& runtime = KTRuntime::Instance();
    Ostrel::SceneObject* object = runtime.GetSceneObject();
    EXPECT_EQ(object->Name(), "KTRuntime");
    // A raw pointer could not be tested once the object is destroyed, whereas the handle then
    // turns false.
    const Ostrel::Handle<Ostrel::SceneObject> handle(object);

    int steps = 0;
    // The counter is a parameter, not a capture. The lambda object dies at the end of this
    // statement, while the coroutine frame keeps its parameters, so the loop can go on using
    // `steps` in later frames.
    runtime.StartRoutine(
        [](int& counter) -> Ostrel::Routine
        {
            for (;;)
            {
                ++counter;
                co_yield nullptr;
            }
        }(steps));
    RunFrames(1);
    // Compared with itself later, so the test does not depend on how many steps one frame takes.
    const int before = steps;
    KTRuntime::ClearStaticState();
    RunFrames(2);
    EXPECT_EQ(steps, before) << "the routines stop";
    EXPECT_FALSE(handle) << "the object is destroyed";
    EXPECT_NE(KTRuntime::Instance().GetSceneObject(), nullptr) << "the next use makes a new one";
}

} // namespace
