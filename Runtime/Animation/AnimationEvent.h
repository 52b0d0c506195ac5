#pragma once
// AnimationEvent: a script method a clip calls by name when its playback passes the event's time.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <string>

class AnimationState;

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    /// The scripts' SendMessageOptions.
    int32_t messageOptions = 0;
    /// The state sending the event while its method runs; null otherwise. Never stored.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
