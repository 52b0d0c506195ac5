#pragma once
// Shader warm-up: every program variant of every loaded shader is applied once and drawn with a degenerate
// triangle, so that the device compiles it now instead of in the first frame that needs it. Main thread only.

struct ShaderWarmupCounts
{
    int shaders = 0;
    int combinations = 0;
};

/// Applies each ordinary pass of each loaded shader once per keyword variant of its longer program list (passes
/// and lists that shaders share count once) and logs "Shader warmup: N shaders N combinations Ns" to the console.
/// Nothing happens when the device's dynamic buffer cannot give the one triangle.
ShaderWarmupCounts WarmupAllShaders();
