// Model views from Lua: the properties, a capture whose callback gets the
// texture handle, one that gets nil, and nil refused as the view.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "ui/ModelView.h"
#include "ui/ModelViewManager.h"

#include <gtest/gtest.h>

namespace
{

using namespace Ostrel;
using Ostrel::UI::ModelView;

// Runs Lua scripts against real views. It does not derive from the engine fixture, so it brings
// its own frame loop and static clean-up.
class ModelViewLuaTest : public BridgeFixtureBase
{
protected:
    // Supplies the whole registration list, so scripts can use the host types by name.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    // The statics outlive a single test, so they are cleared here, before the base class takes
    // down its part.
    void TearDown() override
    {
        ModelView::ClearStaticState();
        UI::ModelViewManager::ClearStaticState();
        BridgeFixtureBase::TearDown();
    }

    static void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            Engine::Instance().RunFrame();
    }

    // The first call leaves the object's Lua value on the stack and lua_setglobal pops it under
    // the given name, so the stack ends as it began.
    template <class T> void Publish(const char* name, T* object)
    {
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, name);
    }
};

// The captures start in the script, but the second answer arrives only as frames run, so the
// results gather in the Lua table got and are checked by a later script.
TEST_F(ModelViewLuaTest, CapturesCallBackWithTheTextureOrNil)
{
    SceneObject* obj = SceneObject::Create("View", TransformKind::RectLayout);
    // The size matters for the result: level 2 doubles 30 x 20 to the 60x40 expected below.
    static_cast<RectLayoutTransform*>(obj->GetTransform())->SetSizeDelta(Vector2(30.0f, 20.0f));
    auto* view = obj->AddComponent<ModelView>();
    SceneObject* model = SceneObject::Create("Hero");
    model->AddComponent<MeshRenderer>();
    Publish("view", view);
    Publish("model", model);
    // The first capture uses level 0 and is also replaced by the second while pending, so its
    // callback gets nil.
    ASSERT_EQ(
        Run("view:SetModelObj(model, false) view.FOV = 20 got = {} "
            "assert(view.modelObj == model) assert(view.viewCamera ~= nil) "
            "view:CaptureHeadIcon(_Vector3Ctor_(0, -1, 2), _Vector3Ctor_(0, 180, 0), 15, 0, false, false, "
            "  function(t) got[#got + 1] = tostring(t == nil) end) "
            "view:CaptureHeadIcon(_Vector3Ctor_(0, -1, 2), _Vector3Ctor_(0, 180, 0), 15, 2, false, false, "
            "  function(t) got[#got + 1] = t == nil and 'nil' or t.width .. 'x' .. t.height end)"),
        "ok");
    // One frame renders the capture and the next one answers it.
    RunFrames(2);
    EXPECT_EQ(Run("assert(table.concat(got, ',') == 'true,60x40', table.concat(got, ','))"), "ok");
    // The FOV of 20 set in the first script has been overwritten by the capture's 15, and the
    // offset is the capture's too.
    EXPECT_EQ(Run("assert(view.offset.z == 2) assert(view.FOV == 15)"), "ok");
    // Calling the function from the class table allows nil as the view, which the colon syntax
    // could not express.
    const std::string refused =
        Run("package.loaded['Ostrel.UI.ModelView'].CaptureHeadIcon(nil, _Vector3Ctor_(0, 0, 0), "
            "_Vector3Ctor_(0, 0, 0), 15, 1, false, false, nil)");
    EXPECT_NE(refused, "ok");
    // The message has to name the expected type, so the script's author can see which argument was
    // wrong.
    const std::string noObject = Run("package.loaded['Ostrel.UI.ModelView'].SetLayer(nil, 8, true)");
    EXPECT_NE(noObject.find("Ostrel.SceneObject expected"), std::string::npos) << noObject;
}

} // namespace
