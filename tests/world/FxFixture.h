// A fixture for the effect manager: the resource fixture's fresh engine and
// manual clock, a pack of effect bundles written from their descriptions
// (arts/NAME.rzbext, each with one template NAME), and helpers that request
// and play effects and run frames until a template cache has loaded. The
// game-stop reset after each test takes the manager with it.
#pragma once

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "world/FxCache.h"
#include "world/FxCacheMan.h"
#include "world/FxOne.h"

#include "tests/resources/ResourceFixture.h"

#include <string>
#include <vector>

class FxFixture : public ResourceFixture
{
protected:
    static std::string PathOf(const std::string& name) { return "arts/" + name + ".rzbext"; }

    // An effect bundle: one template whose root node carries components.
    static Bundle Effect(const std::string& name, const std::string& rootComponents,
                         const std::string& moreNodes = "")
    {
        return Bundle(name, false,
                      "name " + name + "\nprefab " + name + "\nnode . " + rootComponents + "\n" + moreNodes);
    }

    static FxCacheMan& Man() { return *FxCacheMan::Instance(); }

    static FxOne* Request(const std::string& name, int priority)
    {
        return Man().RequestFx(PathOf(name), priority);
    }

    // Requests, waits for the template cache and returns the instance.
    static FxOne* RequestLoaded(const std::string& name, int priority)
    {
        FxOne* fxone = Request(name, priority);
        if (fxone == nullptr)
            return nullptr;
        FxCache* cache = fxone->Cache();
        EXPECT_TRUE(RunUntil([cache] { return !cache->Loading(); }));
        return fxone;
    }

    // Runs frames until at least seconds of game time went by.
    static void RunSeconds(float seconds)
    {
        const float end = Ostrel::Time::ScaledTime() + seconds;
        while (Ostrel::Time::ScaledTime() < end)
            Ostrel::Engine::Instance().RunFrame();
    }
};
