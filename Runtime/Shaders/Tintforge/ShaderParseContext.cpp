/*
 * Turns the constructs of a shader text into a ParserShader. Begin methods open a subshader, pass,
 * program or subprogram, setters fill the open one, and End methods move it into its parent, so
 * calls must nest as the constructs do. Render state lives on the m_States stack: a block works on
 * the top entry, and its End method saves what must survive before popping. A method that receives
 * a token text as char* owns it and frees it through Take, even if the value is dropped. Problems
 * are recorded at the scanner's current line.
 */
#include "Runtime/Shaders/Tintforge/ShaderParseContext.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Tintforge
{
    namespace
    {
        // Shared by all contexts. Take releases the texts with std::free, so a replacement must
        // return memory that std::free accepts, or null to signal failure.
        TokenTextAllocator s_TokenTextAllocator = &std::malloc;

        /// Takes a token text over: copies it into a string and frees it.
        std::string Take(char* text)
        {
            // NewTokenText returns null when memory runs out; such a text reads as empty.
            if (text == nullptr)
                return std::string();
            std::string result(text);
            std::free(text);
            return result;
        }

        std::string TakeUpperCase(char* text)
        {
            std::string result = Take(text);
            // The cast matters for bytes above 127: where char is signed they would reach toupper
            // as negative values, which is undefined.
            for (char& c : result)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return result;
        }
    } // namespace

    // Converts toward zero and clamps, because casting a float outside the int range is undefined.
    // 2.9 gives 2, -2.9 gives -2, 1e10 gives INT_MAX and NaN gives 0.
    int TruncateToInt(float value)
    {
        if (std::isnan(value))
            return 0;
        // INT_MAX has no exact float and rounds up to 2147483648, which no longer fits an int;
        // hence >= and not >.
        if (value >= static_cast<float>(INT_MAX))
            return INT_MAX;
        if (value <= static_cast<float>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(value);
    }

    // The renderer code is used in BeginSubProgram to decide which subprograms are kept.
    ShaderParseContext::ShaderParseContext(ParserShader& shader, ShaderErrors& errors, int rendererCode)
        : m_Shader(shader), m_Errors(errors), m_RendererCode(rendererCode)
    {
        m_States.Reset();
    }

    bool ShaderParseContext::SetInput(const char* text, size_t length)
    {
        // A fresh scanner drops the position and line of any earlier input.
        m_Scanner = ShaderScanner();
        // Two extra characters leave room for two terminating zeros: a text of 5 characters takes
        // 7, with zeros at 5 and 6. The nothrow form yields null on failure, which the check below
        // turns into a parse error.
        m_Scanner.text.reset(new (std::nothrow) char[length + 2]);
        if (m_Scanner.text == nullptr)
        {
            ReportParseError("memory exhausted");
            // Also keeps NewTokenText from reporting the same shortage again.
            m_MemoryExhausted = true;
            return false;
        }
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (length != 0)
            std::memcpy(m_Scanner.text.get(), text, length);
        m_Scanner.text[length] = '\0';
        m_Scanner.text[length + 1] = '\0';
        m_Scanner.cursor = m_Scanner.text.get();
        return true;
    }

    void ShaderParseContext::AddMessage(std::string text, bool warning)
    {
        // The line is where the scanner stands now, so a message raised at the end of a block
        // carries that place and not the block's start.
        m_Errors.Add(std::move(text), m_Scanner.line, warning);
    }

    void ShaderParseContext::ReportParseError(const char* what)
    {
        AddMessage(std::string("Parse error: ") + what, false);
    }

    char* ShaderParseContext::NewTokenText(const char* begin, const char* end)
    {
        // The range excludes end; one more byte holds the terminator, so a 4-character token takes
        // 5 bytes.
        const size_t length = static_cast<size_t>(end - begin);
        char* text = static_cast<char*>(s_TokenTextAllocator(length + 1));
        if (text == nullptr)
        {
            // Reported once; the parse ends with this token.
            if (!m_MemoryExhausted)
                ReportParseError("memory exhausted");
            m_MemoryExhausted = true;
            return nullptr;
        }
        std::memcpy(text, begin, length);
        text[length] = '\0';
        return text;
    }

    void ShaderParseContext::SetTokenTextAllocator(TokenTextAllocator allocator)
    {
        s_TokenTextAllocator = allocator != nullptr ? allocator : &std::malloc;
    }

    // -- header and properties

    ParserProperty& ShaderParseContext::NewProperty(char* name, char* description, ParserPropertyKind kind)
    {
        // Callers fill the returned entry in at once, before another emplace_back can move it.
        ParserProperty& property = m_Shader.properties.emplace_back();
        property.name = Take(name);
        property.description = Take(description);
        property.kind = kind;
        return property;
    }

    void ShaderParseContext::SetShaderName(const char* name)
    {
        m_Shader.name = name;
    }

    void ShaderParseContext::AddVectorProperty(char* name, char* description, ParserPropertyKind kind,
                                               const LiteralVector& value)
    {
        ParserProperty& property = NewProperty(name, description, kind);
        // Copies as many bytes as numbers holds, so the literal's array must be at least that
        // large.
        std::memcpy(property.numbers, value.v, sizeof property.numbers);
    }

    void ShaderParseContext::AddFloatProperty(char* name, char* description, float value)
    {
        ParserProperty& property = NewProperty(name, description, ParserPropertyKind::Float);
        property.numbers[0] = value;
    }

    void ShaderParseContext::AddRangeProperty(char* name, char* description, float minimum, float maximum, float value)
    {
        ParserProperty& property = NewProperty(name, description, ParserPropertyKind::Range);
        // The default goes first, as in a float property, and the limits follow: minimum 0,
        // maximum 1 and value 0.5 are stored as 0.5, 0, 1.
        property.numbers[0] = value;
        property.numbers[1] = minimum;
        property.numbers[2] = maximum;
    }

    void ShaderParseContext::AddTextureProperty(char* name, char* description, int dimension, char* defaultTexture)
    {
        ParserProperty& property = NewProperty(name, description, ParserPropertyKind::Texture);
        property.textureDefault.defaultTexture = Take(defaultTexture);
        property.textureDefault.dimension = dimension;
    }

    void ShaderParseContext::SetTextureOptionMatrix(char* name)
    {
        LastTextureDefault().matrix = Take(name);
    }

    void ShaderParseContext::SetFallback(char* name, int line)
    {
        m_Shader.fallback = Take(name);
        m_Shader.fallbackLine = line;
    }

    void ShaderParseContext::AddDependency(char* name, char* shader)
    {
        std::string dependency = Take(name);
        m_Shader.dependencies.emplace_back(std::move(dependency), Take(shader));
    }

    // -- state

    void ShaderParseContext::EndMaterialBlock()
    {
        // Only the material values move to the enclosing state; whatever else the block's own
        // state holds goes with the pop. Both references point into the stack, so Pop must come
        // last, and at least two states must be on it.
        const ParserState& block = m_States.Top();
        ParserState& state = m_States.BelowTop();
        state.diffuse = block.diffuse;
        state.ambient = block.ambient;
        state.specular = block.specular;
        state.emission = block.emission;
        state.shininess = block.shininess;
        m_States.Pop();
    }

    void ShaderParseContext::EndFogBlock()
    {
        // Works like EndMaterialBlock, for the fog values.
        const ParserState& block = m_States.Top();
        ParserState& state = m_States.BelowTop();
        state.fogStart = block.fogStart;
        state.fogEnd = block.fogEnd;
        state.fogDensity = block.fogDensity;
        state.fogColor = block.fogColor;
        state.fogMode = block.fogMode;
        m_States.Pop();
    }

    void ShaderParseContext::SetName(char* name)
    {
        Top().name = TakeUpperCase(name);
    }

    void ShaderParseContext::SetLod(float lod)
    {
        Top().lod = TruncateToInt(lod);
    }

    void ShaderParseContext::AddTag(char* key, char* value)
    {
        const int keyId = ShaderTags::GetTagId(Take(key));
        // Both key and value are stored as tag ids. A key repeated within the block takes the
        // later value.
        m_TagBlock[keyId] = ShaderTags::GetTagId(Take(value));
    }

    int32_t ShaderParseContext::PropertyName(char* name)
    {
        // The temporary string lives until the end of this statement, so its characters stay valid
        // during the lookup.
        return FastPropertyName::IndexOf(Take(name).c_str());
    }

    // -- subshaders and passes

    void ShaderParseContext::BeginSubShader()
    {
        // The subshader's tags and LOD are gathered in the pushed state until EndSubShader copies
        // them out.
        m_States.Push();
        m_SubShader = std::make_unique<ParserSubShader>();
    }

    void ShaderParseContext::EndSubShader()
    {
        m_SubShader->tags = Top().tags;
        m_SubShader->lod = Top().lod;
        // The move leaves m_SubShader null. EndPass, EndGrabPass and AddUsePass add to it and so
        // need to run before this.
        m_Shader.subShaders.push_back(std::move(m_SubShader));
        m_States.Pop();
    }

    void ShaderParseContext::BeginPass()
    {
        m_States.Push();
        // Without this, a program closed while no pass was open would end up in the new pass.
        for (std::unique_ptr<ParserProgram>& slot : m_ProgramSlots)
            slot.reset();
        m_Stages.clear();
    }

    void ShaderParseContext::EndPass()
    {
        auto pass = std::make_unique<ParserPass>();
        // The whole state is copied, since the stack entry disappears with the pop below.
        pass->state = Top();
        // Slot 0 is never filled, because EndProgram uses 0 for an unknown type.
        for (int slot = 0; slot < ProgramSlot::Count; ++slot)
            pass->programs[slot] = std::move(m_ProgramSlots[slot]);
        pass->stages = std::move(m_Stages);
        // A moved-from container has no guaranteed content, so it is emptied explicitly.
        m_Stages.clear();
        m_SubShader->passes.push_back(std::move(pass));
        m_States.Pop();
    }

    void ShaderParseContext::BeginGrabPass()
    {
        // Unlike BeginPass, this pushes no state: name, texture and tags are kept in the grab pass
        // itself.
        m_GrabPass = std::make_unique<ParserGrabPass>();
    }

    void ShaderParseContext::SetGrabName(char* name)
    {
        m_GrabPass->name = TakeUpperCase(name);
    }

    void ShaderParseContext::SetGrabTexture(char* name)
    {
        m_GrabPass->textureName = Take(name);
    }

    void ShaderParseContext::EndGrabTags()
    {
        MergeTagsKeepingExisting(m_GrabPass->tags, m_TagBlock);
    }

    void ShaderParseContext::EndGrabPass()
    {
        // Ordinary, grab and use passes share one list, so their order in it is the order in which
        // they were finished.
        m_SubShader->passes.push_back(std::move(m_GrabPass));
    }

    void ShaderParseContext::AddUsePass(char* reference)
    {
        auto pass = std::make_unique<ParserUsePass>(Take(reference));
        pass->line = GetLine();
        m_SubShader->passes.push_back(std::move(pass));
    }

    // -- channel bindings

    void ShaderParseContext::AddChannelBinding(char* source, int target)
    {
        // The target must already be a VertexComponent value, as the cast checks nothing.
        // BindChannel gets the error list so that it can report on its own.
        BindChannel(m_BindBlock, ShaderChannelFromName(Take(source)), static_cast<VertexComponent>(target), true,
                    m_Errors);
    }

    // -- programs

    void ShaderParseContext::BeginProgram()
    {
        m_Program = std::make_unique<ParserProgram>();
    }

    void ShaderParseContext::EndProgram(char* type)
    {
        const std::string kind = Take(type);
        int slot = 0;
        if (kind == "vp")
            slot = ProgramSlot::Vertex;
        else if (kind == "fp")
            slot = ProgramSlot::Fragment;
        // Any type but "vp" and "fp" ends here, an empty one included: the error is recorded and
        // the program is dropped with its subprograms.
        if (slot == 0)
        {
            AddMessage("Shader program had errors", false);
            m_Program.reset();
            return;
        }
        // A second program of the same type is an error, yet it still replaces the first one in
        // the slot.
        if (m_ProgramSlots[slot] != nullptr)
            AddMessage("Shader program of type '" + kind + "' already exists", false);
        m_ProgramSlots[slot] = std::move(m_Program);
    }

    void ShaderParseContext::BeginSubProgram(const char* name)
    {
        // A subprogram without a name is kept for every renderer. For a skipped one m_SubProgram
        // stays null, which the methods below test before storing anything.
        m_SkipSubProgram = name != nullptr && !IsSubProgramForRenderer(m_RendererCode, name);
        if (!m_SkipSubProgram)
            m_SubProgram = std::make_unique<ParserSubProgram>();
    }

    void ShaderParseContext::EndSubProgram()
    {
        // Moving the subprogram out leaves the pointer null again, so a skipped one that follows
        // cannot write into it.
        if (m_SubProgram != nullptr)
            m_Program->subPrograms.push_back(std::move(m_SubProgram));
        m_SkipSubProgram = false;
    }

    void ShaderParseContext::SetSubProgramText(char* text)
    {
        // Taken before the null check because the text has to be freed for a skipped subprogram
        // too; the other methods that fill a subprogram keep the same order.
        std::string program = Take(text);
        if (m_SubProgram != nullptr)
            m_SubProgram->text = std::move(program);
    }

    void ShaderParseContext::AddSubProgramBinding(char* source, int target)
    {
        const ShaderChannel channel = ShaderChannelFromName(Take(source));
        if (m_SubProgram != nullptr)
            BindChannel(m_SubProgram->channels, channel, static_cast<VertexComponent>(target), false, m_Errors);
    }

    void ShaderParseContext::AddSubProgramVector(float registerIndex, char* name, int componentCount)
    {
        std::string parameter = Take(name);
        if (m_SubProgram == nullptr)
            return;
        // Parameters belong to the constant buffer added last, or to the subprogram itself while
        // it has none. The order of calls therefore decides where a parameter lands.
        std::vector<ParserVectorParam>& list = m_SubProgram->constBuffers.empty()
                                                   ? m_SubProgram->vectorParams
                                                   : m_SubProgram->constBuffers.back().vectorParams;
        list.push_back(ParserVectorParam{std::move(parameter), TruncateToInt(registerIndex), componentCount});
    }

    void ShaderParseContext::AddSubProgramMatrix(float registerIndex, char* name, float rowCount)
    {
        std::string parameter = Take(name);
        if (m_SubProgram == nullptr)
            return;
        // Chosen as for vectors: the latest constant buffer, if there is one.
        std::vector<ParserMatrixParam>& list = m_SubProgram->constBuffers.empty()
                                                   ? m_SubProgram->matrixParams
                                                   : m_SubProgram->constBuffers.back().matrixParams;
        list.push_back(ParserMatrixParam{std::move(parameter), TruncateToInt(registerIndex), TruncateToInt(rowCount)});
    }

    void ShaderParseContext::AddSubProgramTexture(float unit, char* name, int dimension)
    {
        std::string parameter = Take(name);
        if (m_SubProgram == nullptr)
            return;
        std::vector<ParserTextureParam>& list = m_SubProgram->textureParams;
        // A negative unit asks for the next one by count: with two textures already listed, -1
        // gives unit 2. Textures stay with the subprogram even after a constant buffer was added.
        const int textureUnit = unit < 0 ? static_cast<int>(list.size()) : TruncateToInt(unit);
        list.push_back(ParserTextureParam{std::move(parameter), textureUnit, dimension});
    }

    void ShaderParseContext::BeginSubProgramKeywords()
    {
        // Each keyword list starts from an empty mask, so a second list replaces the first.
        if (m_SubProgram != nullptr)
            m_SubProgram->keywordMask = 0;
    }

    void ShaderParseContext::AddSubProgramKeyword(char* keyword)
    {
        std::string name = Take(keyword);
        if (m_SubProgram == nullptr)
            return;
        const int index = GetShaderKeyword(name);
        // The mask has 32 bits, and shifting by a negative or larger amount is undefined, so other
        // indices are left out. Index 3 sets the bit of value 8.
        if (index >= 0 && index < 32)
            m_SubProgram->keywordMask |= 1u << index;
    }

    void ShaderParseContext::AddSubProgramConstBuffer(char* name, float size)
    {
        std::string buffer = Take(name);
        if (m_SubProgram == nullptr)
            return;
        // From here on this is the last buffer, so the vectors and matrices that follow go into
        // it.
        ParserConstBuffer& added = m_SubProgram->constBuffers.emplace_back();
        added.name = std::move(buffer);
        added.size = TruncateToInt(size);
    }

    void ShaderParseContext::AddSubProgramBufferBinding(char* name, float index)
    {
        std::string buffer = Take(name);
        if (m_SubProgram != nullptr)
            m_SubProgram->bufferBindings.push_back(ParserBufferBinding{std::move(buffer), TruncateToInt(index)});
    }

    // -- texture stages

    void ShaderParseContext::AddTextureStage(char* texture)
    {
        // The SetStage methods below change the last stage, so this has to be called before them;
        // back() on an empty list is undefined.
        TextureStage& stage = m_Stages.emplace_back();
        stage.texture.Init(Take(texture).c_str());
    }

    void ShaderParseContext::SetStageConstantColor(const VectorRef& color)
    {
        m_Stages.back().constantColor = color;
        // ApplyTextureStage resolves the color only if this flag is set. The color is kept as a
        // reference because it may name properties whose values depend on the sheet.
        m_Stages.back().hasConstantColor = true;
    }

    void ShaderParseContext::SetStageCombiners(uint32_t color, uint32_t alpha)
    {
        m_Stages.back().colorCombiner = color;
        m_Stages.back().alphaCombiner = alpha;
    }

    void ShaderParseContext::SetStageMatrix(char* name)
    {
        // This becomes the matrix name that ApplyTextureStage passes to BindTextureStage.
        m_Stages.back().matrix.Init(Take(name).c_str());
    }

    // Frees whatever a parse that broke off left open. Finished subshaders already belong to
    // m_Shader and the messages to m_Errors, so both outlast this call.
    void ShaderParseContext::Finish()
    {
        m_SubProgram.reset();
        m_Program.reset();
        for (std::unique_ptr<ParserProgram>& slot : m_ProgramSlots)
            slot.reset();
        m_GrabPass.reset();
        m_SubShader.reset();
        m_Stages.clear();
        m_States.Clear();
        // The cursor pointed into this text, so nothing may be scanned until SetInput supplies a
        // new one.
        m_Scanner.text.reset();
    }
} // namespace Tintforge
