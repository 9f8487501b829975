// The frame driver and owner of every scene object. One frame, in order:
//   input (time step, screen changes, keys, log messages from other threads,
//   running web requests),
//   Start where due, the fixed steps the game time asks for (FixedUpdate,
//   in execution order, each step), Update, in execution order,
//   routines whose wait ended,
//   the animation step (AnimationPhase: animators and clip players advance),
//   LateUpdate, in execution order,
//   the canvas-update step (installed by the UI package), before rendering,
//   the render step (installed by the cameras: each renders into its target),
//   the render-plugin events issued since the last frame (RenderPlugin),
//   the immediate-mode GUI pass (ImmediateGui),
//   end-of-frame routines,
//   deferred destroys (and a requested quit).
// Main thread only, except IsMainThread.
#pragma once

#include "platform/engine/BehaviourList.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RoutineScheduler.h"
#include "platform/engine/Scene.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Ostrel
{

class Object;
class SceneObject;

class Engine
{
public:
    static Engine& Instance()
    {
        // Never destroyed: objects may still be reached while statics go away.
        static Engine* s_engine = new Engine();
        return *s_engine;
    }
    // True on the thread that created or last reset the engine.
    static bool IsMainThread();

    // Runs one frame; false (and no frame) once the application has quit.
    bool RunFrame();
    // Destroys every object without callbacks, stops every routine and
    // restores the clock (a manual one), time, screen, input, application
    // state and log handlers, with one scene "Main" loaded. Instance ids go
    // on counting.
    void Reset();

    bool IsRunning() const { return !m_stopped; }
    bool IsInFrame() const { return m_inFrame; }

    void SetClock(std::unique_ptr<Clock> clock);
    // The step that rebuilds dirty UI graphics once a frame; it stays across
    // resets.
    void SetCanvasUpdateStep(std::function<void()> step) { m_canvasUpdateStep = std::move(step); }
    // The step that renders the cameras once a frame; it stays across resets.
    void SetRenderStep(std::function<void()> step) { m_renderStep = std::move(step); }
    Clock& GetClock() const { return *m_clock; }

    // Brackets code of the engine's users (callbacks, routine steps): memory
    // of objects destroyed meanwhile is kept until the outermost one ends.
    class CallbackScope
    {
    public:
        explicit CallbackScope(Engine& engine = Instance()) : m_engine(engine) { ++m_engine.m_callbackDepth; }
        ~CallbackScope() { --m_engine.m_callbackDepth; }
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        Engine& m_engine;
    };

private:
    friend class Object;
    friend class SceneObject;
    friend class Transform;
    friend class Behaviour;
    friend class Lifecycle;
    friend class Scenes;
    friend struct SceneHandle;
    friend class Application;

    Engine();

    void QueueDestroy(Object* obj);
    // False when no object can be marked for destruction, which spares the
    // walk up the hierarchy on every frame callback.
    bool AnyMarkedForDestroy() const { return !m_pendingDestroys.empty(); }
    // Keeps the memory of a destroyed object until no user code runs.
    void Bury(std::unique_ptr<Object> obj);
    void CollectGraveyardIfIdle();
    SceneObject* Adopt(std::unique_ptr<SceneObject> obj);
    std::unique_ptr<SceneObject> Release(const SceneObject* obj);
    void CreateInitialScene();

    void RunUpdatePhase();
    void RunLateUpdatePhase();
    void RunDeferredDestroys();
    void RequestQuit();
    void DoQuit();

    std::unique_ptr<Clock> m_clock;
    std::function<void()> m_canvasUpdateStep;
    std::function<void()> m_renderStep;
    // Keyed by instance id, so walks go in creation order.
    std::map<int, std::unique_ptr<SceneObject>> m_sceneObjects;
    std::vector<std::unique_ptr<Object>> m_graveyard;
    std::vector<Handle<Object>> m_pendingDestroys;
    BehaviourList m_behaviours;
    RoutineScheduler m_routines;
    std::uint64_t m_nextBehaviourSequence = 0;

    std::vector<std::unique_ptr<Scene>> m_scenes;
    std::vector<Scene*> m_loadedScenes;
    Scene* m_activeScene = nullptr;
    std::unique_ptr<Scene> m_persistentScene;
    Scenes::UnloadedSlots m_sceneUnloaded;

    int m_callbackDepth = 0;
    bool m_inFrame = false;
    bool m_quitRequested = false;
    bool m_stopped = false;
};

} // namespace Ostrel
