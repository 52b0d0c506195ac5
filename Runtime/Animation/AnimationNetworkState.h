#pragma once
// A network view that observes an animation synchronises each state's enabled flag, weight and time.

/// Installs the animation packing among the network views' observed classes (the animation class's start).
void InstallAnimationNetworkState();
