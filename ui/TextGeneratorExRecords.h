// The records of the text generator wrapper's shared caches: the key (a text
// and its generation settings), its comparer, and the values kept per key
// (a populated engine generator, a preferred-size measurement, a wrap
// result). Keys hold their font by weak handle and compare fonts by the
// instance id the handle keeps, so a key of a destroyed font equals neither a
// null font nor a later one.
#pragma once

#include "platform/engine/TextGenerationSettings.h"
#include "platform/engine/TextGenerator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class PopulatedResultKey
{
public:
    std::string str;
    Ostrel::TextGenerationSettings settings;

    // Reuses this key's string storage.
    void AssignValue(const PopulatedResultKey& other)
    {
        str.assign(other.str);
        settings = other.settings;
    }
    PopulatedResultKey Clone() const { return *this; }
};

class PopulatedResultKeyComparer
{
public:
    static const PopulatedResultKeyComparer Instance;

    bool Equals(const PopulatedResultKey& x, const PopulatedResultKey& y) const;
    std::int32_t GetHashCode(const PopulatedResultKey& key) const;

    // Exact equality of every field the wrapper lays out by, the font last.
    static bool SettingEquals(const Ostrel::TextGenerationSettings& a,
                              const Ostrel::TextGenerationSettings& b);
    // Two empty handles are equal, one empty handle is unequal, otherwise the
    // instance ids decide (also of destroyed fonts).
    static bool FontEquals(const Ostrel::Handle<Ostrel::Font>& x, const Ostrel::Handle<Ostrel::Font>& y);
};

struct PopulatedResult
{
    bool isGeneratorValid = false;
    std::shared_ptr<Ostrel::TextGenerator> generator;
    std::string lastInternalString;
    int fontSizeUsedForBestFit = 0;

    void MakeInvalid()
    {
        isGeneratorValid = false;
        generator.reset();
        lastInternalString.clear();
        fontSizeUsedForBestFit = 0;
    }
    void Assign(const PopulatedResult& src) { *this = src; }
    // The map gave the entry up: its generator goes back to the spare pool.
    void OnValueReleased();
};

struct PreferredSizeResult
{
    // -1: not measured yet.
    float width = -1.0f;
    float height = -1.0f;

    void MakeInvalid()
    {
        width = -1.0f;
        height = -1.0f;
    }
    void Assign(float w, float h)
    {
        width = w;
        height = h;
    }
};

struct WrapTextResult
{
    std::string str;
    Ostrel::TextGenerationSettings settings;
};
