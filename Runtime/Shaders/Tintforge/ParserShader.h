#pragma once
// The parse tree of one shader: plain records that the grammar's actions fill and the compile step reads. The
// tree owns everything in it; destroying the ParserShader destroys the whole tree.

#include "Runtime/Shaders/Tintforge/ParserProgram.h"
#include "Runtime/Shaders/Tintforge/ParserState.h"
#include "Runtime/Shaders/Tintforge/TextureStage.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tintforge
{
    /// The default of a texture property.
    struct ParserTexEnv
    {
        /// Texture-matrix property name; empty for none.
        std::string matrix;
        /// The named built-in texture ("white").
        std::string defaultTexture;
        /// The property's dimension word in the end: 2 2D, 3 3D, 4 cube, 5 any.
        int dimension = 5;
        /// 0 none, 1 sphere map, 2 object linear, 3 eye linear, 4 cube reflect, 5 cube normal.
        int texGen = 0;
    };

    enum class ParserPropertyKind : int
    {
        Color = 0,
        Vector = 1,
        Float = 2,
        Range = 3,
        Texture = 4,
    };

    struct ParserProperty
    {
        std::string name;
        std::string description;
        ParserPropertyKind kind = ParserPropertyKind::Color;
        /// Colour and vector: the four components. Float: the value first. Range: default, minimum, maximum.
        float numbers[4] = {0, 0, 0, 0};
        ParserTexEnv textureDefault;
    };

    enum class ParserPassKind : int
    {
        Normal = 0,
        UsePass = 1,
        Grab = 2,
    };

    class ParserBasePass
    {
    public:
        explicit ParserBasePass(ParserPassKind kind) : m_Kind(kind) {}
        virtual ~ParserBasePass() = default;
        ParserPassKind GetKind() const { return m_Kind; }

    private:
        ParserPassKind m_Kind;
    };

    class ParserPass : public ParserBasePass
    {
    public:
        ParserPass() : ParserBasePass(ParserPassKind::Normal) {}

        ParserState state;
        std::vector<TextureStage> stages;
        std::unique_ptr<ParserProgram> programs[ProgramSlot::Count];
    };

    class ParserUsePass : public ParserBasePass
    {
    public:
        explicit ParserUsePass(std::string reference)
            : ParserBasePass(ParserPassKind::UsePass), reference(std::move(reference))
        {
        }

        /// "ShaderName/PASSNAME" as written.
        std::string reference;
        /// The source line it was written on.
        int line = 0;
    };

    class ParserGrabPass : public ParserBasePass
    {
    public:
        ParserGrabPass() : ParserBasePass(ParserPassKind::Grab) {}

        /// Upper case.
        std::string name;
        /// The texture that receives the grab; empty for the default one.
        std::string textureName;
        ShaderTagMap tags;
    };

    struct ParserSubShader
    {
        std::vector<std::unique_ptr<ParserBasePass>> passes;
        ShaderTagMap tags;
        int lod = 0;
    };

    struct ParserShader
    {
        std::vector<ParserProperty> properties;
        /// Categories flattened, in source order.
        std::vector<std::unique_ptr<ParserSubShader>> subShaders;
        std::string name;
        /// Empty when none.
        std::string fallback;
        /// The source line of the fallback; 0 when none.
        int fallbackLine = 0;
        /// (dependency name, shader name) in source order.
        std::vector<std::pair<std::string, std::string>> dependencies;
        /// "Fallback Off".
        bool fallbackOff = false;
    };
} // namespace Tintforge
