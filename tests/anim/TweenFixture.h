// Shared set-up of the tween tests: the engine fixture (0.25 s frames) with
// the shared drive forgotten before and after each test, and a float tween
// over a plain variable that records every value written and counts its
// completions.
#pragma once

#include "anim/TarlinDriveComponent.h"
#include "anim/TarlinTweener.h"
#include "platform/engine/EngineFixture.h"

#include <memory>
#include <vector>

class TweenFixture : public EngineTesting::EngineFixture
{
protected:
    using FloatTweener = TarlinAnimation::Core::TarlinTweener<float>;

    void SetUp() override
    {
        EngineFixture::SetUp();
        TarlinAnimation::Core::TarlinDriveComponentSinge::ResetInstance();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        TarlinAnimation::Core::TarlinDriveComponentSinge::ResetInstance();
    }

    // From 0 to 1 over duration, linear, moved in the update phase.
    static std::shared_ptr<TarlinAnimation::Core::TarlinAnimationDataFloat> Data(float duration = 1.0f)
    {
        auto data = std::make_shared<TarlinAnimation::Core::TarlinAnimationDataFloat>();
        data->Duration = duration;
        data->StartValue = 0.0f;
        data->EndValue = 1.0f;
        data->UpdaterTypeEnum = TarlinAnimation::Core::UpdaterTypeEnum::Update;
        return data;
    }

    std::unique_ptr<FloatTweener> Make(std::shared_ptr<TarlinAnimation::Core::TarlinAnimationDataFloat> data)
    {
        auto tweener = std::make_unique<FloatTweener>([this] { return m_value; },
                                                      [this](const float& v)
                                                      {
                                                          m_value = v;
                                                          m_written.push_back(v);
                                                      },
                                                      std::move(data));
        tweener->OnComplete = [this] { ++m_completions; };
        return tweener;
    }

    // The values written by the next n frames.
    std::vector<float> Frames(int n)
    {
        m_written.clear();
        RunFrames(n);
        return m_written;
    }

    float m_value = -1.0f;
    std::vector<float> m_written;
    int m_completions = 0;
};
