#pragma once
// What a replay asks of the running player: world points placed through the main camera in the view's points,
// objects found by name among the active ones, keys pressed as the window's keyboard presses them, and messages
// on standard error. Main thread only.

#include "PlatformDependent/Linux/SDLInputEvents.h"
#include "PlatformDependent/Linux/TouchReplay.h"

/// The keyboard must outlive the answer.
TouchReplayScene MakePlayerReplayScene(SDLInputTranslator& keyboard);

/// The view point (origin at the top left) of a world point through the main camera; false without an enabled
/// main camera, or for a point that is not in front of it.
bool WorldPointToViewPoint(const Vector3f& world, Vector2f& view);
/// The world position of the first active game object (lowest instance ID) called exactly name.
bool FindActiveObjectPosition(const std::string& name, Vector3f& world);
