#pragma once
// The GPU program blocks of a pass as the parser records them: a "Program" block of type "vp" or "fp" holds
// sub-programs, each with its program text for some graphics interfaces, its keywords and its parameter lists.
// Only sub-programs meant for the current renderer are recorded.

#include "Runtime/Shaders/Tintforge/ChannelBindings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tintforge
{
    struct ParserVectorParam
    {
        std::string name;
        int registerIndex = 0;
        /// 1 ("Float") or 4 ("Vector").
        int componentCount = 4;
    };

    struct ParserMatrixParam
    {
        std::string name;
        int registerIndex = 0;
        int rowCount = 4;
    };

    struct ParserTextureParam
    {
        std::string name;
        int unit = 0;
        /// Texture dimension code (2 2D, 3 3D, 4 cube, 5 any).
        int dimension = 2;
    };

    struct ParserConstBuffer
    {
        std::string name;
        std::vector<ParserVectorParam> vectorParams;
        std::vector<ParserMatrixParam> matrixParams;
        int size = 0;
    };

    struct ParserBufferBinding
    {
        std::string name;
        int index = 0;
    };

    struct ParserSubProgram
    {
        /// The last program string of the sub-program.
        std::string text;
        /// Its "Bind" statements, not validated.
        ChannelBindings channels;
        /// Bit k for keyword index k (below 32) of its last "Keywords" statement.
        uint32_t keywordMask = 0;
        std::vector<ParserVectorParam> vectorParams;
        std::vector<ParserMatrixParam> matrixParams;
        std::vector<ParserTextureParam> textureParams;
        std::vector<ParserConstBuffer> constBuffers;
        std::vector<ParserBufferBinding> bufferBindings;
    };

    struct ParserProgram
    {
        std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
    };

    /// Program slots of a pass: 0 is never filled.
    namespace ProgramSlot
    {
        constexpr int Vertex = 1;
        constexpr int Fragment = 2;
        constexpr int Count = 3;
    } // namespace ProgramSlot

    /// Whether a sub-program named `name` is meant for the renderer: the name must contain the renderer's
    /// interface word ("gles " for OpenGL ES 2.0, with its blank). Renderer 5 keeps no named sub-program; 4, 7 and
    /// unknown codes keep all.
    bool IsSubProgramForRenderer(int rendererCode, const std::string& name);
} // namespace Tintforge
