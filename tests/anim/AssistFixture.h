// Shared set-up of the animation assist tests: the engine fixture, a model
// with an engine animator over a two-layer controller, the warnings logged,
// and an optional Lua state with the registered classes (closed after each
// test).
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <memory>
#include <string>
#include <vector>

namespace AnimTesting
{

class AssistFixture : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        CloseLua();
        EngineFixture::TearDown();
    }
    static void CloseLua()
    {
        if (wLua::L != nullptr)
            wLua::L->ClearHLFuncs();
        wLua::L.reset();
    }

    // Parameters Speed (float 0.5), Count (int 2), Grounded (bool true),
    // Jump (trigger); layers "Base" (Idle, Run, Jump) and, with two layers,
    // "Upper" (Rest, Wave). States last 1 s.
    static Ostrel::AnimatorController* Controller(int layers = 2)
    {
        using Type = Ostrel::AnimatorControllerParameterType;
        std::vector<Ostrel::AnimatorControllerParameter> parameters = {
            {"Speed", Type::Float, 0.5f, 0, false},
            {"Count", Type::Int, 0.0f, 2, false},
            {"Grounded", Type::Bool, 0.0f, 0, true},
            {"Jump", Type::Trigger, 0.0f, 0, false}};
        std::vector<Ostrel::AnimatorLayerDefinition> definitions;
        definitions.push_back({"Base", 1.0f, {State("Idle"), State("Run"), State("Jump")}});
        if (layers > 1)
            definitions.push_back({"Upper", 0.5f, {State("Rest"), State("Wave")}});
        return Ostrel::AnimatorController::Create("hero", std::move(parameters), std::move(definitions));
    }
    static Ostrel::AnimatorStateDefinition State(const std::string& name)
    {
        Ostrel::AnimatorStateDefinition state;
        state.name = name;
        state.length = 1.0f;
        state.loop = true;
        return state;
    }

    // "Model" with an initialised animator over Controller(layers).
    Ostrel::Animator* MakeModel(int layers = 2)
    {
        m_model = Ostrel::SceneObject::Create("Model");
        Ostrel::Animator* animator = m_model->AddComponent<Ostrel::Animator>();
        animator->SetRuntimeAnimatorController(Controller(layers));
        animator->Update(0.0f);
        return animator;
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == Ostrel::LogType::Warning)
                texts.push_back(m.condition);
        return texts;
    }

    // A new Lua state in wLua with every registered class.
    static lua_State* OpenLua()
    {
        CloseLua();
        wLua::L = std::make_unique<LuaState>();
        lua_State* L = wLua::Current();
        LuaStatic::MakeObjectReferenceTable(L);
        wLua::L->RegisterHLFuncs();
        return L;
    }
    // The global's value as text ("" for nil).
    static std::string Global(const char* name)
    {
        lua_State* L = wLua::Current();
        LuaDLL::lua_getglobal(L, name);
        const KTString value = LuaDLL::lua_tostring(L, -1);
        std::string text = value != nullptr ? *value : "";
        LuaDLL::lua_settop(L, -2);
        return text;
    }

    Ostrel::SceneObject* m_model = nullptr;
};

} // namespace AnimTesting
