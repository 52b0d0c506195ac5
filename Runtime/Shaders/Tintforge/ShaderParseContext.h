#pragma once
// What one parse works on: the scanner's copy of the text and its position, the tree being filled, the state
// stack, the program slots of the pass being parsed and the records under construction. The grammar's actions
// are the member functions below; the generated scanner and parser reach the context through their one argument.

#include "Runtime/Shaders/Tintforge/ParserShader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Tintforge
{
    class ShaderErrors;

    /// The scanner's states; which keywords are recognised depends on them.
    enum class ScannerState : int
    {
        Initial,
        Compare,
        Mask,
        Texture,
        Fog,
        ColorMaterial,
        TexGen,
        Channel,
    };

    struct ShaderScanner
    {
        /// The text followed by two zero bytes, which end every scan.
        std::unique_ptr<char[]> text;
        const char* cursor = nullptr;
        int line = 1;
        ScannerState state = ScannerState::Initial;
    };

    /// A literal "(x, y, z, w)" of the properties block.
    struct LiteralVector
    {
        float v[4];
    };

    /// Allocates the text of one string, identifier or bracket-name token; null when memory ran out. Replaceable so
    /// that the out-of-memory path can be exercised.
    using TokenTextAllocator = void* (*)(size_t bytes);

    class ShaderParseContext
    {
    public:
        ShaderParseContext(ParserShader& shader, ShaderErrors& errors, int rendererCode);

        // -- scanner support
        /// Copies the text; false when the copy could not be allocated.
        bool SetInput(const char* text, size_t length);
        ShaderScanner& GetScanner() { return m_Scanner; }
        int GetLine() const { return m_Scanner.line; }
        /// A message at the current line.
        void AddMessage(std::string text, bool warning);
        /// "Parse error: <what>" at the current line.
        void ReportParseError(const char* what);
        /// A copy of [begin, end) with a terminating zero, owned by the grammar; null (after reporting "memory
        /// exhausted") when it cannot be allocated.
        char* NewTokenText(const char* begin, const char* end);
        bool IsMemoryExhausted() const { return m_MemoryExhausted; }
        static void SetTokenTextAllocator(TokenTextAllocator allocator);

        // -- grammar actions; char* arguments are token texts whose ownership passes to the action
        void SetShaderName(const char* name);
        void AddVectorProperty(char* name, char* description, ParserPropertyKind kind, const LiteralVector& value);
        void AddFloatProperty(char* name, char* description, float value);
        void AddRangeProperty(char* name, char* description, float minimum, float maximum, float value);
        void AddTextureProperty(char* name, char* description, int dimension, char* defaultTexture);
        ParserTexEnv& LastTextureDefault() { return m_Shader.properties.back().textureDefault; }
        void SetTextureOptionMatrix(char* name);
        /// `line`: where the name was written.
        void SetFallback(char* name, int line);
        void SetFallbackOff() { m_Shader.fallbackOff = true; }
        void AddDependency(char* name, char* shader);

        ParserState& Top() { return m_States.Top(); }
        void PushState() { m_States.Push(); }
        void PopState() { m_States.Pop(); }
        void EndMaterialBlock();
        void EndFogBlock();
        void SetName(char* name);
        void SetLod(float lod);

        void BeginSubShader();
        void EndSubShader();
        void BeginPass();
        void EndPass();
        void BeginGrabPass();
        void SetGrabName(char* name);
        void SetGrabTexture(char* name);
        void EndGrabPass();
        void AddUsePass(char* reference);

        void BeginTags() { m_TagBlock.clear(); }
        void AddTag(char* key, char* value);
        void EndStateTags() { MergeTagsKeepingExisting(Top().tags, m_TagBlock); }
        void EndGrabTags();

        void BeginBindChannels() { m_BindBlock = ChannelBindings(); }
        void AddChannelBinding(char* source, int target);
        void EndBindChannels() { Top().channels.Merge(m_BindBlock); }

        void BeginProgram();
        void EndProgram(char* type);
        /// `name` null for a sub-program without a name (never skipped).
        void BeginSubProgram(const char* name);
        void EndSubProgram();
        void SetSubProgramText(char* text);
        void AddSubProgramBinding(char* source, int target);
        void AddSubProgramVector(float registerIndex, char* name, int componentCount);
        void AddSubProgramMatrix(float registerIndex, char* name, float rowCount);
        /// `unit` negative: the next unit.
        void AddSubProgramTexture(float unit, char* name, int dimension);
        void BeginSubProgramKeywords();
        void AddSubProgramKeyword(char* keyword);
        void AddSubProgramConstBuffer(char* name, float size);
        void AddSubProgramBufferBinding(char* name, float index);

        void AddTextureStage(char* texture);
        void SetStageConstantColor(const VectorRef& color);
        void SetStageCombiners(uint32_t color, uint32_t alpha);
        void SetStageMatrix(char* name);

        /// A float property reference for a bracket name.
        int32_t PropertyName(char* name);

        /// Drops whatever a failed parse left half-built.
        void Finish();

    private:
        ParserProperty& NewProperty(char* name, char* description, ParserPropertyKind kind);

        ShaderScanner m_Scanner;
        ParserShader& m_Shader;
        ShaderErrors& m_Errors;
        int m_RendererCode;
        bool m_MemoryExhausted = false;

        StateStack m_States;
        ShaderTagMap m_TagBlock;
        ChannelBindings m_BindBlock;
        std::unique_ptr<ParserSubShader> m_SubShader;
        std::unique_ptr<ParserGrabPass> m_GrabPass;
        std::vector<TextureStage> m_Stages;
        std::unique_ptr<ParserProgram> m_ProgramSlots[ProgramSlot::Count];
        std::unique_ptr<ParserProgram> m_Program;
        bool m_SkipSubProgram = false;
        std::unique_ptr<ParserSubProgram> m_SubProgram;
    };

    /// Numbers used as counts, registers and units: truncated toward zero, saturating at the int range.
    int TruncateToInt(float value);
} // namespace Tintforge
