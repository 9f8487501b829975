// AnimationSoundHandler: hands the sound events of the clips (method
// "OnAnimationSound") to a Lua callback as (parameter, sound name, scene
// object). A sound that is one of the last two heard and was heard in this
// or the previous frame is dropped, so an event repeated by overlapping
// clips or a frame's step is reported once. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/MessageDelivery.h"

#include <memory>
#include <string>

class LuaRegistryRef;

namespace OstrelAssist
{

class AnimationSoundHandler : public Ostrel::Behaviour, public Ostrel::MessageReceiver
{
public:
    bool m_functionEnabled = true;

    void OnAnimationSound(const std::string& soundName);
    // Clears the old handler first; the references are taken over.
    void SetHandler(std::shared_ptr<LuaRegistryRef> callback,
                    std::shared_ptr<LuaRegistryRef> callbackParameter);
    // Releases both references (in the Lua state, when there is one).
    void ClearHandler();
    // The last sound becomes the second-last; soundName, stamped with this
    // frame, the last.
    void RecordSound(const std::string& soundName);

    bool ReceiveMessage(const std::string& method, const std::string& text) override;

    std::string m_lastSound_1_name;
    int m_lastSound_1_frame = 0;
    std::string m_lastSound_2_name;
    int m_lastSound_2_frame = 0;

protected:
    void OnDestroy() override;

private:
    bool IsDuplicate(const std::string& soundName, int frame) const;

    std::shared_ptr<LuaRegistryRef> m_callback;
    std::shared_ptr<LuaRegistryRef> m_callbackParameter;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::AnimationSoundHandler);
