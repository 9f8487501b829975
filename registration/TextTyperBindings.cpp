// The typewriter's Lua description, here where the UI sound it keeps is
// visible: the text layer holds the sound by its engine base class.
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"
#include "ui/TextTyper.h"
#include "world/PlayUISound.h"

namespace
{

using Ostrel::UI::TextTyper;

PlayUISound* TyperSound(TextTyper& typer)
{
    return dynamic_cast<PlayUISound*>(typer.playUISound.Get());
}

void SetTyperSound(TextTyper& typer, PlayUISound* sound)
{
    typer.playUISound = sound;
}

} // namespace

KT_BIND_CLASS(Ostrel::UI::TextTyper, Ostrel::Behaviour, "Ostrel.UI.TextTyper", true,
              LuaBind::Field<&TextTyper::mText>("mText"), LuaBind::Field<&TextTyper::delay>("delay"),
              LuaBind::Field<&TextTyper::delayBeforeTyping>("delayBeforeTyping"),
              LuaBind::Field<&TextTyper::playOnStart>("playOnStart"),
              LuaBind::Field<&TextTyper::charShowNumber>("charShowNumber"),
              LuaBind::Property<&TyperSound, &SetTyperSound>("playUISound"),
              LuaBind::Method<&TextTyper::TypeText>("TypeText"),
              LuaBind::Method<&TextTyper::FinishType>("FinishType"),
              LuaBind::Method<&TextTyper::GetTyperState>("GetTyperState"),
              LuaBind::Method<&TextTyper::setTyperState>("setTyperState"));
