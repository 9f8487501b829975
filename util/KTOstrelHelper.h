// KTOstrelHelper: small operations on scene objects that the client shares:
// the log ignore filter (known harmless engine errors and warnings that the
// log handlers skip) and the registration of handlers with the engine's log
// notification, the conversion of points, vectors and directions between a
// reference object's space and the world, packed colours, the layer of
// every object with a component type, textures with alpha from a JPEG and
// an alpha plane, static batching, and children by name: by a path of
// direct children ("a/b", inactive ones included) or depth-first by name,
// required or not. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Color32.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"
#include "util/StepRoutine.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class OverrideMeshBounds;

class KTOstrelHelper
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~KTOstrelHelper() = default;

    // The ignore filter: false when an error or warning is an ignored text
    // or begins with an ignored prefix; every other message passes. The
    // values are taken by reference, in the shape of a preprocessor that may
    // change them, and are left unchanged.
    static bool PreprocessLog(std::string& condition, std::string& stackTrace, Ostrel::LogType& type);
    // The same test without the preprocessor's shape: true for a message
    // PreprocessLog drops.
    static bool IsIgnored(const std::string& condition, Ostrel::LogType type);

    // Adds an exact text to drop (case-sensitive).
    static void AddIgoredLog(const std::string& log);
    // Appends a text prefix to drop; prefixes are tested in insertion order.
    // An empty prefix drops every error and warning.
    static void AddIgoredLogStart(const std::string& log);

    // Adds a handler to the engine's log notification (delivered on the main
    // thread); returns the id for UnregisterLogCallback.
    static int RegisterLogCallback(Ostrel::LogHandler handler);
    static void UnregisterLogCallback(int handlerId);

    // The child at a path of direct children's names, or null.
    static Ostrel::SceneObject* FindChild(const Ostrel::SceneObject& obj, std::string_view name);
    // Throws std::runtime_error "Child with name {0} not found in {1}" ({1}:
    // ObjectText of obj).
    static Ostrel::SceneObject& RequireChild(const Ostrel::SceneObject& obj, std::string_view name);
    // obj or its first descendant named name, depth-first in child order; a
    // node named ignoreName (when given) is skipped with its subtree, itself
    // included. Names are compared exactly.
    static Ostrel::SceneObject* FindChildSceneObjectRecursively(Ostrel::SceneObject* obj,
                                                                std::string_view name,
                                                                const std::string* ignoreName = nullptr);
    template <class T>
    static T* FindChildComponent(const Ostrel::SceneObject& obj, std::string_view childName)
    {
        Ostrel::SceneObject* child = FindChild(obj, childName);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* FindChildComponentRecursively(Ostrel::SceneObject& obj, std::string_view childName)
    {
        Ostrel::SceneObject* child = FindChildSceneObjectRecursively(&obj, childName);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
    // Throws std::runtime_error "Component with child name {0} and type {1}
    // not found in {2}" ({1}: the short name of T).
    template <class T> static T& RequireChildComponent(const Ostrel::SceneObject& obj, std::string_view name)
    {
        T* component = FindChildComponent<T>(obj, name);
        if (component == nullptr)
            ThrowMissingComponent(obj, name, typeid(T));
        return *component;
    }
    // The text form of a scene object in the errors: "Name (Ostrel.SceneObject)".
    static std::string ObjectText(const Ostrel::SceneObject& obj);

    // Reference space and world space. A null reference returns the value
    // unchanged. Points take the reference's position, rotation and scale,
    // vectors rotation and scale, directions the rotation only.
    static Ostrel::Vector3 ConvertToGlobalPos(const Ostrel::SceneObject* referenceObj,
                                              const Ostrel::Vector3& localPos);
    static Ostrel::Vector3 ConvertToLocalPos(const Ostrel::SceneObject* referenceObj,
                                             const Ostrel::Vector3& globalPos);
    static Ostrel::Vector3 ConvertToGlobalVector(const Ostrel::SceneObject* referenceObj,
                                                 const Ostrel::Vector3& localVector);
    static Ostrel::Vector3 ConvertToLocalVector(const Ostrel::SceneObject* referenceObj,
                                                const Ostrel::Vector3& globalVector);
    static Ostrel::Vector3 ConvertToGlobalDirection(const Ostrel::SceneObject* referenceObj,
                                                    const Ostrel::Vector3& localDirection);
    static Ostrel::Vector3 ConvertToLocalDirection(const Ostrel::SceneObject* referenceObj,
                                                   const Ostrel::Vector3& globalDirection);

    // Packed colours are 0xAARRGGBB.
    static bool Color32Equal(const Ostrel::Color32& c, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                             std::uint8_t a);
    static std::uint8_t GetAlpha(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 24); }
    static std::uint8_t GetRed(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }
    static std::uint8_t GetGreen(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
    static std::uint8_t GetBlue(std::uint32_t c) { return static_cast<std::uint8_t>(c); }
    static Ostrel::Color32 UInt32ToColor32(std::uint32_t c);
    // Six lower-case hexadecimal digits of red, green and blue.
    static std::string RGBHexString(const Ostrel::Color32& color);
    // The length in the x-z plane.
    static float GetMagnitudeH(const Ostrel::Vector3& v);

    // A new ARGB32 texture of the JPEG's pixels with the alpha plane's bytes
    // as alpha (bottom row first, as the texture keeps them); null when
    // either is missing, the JPEG does not decode (a side over 16384
    // included) or the plane's length is not the pixel count. The decoding
    // texture never outlives the call.
    static Ostrel::Texture2D* GenAlphaTexFromJPG(const std::vector<std::uint8_t>* jpgdata,
                                                 const std::vector<std::uint8_t>* alpha_data);

    // Writes the override's world box into the shared mesh of each of its
    // filters that has one: the centre as a point and the size as a vector
    // of the filter's space. Nothing without filters.
    static void ApplyMeshBounds(const OverrideMeshBounds& overrideMeshBounds);
    // The static batching of the meshes under go, as a step routine for the
    // task queue, not yet started. Its first step applies the bounds
    // overrides and groups the static mesh renderers (inactive objects are
    // activated; NoBatchingComponent and renderers without a shared material
    // stay out) by their material's name; each step then batches one group
    // of two or more under a new "Batch<n>" child of go and yields -1. At the
    // end callback gets true, or false once go is destroyed (also before the
    // first step).
    static StepRoutine StaticBatching(Ostrel::SceneObject* go, std::function<void(bool)> callback);

    // Moves the scene object of every T on sceneObj and its descendants,
    // inactive ones included, to layer, unless the bit (L & 31) of its
    // current layer L is set in exceptLayerMask. With the transform type and
    // mask 0 it sets the layer of the whole hierarchy.
    template <class T>
    static void SetComponentsLayer(Ostrel::SceneObject& sceneObj, int layer, int exceptLayerMask)
    {
        for (T* component : sceneObj.GetComponentsInChildren<T>(true))
        {
            Ostrel::SceneObject* owner = component->GetSceneObject();
            if ((exceptLayerMask & (1 << (owner->Layer() & 31))) == 0)
                owner->SetLayer(layer);
        }
    }

private:
    // The steps of StaticBatching over the handle taken at the call; noRoot
    // when it was called without an object.
    static StepRoutine StaticBatchingSteps(Ostrel::Handle<Ostrel::SceneObject> root, bool noRoot,
                                           std::function<void(bool)> callback);
    [[noreturn]] static void ThrowMissingComponent(const Ostrel::SceneObject& obj, std::string_view name,
                                                   const std::type_info& type);
};
