// Enumerator names and the cached name hashes of the animator's records.
#include "anim/LitAnimatorTypes.h"

#include "platform/engine/NameHash.h"

// Turns enumerators into text for messages and names into cached hashes. Parameters and conditions
// hash through the same function, which lets the state machine match them by comparing integers
// instead of strings.
std::string_view EnumName(LitAnimatorParameterType type)
{
    switch (type)
    {
    case LitAnimatorParameterType::Float:
        return "Float";
    case LitAnimatorParameterType::Int:
        return "Int";
    case LitAnimatorParameterType::Bool:
        return "Bool";
    case LitAnimatorParameterType::Trigger:
        return "Trigger";
    }
    // Reached by a number outside the enumerators, which stored data can hold; the message then
    // just lacks the name.
    return "";
}

std::string_view EnumName(LitAnimatorConditionMode mode)
{
    switch (mode)
    {
    case LitAnimatorConditionMode::If:
        return "If";
    case LitAnimatorConditionMode::IfNot:
        return "IfNot";
    case LitAnimatorConditionMode::Greater:
        return "Greater";
    case LitAnimatorConditionMode::Less:
        return "Less";
    case LitAnimatorConditionMode::Equals:
        return "Equals";
    case LitAnimatorConditionMode::NotEqual:
        return "NotEqual";
    }
    return "";
}

std::int32_t LitAnimatorStringHash(std::string_view text)
{
    return Ostrel::NameHash(text);
}

std::int32_t LitAnimatorParameter::nameHash()
{
    // The hash is kept once computed, so changing the name afterwards has no effect on matching
    // unless m_nameHash is set back to 0.
    if (m_nameHash == 0)
        m_nameHash = LitAnimatorStringHash(name);
    return m_nameHash;
}

std::int32_t LitAnimatorCondition::ParameterHash()
{
    // Same rule as for a parameter's name: reset the cached value to 0 when parameter changes, or
    // the condition keeps testing the old one.
    if (m_parameterHash == 0)
        m_parameterHash = LitAnimatorStringHash(parameter);
    return m_parameterHash;
}
