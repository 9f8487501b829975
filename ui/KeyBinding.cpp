// The list of keyboard bindings and its description.
#include "ui/KeyBinding.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/InputField.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

// Tracks enabled key bindings in a shared list of handles: enabling appends one, disabling removes
// it, and IsBound searches the list.
std::vector<Ostrel::Handle<KeyBinding>> KeyBinding::mList;

bool KeyBinding::IsBound(Ostrel::KeyCode key)
{
    // Only the key is compared, not the modifier or action. A binding left at KeyCode::None makes
    // IsBound(None) true.
    return std::any_of(mList.begin(), mList.end(),
                       [key](const Ostrel::Handle<KeyBinding>& binding)
                       { return binding.Get() != nullptr && binding.Get()->keyCode == key; });
}

void KeyBinding::Start()
{
    mIsInput = GetSceneObject()->GetComponent<Ostrel::UI::InputField>() != nullptr;
}

void KeyBinding::OnEnable()
{
    mList.emplace_back(this);
}

void KeyBinding::OnDisable(Ostrel::DisableReason /*reason*/)
{
    // Also drops handles whose component is gone, so dead entries last at most until the next
    // disable.
    std::erase_if(mList, [this](const Ostrel::Handle<KeyBinding>& binding)
                  { return binding.Get() == this || binding.Get() == nullptr; });
}

KT_BIND_CLASS(KeyBinding, Ostrel::Behaviour, "Ostrel.UI.KeyBinding", true,
              LuaBind::Field<&KeyBinding::keyCode>("keyCode"),
              LuaBind::Field<&KeyBinding::modifier>("modifier"),
              LuaBind::Field<&KeyBinding::action>("action"),
              LuaBind::StaticMethod<&KeyBinding::IsBound>("IsBound"));
