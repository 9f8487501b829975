// The plain records of the light-weight animator's state machines: the
// enumerations (the engine animator's numbering, as object templates store
// them), parameters, transition conditions and transitions. Name hashes are
// the engine's name hash (Ostrel::NameHash), cached on first use; a cache of
// 0 means "not computed", so a name hashing to 0 is hashed on every use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class LitAnimatorParameterType : std::int32_t
{
    Float = 1,
    Int = 3,
    Bool = 4,
    Trigger = 9,
};

enum class LitAnimatorConditionMode : std::int32_t
{
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    Equals = 6,
    NotEqual = 7,
};

enum class LitAnimatorTransitionInterruptionSource : std::int32_t
{
    None = 0,
    Source = 1,
    Destination = 2,
    SourceThenDestination = 3,
    DestinationThenSource = 4,
};

// The enumerator names, for messages; "" for a value outside the lists.
std::string_view EnumName(LitAnimatorParameterType type);
std::string_view EnumName(LitAnimatorConditionMode mode);

// The string hash behind nameHash, ParameterHash and the by-hash lookups.
std::int32_t LitAnimatorStringHash(std::string_view text);

class LitAnimatorParameter
{
public:
    LitAnimatorParameterType type = LitAnimatorParameterType::Float;
    // The current value of a Bool, the "set" flag of a Trigger.
    bool defaultBool = false;
    float defaultFloat = 0.0f;
    std::int32_t defaultInt = 0;
    std::string name;
    std::int32_t m_nameHash = 0;

    std::int32_t nameHash();
};

class LitAnimatorCondition
{
public:
    LitAnimatorConditionMode mode = LitAnimatorConditionMode::If;
    float threshold = 0.0f;
    std::string parameter;
    std::int32_t m_parameterHash = 0;

    std::int32_t ParameterHash();
};

class LitAnimatorStateTransition
{
public:
    std::vector<std::shared_ptr<LitAnimatorCondition>> conditions;
    std::int32_t destinationStateID = 0;
    // Carried; evaluation does not read it.
    bool isExit = false;
    // Any-state transitions only.
    bool canTransitionToSelf = false;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    bool hasFixedDuration = false;
    float duration = 0.0f;
    // Normalised start time of the destination clip.
    float offset = 0.0f;
    LitAnimatorTransitionInterruptionSource interruptionSource =
        LitAnimatorTransitionInterruptionSource::None;
};

using LitAnimatorParameters = std::vector<std::shared_ptr<LitAnimatorParameter>>;
