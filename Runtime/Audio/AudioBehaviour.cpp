/*
 * Registers the AudioBehaviour class; it has no other code here.
 */
#include "Runtime/Audio/AudioBehaviour.h"

FENRA_IMPLEMENT_CLASS(AudioBehaviour)
