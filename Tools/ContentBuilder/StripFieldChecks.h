#pragma once
// What the builder refuses in the fields of line and trail renderers, before it writes them: a width or a lifetime
// that is not a finite number would make every frame's ribbon (and its bounds) meaningless, and a line of more
// points than one strip of 16-bit vertex numbers holds would never draw. A particle emitter's sizes, energies and
// emissions must be finite and not negative: they size the particle array and count each frame's particles.
// A flare's layout must be one with an image rule (0 to 64) and its elements' images at most 4096; a halo's size
// must be finite and not negative.

#include "Tools/ContentBuilder/SourceFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// The most positions a built line may hold.
constexpr size_t kMaxBuiltLinePositions = 65536;

/// What is wrong with a field.
struct StripFieldProblem
{
    std::string field;
    std::string error;
    /// The source line of the value; 0 when it came from the defaults.
    int32_t line = 0;
};

/// True when the object's fields are acceptable; otherwise `problem` names the first bad one and says why. Objects
/// of other classes always pass.
bool CheckStripFields(const SourceObject& object, StripFieldProblem& problem);
