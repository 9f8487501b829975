// The data of one tween: its options with the start and end values, and the
// value handlers that turn a time into a value of the tween's type (float,
// 3-vector or colour).
#pragma once

#include "anim/TarlinTweenOptions.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector3.h"

#include <memory>

namespace TarlinAnimation::Core
{

template <class T> class TarlinTweenDataBase;

// Turns a time of a run into the value between the data's start and end.
template <class T> class ITarlinTweenBehaviour
{
public:
    virtual ~ITarlinTweenBehaviour() = default;
    virtual T GetProgress(float time, const TarlinTweenDataBase<T>& data) const = 0;
};

class TarlinHandleFloat final : public ITarlinTweenBehaviour<float>
{
public:
    float GetProgress(float time, const TarlinTweenDataBase<float>& data) const override;
};

class TarlinHandleVector3 final : public ITarlinTweenBehaviour<Ostrel::Vector3>
{
public:
    Ostrel::Vector3 GetProgress(float time, const TarlinTweenDataBase<Ostrel::Vector3>& data) const override;
};

class TarlinHandleColor final : public ITarlinTweenBehaviour<Ostrel::Color>
{
public:
    Ostrel::Color GetProgress(float time, const TarlinTweenDataBase<Ostrel::Color>& data) const override;
};

template <class T> struct TarlinHandlerOf;
template <> struct TarlinHandlerOf<float>
{
    using type = TarlinHandleFloat;
};
template <> struct TarlinHandlerOf<Ostrel::Vector3>
{
    using type = TarlinHandleVector3;
};
template <> struct TarlinHandlerOf<Ostrel::Color>
{
    using type = TarlinHandleColor;
};

template <class T> class TarlinTweenDataBase : public TarlinTweenOptions
{
public:
    // The handler of T, taken on first use. Handlers keep no state: every
    // data of T shares one.
    const ITarlinTweenBehaviour<T>& Handler()
    {
        if (m_handler == nullptr)
        {
            static const typename TarlinHandlerOf<T>::type s_handler;
            m_handler = &s_handler;
        }
        return *m_handler;
    }

    T StartValue{};
    T EndValue{};

protected:
    TarlinTweenDataBase() = default;
    void MakeHandler() { Handler(); }

private:
    const ITarlinTweenBehaviour<T>* m_handler = nullptr;
};

class TarlinAnimationDataFloat final : public TarlinTweenDataBase<float>
{
public:
    TarlinAnimationDataFloat() { MakeHandler(); }
};

class TarlinAnimationDataVector final : public TarlinTweenDataBase<Ostrel::Vector3>
{
public:
    TarlinAnimationDataVector() { MakeHandler(); }
};

class TarlinAnimationDataColor final : public TarlinTweenDataBase<Ostrel::Color>
{
public:
    TarlinAnimationDataColor() { MakeHandler(); }
};

template <class T> struct TarlinDataOf;
template <> struct TarlinDataOf<float>
{
    using type = TarlinAnimationDataFloat;
};
template <> struct TarlinDataOf<Ostrel::Vector3>
{
    using type = TarlinAnimationDataVector;
};
template <> struct TarlinDataOf<Ostrel::Color>
{
    using type = TarlinAnimationDataColor;
};

} // namespace TarlinAnimation::Core
