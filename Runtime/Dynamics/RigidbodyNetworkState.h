#pragma once
// A network view that observes a body synchronises its position, rotation, velocity and angular velocity.

/// Installs the body packing among the network views' observed classes (the body class's start).
void InstallRigidbodyNetworkState();
