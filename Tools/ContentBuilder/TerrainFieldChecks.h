#pragma once
// What the builder refuses in terrain data before it writes it: an alpha texture must be exactly the alpha map's
// resolution on both sides, since the engine reads layer weights from it texel by texel at that size; a texture
// of another size would be sampled out of place (or past its end) and paint the layers in the wrong spots. And
// every placed tree must name one of the tree prototypes: the renderers look its kind up by that index.

#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <string>

/// What is wrong with a terrain's field.
struct TerrainFieldProblem
{
    std::string field;
    std::string error;
    /// The source line of the value; 0 when it came from the defaults.
    int32_t line = 0;
};

/// True when the object's alpha textures that live in `file` (named by their local IDs, before the build resolves
/// references) are the size of its alpha map; otherwise `problem` names the first texture that is not and both
/// sizes. Objects of other classes, references into other files and textures not imported yet always pass.
bool CheckTerrainAlphaTextures(const SourceFile& file, const SourceObject& object, TerrainFieldProblem& problem);

/// True when every tree instance's prototype index names one of the object's tree prototypes; otherwise
/// `problem` names the first tree that does not. Objects of other classes always pass.
bool CheckTerrainTrees(const SourceObject& object, TerrainFieldProblem& problem);
