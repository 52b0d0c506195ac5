#pragma once
// The script host's side of animation events: calling the event's method on one script component with the
// argument its parameter asks for, and letting go of a deleted state's managed handle.

/// Installs the delivery into the animation system's services.
void InstallAnimationEventDelivery();
