#pragma once
// The part of engine start-up the content tools need: the class registry with every engine class, the manager
// table's class IDs and the built-in tags and layers (the defaults a TagManager describes). No graphics, no
// scripts, no files.

/// Once per process; later calls do nothing.
void StartToolEngine();
