// KeyBinding: a keyboard binding of a UI element (key, modifier and the
// action it stands for). Enabled bindings are listed, so the scripts can ask
// whether a key is bound; nothing here polls the keyboard. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Input.h"

#include <vector>

class KeyBinding : public Ostrel::Behaviour
{
public:
    enum class Modifier
    {
        Any = 0,
        Shift = 1,
        Control = 2,
        Alt = 3,
        None = 4,
    };
    enum class Action
    {
        Click = 0,
        Submit = 1,
        Press = 2,
        Select = 3,
    };

    Ostrel::KeyCode keyCode = Ostrel::KeyCode::None;
    Modifier modifier = Modifier::Any;
    Action action = Action::Click;
    bool mIgnoreUp = false;
    // The object carries a text input field (taken at start).
    bool mIsInput = false;

    // Whether an enabled, live binding has key.
    static bool IsBound(Ostrel::KeyCode key);
    // The enabled bindings.
    static std::vector<Ostrel::Handle<KeyBinding>> mList;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
};

KT_HOST_TYPE(KeyBinding);
