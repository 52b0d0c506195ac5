#pragma once
// The first registration of the process, before anything else runs: the motion sensors stay off at start-up and
// the script runtime's modules are registered. This platform runs the managed code through the runtime's JIT
// from the assemblies in the data folder, so there are no ahead-of-time modules to hand over.

/// Answers the address of the module list (null: none), which the process entry prints.
const void* RegisterMonoModules();
