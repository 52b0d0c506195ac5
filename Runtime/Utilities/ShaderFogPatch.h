#pragma once
// Adds fog to a GLSL ES vertex and fragment program pair written without it.
//
// The vertex program computes a fog factor from the clip-space depth right after the statement that writes
// gl_Position; the fragment program renders into a colour of its own and, at every way out of main (each return
// and the closing brace), mixes it with the fog colour by the interpolated factor and writes the output from it.
// Uniforms: _fenra_FogParams (x: density for exponential squared, y: density for exponential, z and w: scale and
// offset for linear) and _fenra_FogColor.

#include <string>

/// fogMode: 1 linear, 2 exponential, 3 exponential squared; any other mode adds the declarations only.
/// Answers false when either program cannot be patched; the texts are then left exactly as they were.
bool PatchShaderFog(std::string& vertexText, std::string& fragmentText, int fogMode);
