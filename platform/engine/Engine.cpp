// The frame driver: the phases of one frame, deferred destruction, quit and
// reset.
#include "platform/engine/Engine.h"
#include "platform/engine/WebRequest.h"

#include "platform/engine/AnimationPhase.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/Input.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Random.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenPicture.h"
#include "platform/engine/SpriteAtlasRequests.h"
#include "platform/engine/StaticBatching.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>

namespace Ostrel
{

namespace
{

// Drives each frame through its phases in a fixed order and owns the scene objects. Destruction
// has two stages: QueueDestroy marks an object that RunDeferredDestroys destroys near the frame's
// end, and Bury holds memory in the graveyard until no frame or callback scope is open. A quit
// requested during a frame also waits until the deferred destroys are done. Behaviours are walked
// by index up to a count taken at the start of the phase, and empty slots are skipped.
std::atomic<std::thread::id> s_mainThread{};

} // namespace

Engine::Engine()
{
    CreateInitialScene();
    m_clock = std::make_unique<ManualClock>();
    Application::Reset();
    s_mainThread = std::this_thread::get_id();
}

bool Engine::IsMainThread()
{
    return s_mainThread.load() == std::this_thread::get_id();
}

void Engine::SetClock(std::unique_ptr<Clock> clock)
{
    if (clock == nullptr)
    {
        throw std::invalid_argument("Engine::SetClock needs a clock");
    }
    m_clock = std::move(clock);
}

void Engine::CreateInitialScene()
{
    m_scenes.push_back(std::unique_ptr<Scene>(new Scene("Main")));
    m_loadedScenes = {m_scenes.back().get()};
    m_activeScene = m_scenes.back().get();
    m_persistentScene.reset(new Scene("DontDestroyOnLoad"));
}

bool Engine::RunFrame()
{
    // A nested frame would advance time and restart the behaviour walks halfway through. The
    // callback depth also catches calls from callback scopes opened outside a frame.
    if (m_inFrame || m_callbackDepth > 0)
    {
        throw std::logic_error("Engine::RunFrame called from inside a frame");
    }
    if (m_stopped)
    {
        return false;
    }
    m_inFrame = true;

    Time::BeginFrame(m_clock->NextFrameDelta());
    Screen::ApplyPending();
    Input::BeginFrame();
    EngineLog::DeliverQueued();
    WebRequest::PollAll();
    AssetStore::Instance().BeginFrame();

    RunUpdatePhase();
    m_routines.ResumeWaiting(Time::FrameCount());
    AnimationPhase::Run(Time::DeltaTime());
    RunLateUpdatePhase();
    if (m_canvasUpdateStep)
    {
        CallbackScope scope(*this);
        m_canvasUpdateStep();
    }
    if (m_renderStep)
    {
        CallbackScope scope(*this);
        m_renderStep();
    }
    ImmediateGui::Run();
    m_routines.ResumeEndOfFrame();
    RunDeferredDestroys();
    if (m_quitRequested)
    {
        DoQuit();
    }
    // Waits until the frame's index walks are over, since removing entries during a walk would
    // shift the ones behind them.
    m_behaviours.Compact();

    // Must be cleared first: CollectGraveyardIfIdle does nothing while it is set.
    m_inFrame = false;
    CollectGraveyardIfIdle();
    return !m_stopped;
}

namespace
{

// Runs one frame callback; what it throws is logged. Unlike
// Lifecycle::Invoke it opens no callback scope: inside the frame the memory
// of destroyed objects waits for the frame's end anyway.
template <class F> void InvokeInFrame(F&& callback)
{
    try
    {
        callback();
    }
    catch (...)
    {
        Lifecycle::LogCallbackException(std::current_exception());
    }
}

} // namespace

void Engine::RunUpdatePhase()
{
    m_behaviours.MergePending();
    // Added behaviours wait in the pending list, so the size holds.
    const std::size_t count = m_behaviours.Size();
    if (m_behaviours.MayHaveUnstarted())
    {
        bool allStarted = true;
        for (std::size_t i = 0; i < count; ++i)
        {
            Behaviour* b = m_behaviours.At(i);
            if (b != nullptr && !b->m_started)
            {
                if (Lifecycle::IsFrameCallable(b))
                {
                    // Set before the call, so a Start that throws is logged once and not run again
                    // next frame.
                    b->m_started = true;
                    InvokeInFrame([b] { b->Start(); });
                }
                else
                {
                    // This behaviour still owes its Start, so the list keeps its unstarted mark
                    // and the pass runs again next frame.
                    allStarted = false;
                }
            }
        }
        if (allStarted)
        {
            m_behaviours.SetAllStarted();
        }
    }
    while (Time::NextFixedStep())
    {
        // A fixed step goes through the whole list before the next one begins. Whether a behaviour
        // may be called is asked anew each time, because an earlier callback can change the
        // answer.
        for (std::size_t i = 0; i < count; ++i)
        {
            Behaviour* b = m_behaviours.At(i);
            if (b != nullptr && b->m_started && Lifecycle::IsFrameCallable(b))
            {
                InvokeInFrame([b] { b->FixedUpdate(); });
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        Behaviour* b = m_behaviours.At(i);
        if (b != nullptr && b->m_started && Lifecycle::IsFrameCallable(b))
        {
            InvokeInFrame([b] { b->Update(); });
        }
    }
}

void Engine::RunLateUpdatePhase()
{
    // Nothing is merged here: behaviours still pending wait for the next RunUpdatePhase, which
    // gives them their Start before any LateUpdate.
    const std::size_t count = m_behaviours.Size();
    for (std::size_t i = 0; i < count; ++i)
    {
        Behaviour* b = m_behaviours.At(i);
        if (b != nullptr && b->m_started && Lifecycle::IsFrameCallable(b))
        {
            InvokeInFrame([b] { b->LateUpdate(); });
        }
    }
}

void Engine::QueueDestroy(Object* obj)
{
    obj->m_markedForDestroy = true;
    m_pendingDestroys.emplace_back(obj);
}

void Engine::RunDeferredDestroys()
{
    // By index: callbacks of destroyed objects may mark more, which are
    // appended and destroyed in this pass. The list empties only at the end,
    // so marked objects read as marked until they are gone.
    for (std::size_t i = 0; i < m_pendingDestroys.size(); ++i)
    {
        // Copied, not referenced: a callback that marks another object can make the vector grow
        // and move its storage.
        const Handle<Object> h = m_pendingDestroys[i];
        Object::DestroyImmediate(h.Get());
    }
    m_pendingDestroys.clear();
}

void Engine::Bury(std::unique_ptr<Object> obj)
{
    m_graveyard.push_back(std::move(obj));
}

void Engine::CollectGraveyardIfIdle()
{
    // Destructors may destroy more objects, which land in the graveyard.
    while (!m_inFrame && m_callbackDepth == 0 && !m_graveyard.empty())
    {
        // The batch is moved out first, so objects buried by these destructors go into m_graveyard
        // and not into the vector being destroyed. The loop then takes them as the next batch.
        std::vector<std::unique_ptr<Object>> dead = std::move(m_graveyard);
        m_graveyard.clear();
    }
}

SceneObject* Engine::Adopt(std::unique_ptr<SceneObject> obj)
{
    SceneObject* raw = obj.get();
    m_sceneObjects.emplace(raw->GetInstanceId(), std::move(obj));
    return raw;
}

std::unique_ptr<SceneObject> Engine::Release(const SceneObject* obj)
{
    // Extracting the node hands over ownership without destroying the object; an id that is not in
    // the map gives null.
    auto node = m_sceneObjects.extract(obj->GetInstanceId());
    return node.empty() ? nullptr : std::move(node.mapped());
}

void Engine::RequestQuit()
{
    // DoQuit sets the quitting state before it sends the quit callbacks, so a request made by one
    // of them returns here instead of starting a second quit.
    if (Application::IsQuitting() || m_stopped)
    {
        return;
    }
    if (m_inFrame)
    {
        m_quitRequested = true;
    }
    else
    {
        DoQuit();
    }
}

void Engine::DoQuit()
{
    m_quitRequested = false;
    Application::SetQuitting();
    Lifecycle::SendQuit();
    // A copy, so the walk holds even if callbacks change the loaded list. The persistent scene is
    // added last and is emptied after the others.
    std::vector<Scene*> scenes = m_loadedScenes;
    scenes.push_back(m_persistentScene.get());
    for (Scene* scene : scenes)
    {
        // Handles rather than pointers: destroying one root may run callbacks that destroy
        // another, whose handle then reads null.
        std::vector<Handle<SceneObject>> roots;
        for (SceneObject* root : scene->GetRootObjects())
        {
            roots.emplace_back(root);
        }
        for (const Handle<SceneObject>& root : roots)
        {
            Object::DestroyImmediate(root.Get());
        }
    }
    m_stopped = true;
}

void Engine::Reset()
{
    if (m_inFrame || m_callbackDepth > 0)
    {
        throw std::logic_error("Engine::Reset called from inside a frame or a callback");
    }
    m_routines.Clear();
    m_behaviours.Clear();
    AnimationPhase::Reset();
    ImmediateGui::Reset();
    m_pendingDestroys.clear();
    // Without callbacks: every handle reads null before any memory goes.
    for (const auto& [id, obj] : m_sceneObjects)
    {
        for (const std::unique_ptr<Component>& c : obj->m_components)
        {
            c->MarkDead();
        }
        obj->MarkDead();
    }
    {
        // The objects die with this local map at the closing brace, so a destructor that reaches
        // the engine finds m_sceneObjects empty and not half destroyed.
        std::map<int, std::unique_ptr<SceneObject>> objects = std::move(m_sceneObjects);
        m_sceneObjects.clear();
    }
    CollectGraveyardIfIdle();
    Resources::Reset();
    AssetStore::Instance().Reset();

    // CreateInitialScene has to follow: m_loadedScenes and m_activeScene keep pointing at the
    // scenes freed here until it assigns them.
    m_scenes.clear();
    m_sceneUnloaded.clear();
    CreateInitialScene();
    m_quitRequested = false;
    m_stopped = false;
    m_clock = std::make_unique<ManualClock>();
    Time::Reset();
    Screen::Reset();
    Input::Reset();
    Application::Reset();
    Random::Reset();
    Shader::Reset();
    RenderSettings::Reset();
    RenderTexture::SetActive(nullptr);
    ScreenPicture::Reset();
    Clipboard::Reset();
    EngineLog::Reset();
    WebRequest::ResetAll();
    SpriteAtlasRequests::Reset();
    Physics::Reset();
    LayerMask::Reset();
    StaticBatching::Reset();
    s_mainThread = std::this_thread::get_id();
}

} // namespace Ostrel
