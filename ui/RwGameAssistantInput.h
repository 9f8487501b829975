// RwGameAssistantInput: the raw keyboard and mouse of the PC game assistant.
// This host has no assistant pipe yet, so the one instance is never active
// and the input facade and the cursor calls answer from the engine.
#pragma once

class RwGameAssistantInput
{
public:
    static RwGameAssistantInput& Instance()
    {
        static RwGameAssistantInput instance;
        return instance;
    }

    // True while the assistant's raw input is connected and in use.
    bool IsActive() const { return false; }

private:
    RwGameAssistantInput() = default;
};
