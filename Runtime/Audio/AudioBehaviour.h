#pragma once
// AudioBehaviour: the common base of audio sources and listeners. It adds nothing but its class; like every
// behaviour it starts enabled.

#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    FENRA_OBJECT(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
};
