#pragma once
// The native hooks behind FenraEngineTests.PhysicsHooks: the physics world of the test host, contact records
// delivered as the fixed step delivers them, and a body left without its kit body.

/// Puts a physics manager in its slot (its kit started with the class).
void CreateTestPhysicsManager();
void DestroyTestPhysicsManager();
void RegisterPhysicsHooks();
