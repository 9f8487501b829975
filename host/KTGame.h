// KTGame: the game core, a plain object made on first use. It mounts the
// package layers and opens the twelve packs at start-up, adds layers and the
// decompression cache layer at the scripts' request, owns the input
// controller and the time manager and ticks them every frame, asks Lua for
// the device information, and holds the auto-connect countdown. Its reset,
// registered with StopGameCleaner, releases the packs and layers and drops
// it when the game stops, so the next use makes a new one. Main thread only.
//
// Layer numbers are positions: when the cache layer is inserted at n, every
// layer number recorded here that is n or more moves up by one.
#pragma once

#include "host/KTCounter.h"
#include "host/KTTimeManager.h"
#include "ui/KTInputCtrl.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

class EntryPointSettings;

class KTGame
{
public:
    // The game core, made on first use.
    static KTGame& Instance();

    KTGame();

    // The package table: logical folder and pack file, in opening order.
    static const std::array<std::pair<const char*, const char*>, 12> g_szPckDir;

    // The settings of the running entry component, or the default settings
    // when there is none.
    static const EntryPointSettings& EntrySettings();

    // Once per start: raises the open-file limit, mounts the packages (false
    // after logging "Failed to initialize file packages" when that fails),
    // initialises the input control and the released-instance cache.
    bool Init();
    // Mounts the standard layer stack and, outside development mode, opens
    // the packs, with the entry's settings and the preview mode.
    bool InitAFilePacks();
    bool InitAFilePacks(const EntryPointSettings& settings, bool previewMode);
    // Mounts dir as the next layer.
    bool AppendFilePackageLayer(const std::string& dir, bool allowSepFile, bool readOnly);
    // Inserts the cache layer ahead of the first packed layer and creates or
    // opens its packs. Throws std::logic_error when there is a cache layer
    // already; false when there is no packed layer or the insert fails.
    bool OpenUncompressCachePackageLayer(const std::string& dir, bool createNew);
    // Creates dir and its parents; a file system failure is logged as a
    // warning.
    static void CreateDirectoryNoException(const std::string& dir);

    // The Lua global GenerateDeviceInfo(), or "<unknown>" after logging why.
    static std::string GenerateDeviceInfo();

    // Clears the released-instance cache, closes the packs and removes the
    // layers; the cache layer number goes back to -1. Always true.
    bool Release();
    void CloseAllFilePack();
    void RemoveAllPacksLayers();

    int AFilePackageLayerCount() const { return m_afilePackageLayerCount; }
    int FirstPackedPackageLayer() const { return m_firstPackedPackageLayer; }

    // Ticks the input controller (its failure is logged) and then the time
    // manager's cool-downs. Always true.
    bool Tick(float fDeltaTime);
    bool LateTick(float /*fDeltaTime*/) { return true; }
    bool Render() { return true; }

    // Makes the auto-connect checker loop from zero with AutoConnect as its
    // callback.
    void InitAutoConnect();
    // Counts AutoConnectTTL down by the engine time passed since the last
    // update (none on the first) and ticks the checker with it.
    void UpdateAutoConnect();
    // The checker's callback: nothing to do.
    void AutoConnect() {}

    // The registered reset: releases the game core and forgets it.
    static void ClearStaticState();

    KTInputCtrl InputCtrl;
    KTTimeManager TimeMgr;
    KTCounter AutoConnectChecker{2.0f};
    // Seconds; the game session holds game-data sends while it is above 0.
    float AutoConnectTTL = 0.0f;
    // The resource layer; -1 in development mode. The patcher applies local
    // scene packs into it.
    int ResourcePackageLayer = -1;

private:
    static inline std::unique_ptr<KTGame> m_instance;

    // Opens a pack in the preview, resource and base-resource layers.
    bool OpenPackage(const std::string& pckFile, const std::string& folder, bool required) const;

    float m_fLastRealtimeSinceStartup = 0.0f;
    int m_afilePackageLayerCount = 0;
    int m_firstPackedPackageLayer = -1;
    // The layers of the stack that InitAFilePacks mounted; -1 when absent.
    int m_previewPackageLayer = -1;
    int m_resBasePackageLayer = -1;
};
