/*
 * Builds a runtime shader out of shader text in two steps: the parser makes a tree, and the tree
 * is walked top down into properties, subshaders, passes, device state and programs. Messages of
 * both steps collect in one ShaderErrors, but its errors decide the outcome just once, between the
 * steps; after that the result depends on how many subshaders are left. A subshader is lost when
 * one of its "UsePass" references cannot be met, while a program that fails only marks its pass.
 * Fallbacks and dependencies come last, once the shader's own subshaders are in place.
 */
#include "Runtime/Shaders/Tintforge/ShaderCompiler.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace Tintforge
{
    namespace
    {
        // The renderer the text is parsed for. With no device present it answers OpenGL ES 2.0, so
        // parsing can still go ahead.
        int CurrentRendererCode()
        {
            const GfxDevice* device = GetGfxDevicePointer();
            return device != nullptr ? device->GetRenderer() : GfxRenderer::OpenGLES20;
        }

        /// "Offset" units as the device's integer bias: truncated toward zero, and kept inside int.
        int32_t TruncateBias(float units)
        {
            // NaN fails both range tests below and would reach the cast, which is undefined for
            // it.
            if (std::isnan(units))
                return 0;
            // INT_MAX has no exact float form: the cast rounds it up to 2147483648, one more than
            // int can hold. Comparing with >= therefore also catches that value, which the final
            // cast could not convert.
            if (units >= static_cast<float>(INT_MAX))
                return INT_MAX;
            // INT_MIN is a power of two and exact as a float, so this bound is the true one.
            if (units <= static_cast<float>(INT_MIN))
                return INT_MIN;
            return static_cast<int32_t>(units);
        }

        // Copies the parsed values that need no device, then has the device make the blend, depth
        // and raster objects. The plain copies come first so that they are filled in even when
        // there is no device.
        void FillState(ShaderState& state, const ParserState& source)
        {
            state.alphaReference = source.alphaReference;
            state.color = source.color;
            state.diffuse = source.diffuse;
            state.ambient = source.ambient;
            state.specular = source.specular;
            state.emission = source.emission;
            state.shininess = source.shininess;
            state.fogStart = source.fogStart;
            state.fogEnd = source.fogEnd;
            state.fogDensity = source.fogDensity;
            state.fogColor = source.fogColor;
            state.lighting = source.lighting;
            state.alphaToMask = source.alphaToMask;
            state.separateSpecular = source.separateSpecular;
            state.fogMode = source.fogMode;
            state.colorMaterial = source.colorMaterial;

            GfxDevice* device = GetGfxDevicePointer();
            // The three state objects are then left as ShaderState set them up.
            if (device == nullptr)
                return;
            GfxBlendState blend;
            blend.srcBlend = static_cast<BlendMode>(source.blendSource);
            blend.dstBlend = static_cast<BlendMode>(source.blendDestination);
            blend.srcBlendAlpha = static_cast<BlendMode>(source.blendAlphaSource);
            blend.dstBlendAlpha = static_cast<BlendMode>(source.blendAlphaDestination);
            blend.renderTargetWriteMask = static_cast<uint32_t>(source.colorMask);
            blend.alphaTest = static_cast<CompareFunction>(source.alphaCompare);
            // Alpha-to-mask is stored twice: as a field of the state above, and as bit 0 of the
            // blend flags, where it becomes part of the device object.
            blend.flags = source.alphaToMask ? 1 : 0;
            state.blendState = device->CreateBlendState(blend);

            GfxDepthState depth;
            depth.depthWrite = source.depthWrite ? 1 : 0;
            depth.depthFunc = static_cast<CompareFunction>(source.depthCompare);
            state.depthState = device->CreateDepthState(depth);

            GfxRasterState raster;
            raster.cullMode = static_cast<CullMode>(source.cull);
            // The two halves of "Offset" part ways here: units become a whole number, while the
            // factor stays a float. "Offset -1.7, -1.7" gives a bias of -1 and a slope of -1.7.
            raster.depthBias = TruncateBias(source.offsetUnits);
            raster.slopeScaledDepthBias = source.offsetFactor;
            state.rasterState = device->CreateRasterState(raster);
        }

        /// The device programs of a "Program" block. Texts for other interfaces are skipped; a text the device
        /// takes but cannot make a program of makes the set unusable.
        ProgramSet* ConvertProgram(const ParserProgram& program, ShaderErrors& errors)
        {
            // The caller receives this set with a reference of its own and must release it.
            ProgramSet* set = new ProgramSet(static_cast<int>(program.subPrograms.size()));
            for (const std::unique_ptr<ParserSubProgram>& subProgram : program.subPrograms)
            {
                // A text skipped here is not a failure: it adds neither a program nor a failed
                // mark to the set.
                if (subProgram == nullptr || !CanUseGpuProgram(subProgram->text))
                    continue;
                std::vector<std::string> messages;
                GpuProgram* created = CreateGpuProgram(subProgram->text, &messages);
                // Messages are passed on whether or not a program was made. Line -1 stands for no
                // known source line.
                for (std::string& message : messages)
                    errors.AddError(std::move(message), -1);
                // The keyword mask travels with its program; a null result is recorded instead,
                // which is what later makes IsUsable answer false.
                if (created != nullptr)
                    set->AddProgram(created, subProgram->keywordMask);
                else
                    set->AddFailedProgram();
            }
            return set;
        }

        // Builds an ordinary pass. State and channels are copied before the programs because the
        // programs work on the pass's channel table, and the tags are merged before ParseTags
        // reads them.
        Pass* BuildPass(const ParserPass& source, ShaderErrors& errors)
        {
            Pass* pass = new Pass(PassKind::Normal);
            ShaderState& state = pass->GetState();
            FillState(state, source.state);
            // The copy keeps the table's own note of whether every binding is the usual pair.
            pass->GetChannels() = source.state.channels;
            MergeTagsKeepingExisting(pass->GetTags(), source.state.tags);
            pass->SetName(source.state.name);
            for (int slot = 0; slot < ProgramSlot::Count; ++slot)
            {
                // A null slot means the pass has no program block for that slot, which is not an
                // error.
                if (source.programs[slot] == nullptr)
                    continue;
                ProgramSet* set = ConvertProgram(*source.programs[slot], errors);
                if (set->IsUsable())
                {
                    state.SetProgramSet(slot, set);
                    // Updates the channel table copied from the source above; every usable slot
                    // works on the same table in turn.
                    set->ComputeChannels(pass->GetChannels());
                }
                else
                {
                    // The slot stays without a set and the pass is still built. Whether it may
                    // remain in its subshader is decided later, from this flag.
                    state.hasUnusableProgram = true;
                }
                // Drops the reference held since ConvertProgram, whichever branch ran. The local
                // pointer must not be used after this.
                set->Release();
            }
            pass->SetTextureStages(source.stages);
            pass->ParseTags();
            return pass;
        }

        Pass* BuildGrabPass(const ParserGrabPass& source)
        {
            Pass* pass = new Pass(PassKind::Grab);
            pass->SetName(source.name);
            MergeTagsKeepingExisting(pass->GetTags(), source.tags);
            // Without a name the pass keeps its default grab texture name; an empty string is not
            // turned into a property name.
            if (!source.textureName.empty())
                pass->SetGrabTextureName(FastPropertyName(source.textureName.c_str()));
            pass->ParseTags();
            return pass;
        }

        /// Appends the passes a "UsePass" names; false when it names none.
        bool AppendUsedPasses(const std::string& reference, IntShader& shader, SubShader& target, ShaderErrors& errors)
        {
            // Splits at the last slash, since shader names may contain slashes themselves:
            // "Lib/Sub/BASE" is pass "BASE" of shader "Lib/Sub". A slash in first place leaves no
            // shader name and is refused.
            const size_t slash = reference.rfind('/');
            if (slash == std::string::npos || slash == 0)
            {
                errors.AddError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1);
                return false;
            }
            const std::string shaderName = reference.substr(0, slash);
            // Refused before the lookup and without a message, so the subshader just disappears
            // from the result.
            if (shaderName.size() >= kMaxUsePassShaderNameLength)
                return false;
            int32_t instanceID = 0;
            IntShader* used = LookupShaderForParser(shaderName, instanceID);
            if (used == nullptr)
                return false;
            // Noted as soon as the shader is found, before its passes are searched. The ID thus
            // stays in the list even if no pass matches and the subshader is dropped.
            shader.AddUsedShader(instanceID);
            // Guards the access to subshader 0 below. Later subshaders of the used shader are not
            // searched.
            if (used->GetSubShaderCount() == 0)
                return false;
            return used->GetSubShader(0).AppendPassesNamed(reference.substr(slash + 1), target) > 0;
        }

        // Appends the passes in source order, with those of a "UsePass" taking the place where it
        // was written. Returns null if such a reference brings in no pass.
        std::unique_ptr<SubShader> BuildSubShader(const ParserSubShader& source, IntShader& shader,
                                                  ShaderErrors& errors)
        {
            std::unique_ptr<SubShader> subShader = std::make_unique<SubShader>();
            for (const std::unique_ptr<ParserBasePass>& pass : source.passes)
            {
                switch (pass->GetKind())
                {
                    case ParserPassKind::Normal:
                        subShader->AppendPass(BuildPass(static_cast<const ParserPass&>(*pass), errors));
                        break;
                    case ParserPassKind::Grab:
                        subShader->AppendPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*pass)));
                        break;
                    case ParserPassKind::UsePass:
                        // One unmet reference gives up the whole subshader, including the passes
                        // already appended; other subshaders are unaffected.
                        if (!AppendUsedPasses(static_cast<const ParserUsePass&>(*pass).reference, shader, *subShader,
                                              errors))
                            return nullptr;
                        break;
                }
            }
            MergeTagsKeepingExisting(subShader->GetTags(), source.tags);
            subShader->SetLOD(source.lod);
            return subShader;
        }

        // Turns the "Properties" block into a sheet of default values. Colours and vectors take
        // four numbers, floats and ranges just the first, and textures an entry set up from their
        // description.
        std::unique_ptr<PropertySheet> BuildDefaultProperties(const ParserShader& tree)
        {
            std::unique_ptr<PropertySheet> sheet = std::make_unique<PropertySheet>();
            for (const ParserProperty& property : tree.properties)
            {
                const FastPropertyName name(property.name.c_str());
                switch (property.kind)
                {
                    case ParserPropertyKind::Color:
                    case ParserPropertyKind::Vector:
                        sheet->SetVector(name, property.numbers[0], property.numbers[1], property.numbers[2],
                                         property.numbers[3]);
                        break;
                    case ParserPropertyKind::Float:
                    case ParserPropertyKind::Range:
                        sheet->SetFloat(name, property.numbers[0]);
                        break;
                    case ParserPropertyKind::Texture:
                        sheet->GetOrCreateTexEnvEntry(name).texEnv->InitFromDescription(property.textureDefault);
                        break;
                }
            }
            return sheet;
        }

        // Builds the shader from a finished tree. Subshaders that come back null are left out, so
        // the result may hold none; the caller checks for that.
        std::unique_ptr<IntShader> Compile(const ParserShader& tree, ShaderErrors& errors)
        {
            std::unique_ptr<IntShader> shader = std::make_unique<IntShader>();
            // A fallback to the shader itself is warned about and never set. An empty name is not
            // a match and goes to the other branch.
            if (!tree.fallback.empty() && tree.fallback == tree.name)
                errors.AddWarning("can't fallback to the same shader name '" + tree.name + "'", 0);
            else
                shader->SetFallbackName(tree.fallback);
            // A copy, because the tree is still the caller's and may be handed out after the
            // compile.
            shader->GetDependencies() = tree.dependencies;
            shader->SetDefaultProperties(BuildDefaultProperties(tree));
            for (const std::unique_ptr<ParserSubShader>& source : tree.subShaders)
            {
                if (std::unique_ptr<SubShader> subShader = BuildSubShader(*source, *shader, errors))
                    shader->GetSubShaders().push_back(std::move(subShader));
            }
            // Runs after the shader's own subshaders are in the list, so that those of the
            // fallback follow them.
            shader->AddFallback(tree.name);
            shader->ResolveDependencies(tree.name);
            return shader;
        }
    } // namespace

    std::unique_ptr<IntShader> ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>* tree,
                                           ShaderErrors& errors)
    {
        errors.Clear();
        ShaderParseOutput parsed = ParseShaderText(text, length, CurrentRendererCode(), errors);
        std::unique_ptr<IntShader> shader;
        // Errors are looked at here and not again. What Compile adds to the same set is reported,
        // but does not take the shader away.
        if (parsed.tree != nullptr && !errors.HasErrors())
        {
            shader = Compile(*parsed.tree, errors);
            // Counted after the fallback was added: a shader whose own subshaders were all dropped
            // still succeeds if its fallback supplies one.
            if (shader->GetSubShaderCount() == 0)
            {
                // "Fallback Off" accepts that nothing may run, so the warning is withheld; the
                // result is null all the same.
                if (!parsed.tree->fallbackOff)
                    errors.AddWarning("No subshaders can run on this graphics card", -1);
                shader.reset();
            }
        }
        // Must stay behind the compile and the fallbackOff test, which both read the tree. After a
        // parse without a tree this sets the caller's pointer to null.
        if (tree != nullptr)
            *tree = std::move(parsed.tree);
        return shader;
    }

    bool CheckShaderText(const char* text, size_t length, ShaderErrors& errors)
    {
        errors.Clear();
        // The renderer is fixed rather than asked of a device, so the answer does not depend on
        // the machine running the check.
        const ShaderParseOutput parsed = ParseShaderText(text, length, GfxRenderer::OpenGLES20, errors);
        return parsed.tree != nullptr && !errors.HasErrors();
    }
} // namespace Tintforge
