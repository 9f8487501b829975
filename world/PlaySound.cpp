// A template's sound request.
#include "world/PlaySound.h"

#include "world/SoundCacheMan.h"

// Requests a sound by clip name, applies its type's mute state and starts it; a null request plays
// nothing.
void PlaySound::Play()
{
    SoundCacheMan* man = SoundCacheMan::Instance();
    SoundOne* sound = man->RequestSound(clipName, soundType, priority, output.Get(), clip.Get());
    if (sound == nullptr)
        return;
    sound->SetMute(man->GetMute(soundType));
    sound->Play(fadeTime, loop, nullptr);
}
