// The records of the game assistant's pipe: the message kinds and parameter
// formats the assistant sends, the parsed message, the messages sent to the
// assistant, the entries of the type table and a pointer's press.
#pragma once

#include "platform/engine/Vector2.h"
#include "util/NullableString.h"

#include <string>

namespace RWGameAssistant
{

// The built-in kinds; the id is the index into the type table, and types
// registered at run time follow the last one.
enum class ReceivedMessageType : int
{
    Unknown = 0,
    KeyDown = 1,
    KeyUp = 2,
    SysKeyDown = 3,
    SysKeyUp = 4,
    LButtonDown = 5,
    LButtonUp = 6,
    RButtonDown = 7,
    RButtonUp = 8,
    MButtonDown = 9,
    MButtonUp = 10,
    MouseMove = 11,
    MouseWheel = 12,
    GetPerformance = 13,
    BuiltInCount = 14,
};

enum class MessageParamFormat : int
{
    Invalid = 0,
    Integers = 1,
    String = 2,
};

// One parsed message. arg1..arg3 are 0 unless the format is Integers; data
// is null unless it is String.
struct ReceivedMessage
{
    int type = 0;
    MessageParamFormat paramFormat = MessageParamFormat::Invalid;
    int arg1 = 0;
    int arg2 = 0;
    int arg3 = 0;
    KTString data;
};

enum class SentMessageType : int
{
    ShowCursor = 1,
    SetCursorPos = 2,
};

struct SentMessage
{
    SentMessageType type = SentMessageType::ShowCursor;
    int arg1 = 0;
    int arg2 = 0;
};

// One entry of the type table: the wire name's UTF-8 bytes and the format of
// its parameters.
struct MessageTypeInfo
{
    std::string bytes;
    MessageParamFormat paramFormat = MessageParamFormat::Invalid;
};

// Where and in which frame a pointer went down.
struct PointerDownData
{
    int frameCount = 0;
    Ostrel::Vector2 position;
};

} // namespace RWGameAssistant
