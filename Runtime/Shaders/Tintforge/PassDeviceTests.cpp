// Passes on a real headless OpenGL ES 2.0 device: the order in which applying a pass reaches the device, the
// values it resolves, texture combiners, a fixed-function pass drawing through the generated programs, and grab
// passes into pooled render textures.

#include "Runtime/Shaders/Tintforge/Pass.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"
#include "Runtime/Shaders/Tintforge/PassTestSupport.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Tintforge;
using PassTest::PassHandle;

namespace
{
    /// The device of the test, recording the pass-state operations it is given before it carries them out.
    class RecordingDevice : public GfxDeviceGLES20
    {
    public:
        // The arguments are kept so that a test can compare them after an apply. The mode is not
        // among them; a test that needs it reads it back from the device's fog parameters.
        void EnableFog(FogMode mode, const ColorRGBAf& color, float start, float end, float density) override
        {
            calls.push_back("EnableFog");
            fogColor = color;
            fogStart = start;
            fogEnd = end;
            fogDensity = density;
            GfxDeviceGLES20::EnableFog(mode, color, start, end, density);
        }
        void DisableFog() override
        {
            calls.push_back("DisableFog");
            GfxDeviceGLES20::DisableFog();
        }
        void SetShaders(GpuProgram* vertex, GpuProgram* fragment, const PropertySheet* properties) override
        {
            calls.push_back("SetShaders");
            // Only the vertex program is remembered. It is null when a pass is applied without
            // one, which the order test checks for its fixed-function cases.
            vertexProgram = vertex;
            GfxDeviceGLES20::SetShaders(vertex, fragment, properties);
        }
        void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override
        {
            calls.push_back("SetFFLighting");
            GfxDeviceGLES20::SetFFLighting(on, separateSpecular, colorMaterial);
        }
        void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                         const ColorRGBAf& emissive, float shininess) override
        {
            calls.push_back("SetMaterial");
            materialDiffuse = diffuse;
            materialShininess = shininess;
            GfxDeviceGLES20::SetMaterial(ambient, diffuse, specular, emissive, shininess);
        }
        void SetColor(const ColorRGBAf& color) override
        {
            calls.push_back("SetColor");
            this->color = color;
            GfxDeviceGLES20::SetColor(color);
        }
        void SetBlendState(const DeviceBlendState* state, float alphaRef) override
        {
            calls.push_back("SetBlendState");
            blend = state;
            alphaReference = alphaRef;
            GfxDeviceGLES20::SetBlendState(state, alphaRef);
        }
        void SetDepthState(const DeviceDepthState* state) override
        {
            calls.push_back("SetDepthState");
            GfxDeviceGLES20::SetDepthState(state);
        }
        void SetRasterState(const DeviceRasterState* state) override
        {
            calls.push_back("SetRasterState");
            GfxDeviceGLES20::SetRasterState(state);
        }
        // Creation is left out of the call log, because it belongs to the support check and not to
        // the apply sequence. What is kept is one flag per request, so the length of that list
        // also tells how often combiners were asked for.
        TextureCombiners* CreateTextureCombiners(int count, const TextureStage* stages, const PropertySheet* properties,
                                                 bool hasVertexColorOrLighting, bool usesAddSpecular) override
        {
            perVertexColorAsked.push_back(hasVertexColorOrLighting);
            // The refusal comes after the flag is recorded, so a refused request still counts as
            // asked, and the real device makes nothing that would have to be deleted.
            if (refuseCombiners)
                return nullptr;
            return GfxDeviceGLES20::CreateTextureCombiners(count, stages, properties, hasVertexColorOrLighting,
                                                           usesAddSpecular);
        }
        // Every call is counted, even one with a null pointer. A count of zero therefore shows
        // that the pass did not call at all.
        void DeleteTextureCombiners(TextureCombiners*& combiners) override
        {
            ++combinersDeleted;
            GfxDeviceGLES20::DeleteTextureCombiners(combiners);
        }
        void SetTextureCombiners(TextureCombiners* combiners, const PropertySheet* properties) override
        {
            calls.push_back("SetTextureCombiners");
            GfxDeviceGLES20::SetTextureCombiners(combiners, properties);
        }

        // Names are appended in call order and are not cleared by the device, so a test clears the
        // list just before the apply it wants to look at.
        std::vector<std::string> calls;
        std::vector<bool> perVertexColorAsked;
        bool refuseCombiners = false;
        int combinersDeleted = 0;
        GpuProgram* vertexProgram = nullptr;
        const DeviceBlendState* blend = nullptr;
        // The recorded numbers start at -1, while the tests expect values of zero or more, so a
        // call that did not come cannot pass for one that did.
        float alphaReference = -1.0f;
        ColorRGBAf color;
        ColorRGBAf fogColor;
        float fogStart = -1.0f;
        float fogEnd = -1.0f;
        float fogDensity = -1.0f;
        ColorRGBAf materialDiffuse;
        float materialShininess = -1.0f;
    };

    // The hook for the scene's fog mode is a plain function without a context argument, so its
    // answer has to live in a static. The value outlasts a test, and a test must set it before
    // relying on it.
    int s_SceneFogMode = 0;
    int SceneFogMode()
    {
        return s_SceneFogMode;
    }

    // Surrounds each test with the class registry, the shader library and the render buffer pool,
    // started once the draw fixture has its device and taken down before that device goes.
    class PassDeviceTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skip in the base SetUp returns from that function alone. Without this check, the
            // library and the pool would be started with no device.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            InitializeShaderLibrary();
            InitRenderBufferManager();
        }

        void TearDown() override
        {
            // A skipped test has no device and started nothing here, so there is nothing to take
            // down.
            if (m_Device != nullptr)
            {
                // The cleanup calls below should reach the fixture's device, whichever one a test
                // left current.
                SetGfxDevice(m_Device);
                SetSceneFogModeFunction(nullptr);
                // The grab textures come from the render buffer pool, so they go back before the
                // pool is emptied and destroyed.
                ReleaseGrabTextures();
                GetRenderBufferManager().Cleanup();
                CleanupRenderBufferManager();
                CleanupBuiltinTextures();
                CleanupShaderLibrary();
            }
            GLES20DrawTest::TearDown();
        }

        /// Fills the pass's state objects from a device, as the compiler does.
        static void MakeStateObjects(GfxDevice& device, Pass& pass)
        {
            GfxRasterState noCulling;
            // With culling off, the winding of a test's quad does not matter, and a missing pixel
            // cannot be blamed on it.
            noCulling.cullMode = CullMode::Off;
            pass.GetState().blendState = device.CreateBlendState(GfxBlendState());
            pass.GetState().depthState = device.CreateDepthState(GfxDepthState());
            pass.GetState().rasterState = device.CreateRasterState(noCulling);
        }

        /// A vertex-and-fragment program text; the tag keeps it apart in the program cache.
        static std::string ProgramText(const std::string& tag)
        {
            // The tag lands in a GLSL comment, so texts with different tags differ as strings but
            // compile to the same code. With the tag "order", the second line reads "// order".
            // Both stages share the one text and are told apart by the VERTEX and FRAGMENT
            // defines.
            return "!!GLES\n// " + tag +
                   "\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                   "void main() { gl_FragColor = vec4(1.0); }\n#endif\n";
        }
    };

    /// Makes the recording device the process's device for its lifetime.
    struct RecordingScope
    {
        // The destructor body runs before this member is destroyed, so the process does not point
        // at a dead device. A test declares the scope before its pass handle: locals die in
        // reverse order, and the pass then returns its combiners while this device is still
        // current.
        RecordingDevice device;
        GfxDevice* previous;
        RecordingScope() : previous(GetGfxDevicePointer()) { SetGfxDevice(&device); }
        ~RecordingScope() { SetGfxDevice(previous); }
    };
} // namespace

// [SECTION] Applying to the device

TEST_F(PassDeviceTest, ApplyingCallsTheDeviceInItsFixedOrder)
{
    struct Case
    {
        const char* what;
        bool lighting;
        bool vertexProgram;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> head = {"DisableFog", "SetShaders", "SetFFLighting"};
    const std::vector<std::string> tail = {"SetColor", "SetBlendState", "SetDepthState", "SetRasterState"};
    // Builds the expected call list from the two things that vary. For example, sequence(true,
    // false) gives DisableFog, SetShaders, SetFFLighting, SetMaterial, SetColor, SetBlendState,
    // SetDepthState, SetRasterState.
    auto sequence = [&](bool material, bool stages)
    {
        std::vector<std::string> calls = head;
        if (material)
            calls.push_back("SetMaterial");
        calls.insert(calls.end(), tail.begin(), tail.end());
        if (stages)
            calls.push_back("SetTextureCombiners");
        return calls;
    };
    // Together the rows show that lighting or a vertex program brings in the material, and that a
    // vertex program drops the combiners even though every case is given a texture stage.
    const Case cases[] = {
        {"unlit fixed function: no material, then the stages", false, false, sequence(false, true)},
        {"lit fixed function: the material too", true, false, sequence(true, true)},
        {"a vertex program: the material, no stages", false, true, sequence(true, false)},
        {"lit with a vertex program", true, true, sequence(true, false)},
    };
    for (const Case& c : cases)
    {
        RecordingScope scope;
        PassHandle pass;
        MakeStateObjects(scope.device, *pass);
        pass->GetState().lighting = c.lighting;
        GpuProgram* program = nullptr;
        if (c.vertexProgram)
        {
            program = CreateGpuProgram(ProgramText("order"), nullptr);
            ASSERT_NE(program, nullptr);
            ProgramSet* set = new ProgramSet(1);
            set->AddProgram(program, 0);
            pass->GetState().SetProgramSet(ProgramSlot::Vertex, set);
            // The test gives up its own reference. The state's slot keeps the set alive for the
            // apply below.
            set->Release();
        }
        pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
        PropertySheet sheet;
        // This check has to come before the apply, because it makes the combiners that the last
        // call of the sequence binds. The log is cleared after it, so only the apply is compared.
        ASSERT_TRUE(pass->IsSupported(&sheet)) << c.what;
        scope.device.calls.clear();

        EXPECT_EQ(ApplyPass(*pass, &sheet), &pass->GetChannels()) << c.what;
        EXPECT_EQ(scope.device.calls, c.expected) << c.what;
        EXPECT_EQ(scope.device.vertexProgram, program) << c.what;
        // The program is unbound while the pass that holds it is still alive, so the device does
        // not keep pointing at it after this round.
        scope.device.SetShaders(nullptr, nullptr, nullptr);
    }
}

TEST_F(PassDeviceTest, ValuesAreResolvedAgainstTheSheetAtEveryApply)
{
    RecordingScope scope;
    PassHandle pass;
    MakeStateObjects(scope.device, *pass);
    ShaderState& state = pass->GetState();
    // Without a vertex program, the material is sent to the device only for a lit pass, so
    // lighting has to be on for the diffuse and shininess checks below.
    state.lighting = true;
    state.fogMode = static_cast<int>(FogMode::Linear);
    state.fogColor = VectorRef::Property(FastPropertyName("_FogTint").index);
    state.fogStart = FloatRef::Literal(2.0f);
    state.fogEnd = FloatRef::Property(FastPropertyName("_FogEnd").index);
    // Literals and a property are mixed in one vector. With _Green at 0.75, it resolves to (0.25,
    // 0.75, 0, 1), which shows that each component is looked up separately.
    state.color = VectorRef::Components(FloatRef::Literal(0.25f), FloatRef::Property(FastPropertyName("_Green").index),
                                        FloatRef::Literal(0.0f), FloatRef::Literal(1.0f));
    state.diffuse = VectorRef::Property(FastPropertyName("_Color").index);
    state.shininess = FloatRef::Property(FastPropertyName("_Shininess").index);
    state.alphaReference = FloatRef::Property(FastPropertyName("_Cutoff").index);

    PropertySheet sheet;
    sheet.SetVector(FastPropertyName("_FogTint"), 0.5f, 0.25f, 0.125f, 1.0f);
    sheet.SetFloat(FastPropertyName("_FogEnd"), 40.0f);
    sheet.SetFloat(FastPropertyName("_Green"), 0.75f);
    sheet.SetVector(FastPropertyName("_Color"), 1.0f, 0.0f, 0.5f, 1.0f);
    sheet.SetFloat(FastPropertyName("_Shininess"), 0.3f);
    sheet.SetFloat(FastPropertyName("_Cutoff"), 0.6f);
    ASSERT_NE(ApplyPass(*pass, &sheet), nullptr);
    RecordingDevice& device = scope.device;
    // Fog is the first thing an apply sends, so the front of the log tells whether it was switched
    // on or off.
    EXPECT_EQ(device.calls.front(), "EnableFog");
    EXPECT_EQ(device.fogColor, ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(device.fogStart, 2.0f);
    EXPECT_EQ(device.fogEnd, 40.0f);
    EXPECT_EQ(device.fogDensity, 1.0f) << "the literal default";
    EXPECT_EQ(device.color, ColorRGBAf(0.25f, 0.75f, 0.0f, 1.0f)) << "component by component";
    EXPECT_EQ(device.materialDiffuse, ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(device.materialShininess, 0.3f);
    EXPECT_EQ(device.alphaReference, 0.6f);
    EXPECT_EQ(device.blend, state.blendState);

    // A later apply reads the sheet as it is then; fog -1 takes the scene's fog mode.
    sheet.SetFloat(FastPropertyName("_Cutoff"), 0.1f);
    // The state is changed through a reference into the pass, so the next apply sees the new mode
    // without any rebuild.
    state.fogMode = -1;
    SetSceneFogModeFunction(&SceneFogMode);
    s_SceneFogMode = 0;
    device.calls.clear();
    ApplyPass(*pass, &sheet);
    EXPECT_EQ(device.calls.front(), "DisableFog") << "the scene has no fog";
    EXPECT_EQ(device.alphaReference, 0.1f);
    // Neither the pass nor the sheet changes between these two applies. Only the scene's answer
    // does, so the hook must be asked again at each apply.
    s_SceneFogMode = static_cast<int>(FogMode::Exp2);
    device.calls.clear();
    ApplyPass(*pass, &sheet);
    EXPECT_EQ(device.calls.front(), "EnableFog") << "the scene's fog";
    EXPECT_EQ(device.GetFogParams().mode, FogMode::Exp2);
}

TEST_F(PassDeviceTest, TheFirstSupportCheckMakesTheCombinersWithTheVertexColourNeed)
{
    // Each row switches on at most one cause, so a failure names the condition that was missed.
    // The expected flag is true as soon as any one of them holds.
    struct Case
    {
        const char* what;
        bool lighting;
        bool vertexProgram;
        bool colorChannel;
        int colorMaterial;
        bool expected;
    };
    const Case cases[] = {
        {"nothing per vertex", false, false, false, 0, false}, {"lighting", true, false, false, 0, true},
        {"a vertex program", false, true, false, 0, true},     {"colours bound", false, false, true, 0, true},
        {"colour material", false, false, false, 2, true},
    };
    for (const Case& c : cases)
    {
        RecordingScope scope;
        PassHandle pass;
        pass->GetState().lighting = c.lighting;
        pass->GetState().colorMaterial = c.colorMaterial;
        if (c.vertexProgram)
        {
            ProgramSet* set = new ProgramSet(1);
            set->AddProgram(new PassTest::TestProgram(), 0);
            pass->GetState().SetProgramSet(ProgramSlot::Vertex, set);
            // The slot holds its own reference by now, so the set lives on with the pass.
            set->Release();
        }
        if (c.colorChannel)
            pass->GetChannels().Bind(ShaderChannel::Color, VertexComponent::Color);
        pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
        // The check is called twice on purpose. The comparison with a one-element list below would
        // fail if the second call asked for combiners again.
        EXPECT_TRUE(pass->IsSupported(nullptr)) << c.what;
        EXPECT_TRUE(pass->IsSupported(nullptr)) << c.what;
        EXPECT_EQ(scope.device.perVertexColorAsked, std::vector<bool>{c.expected}) << c.what << ": made once";
        ASSERT_NE(pass->GetCombiners(), nullptr);
        EXPECT_EQ(pass->GetCombiners()->count, 1);
        // The combiners must describe the very stages the pass holds. That is why they cannot
        // survive a change of stages, as the next lines show: even an empty list makes the pass
        // delete them.
        EXPECT_EQ(pass->GetCombiners()->stages, pass->GetStages());
        pass->SetTextureStages({});
        EXPECT_EQ(scope.device.combinersDeleted, 1) << c.what << ": new stages drop the old combiners";
    }
}

TEST_F(PassDeviceTest, APassWhoseCombinersCouldNotBeMadeAppliesWithoutStages)
{
    RecordingScope scope;
    scope.device.refuseCombiners = true;
    // A bare pointer is used instead of a handle, because the test drives the reference count
    // itself and checks what the last release does.
    Pass* pass = new Pass(PassKind::Normal);
    MakeStateObjects(scope.device, *pass);
    // The tag marks the pass as a shadow caster, the kind that is still applied below although its
    // support check fails.
    pass->GetTags()[ShaderTags::GetTagId("LightMode")] = ShaderTags::GetTagId("ShadowCaster");
    pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_EQ(pass->GetCombiners(), nullptr);

    // Kept as a shadow pass, it is still applied: state yes, stages no.
    scope.device.calls.clear();
    EXPECT_EQ(ApplyPass(*pass, nullptr), &pass->GetChannels());
    // Raster state is the last step before the combiners, so finding it at the end shows that the
    // sequence ran through and just left the stages out.
    EXPECT_EQ(scope.device.calls.back(), "SetRasterState");
    EXPECT_EQ(std::count(scope.device.calls.begin(), scope.device.calls.end(), "SetTextureCombiners"), 0);
    DrawQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255)) << "and draws";
    pass->Release();
    EXPECT_EQ(scope.device.combinersDeleted, 0) << "nothing to delete";

    // A pass that had combiners gives them back to the device at its last release.
    scope.device.refuseCombiners = false;
    Pass* other = new Pass(PassKind::Normal);
    other->SetTextureStages({PassTest::ModulateStage("_MainTex")});
    ASSERT_TRUE(other->IsSupported(nullptr));
    // The count goes from one to two and back to one, so the first release must not delete
    // anything. The second brings it to zero, and only then does the device get its combiners
    // back.
    other->Retain();
    other->Release();
    EXPECT_EQ(scope.device.combinersDeleted, 0);
    other->Release();
    EXPECT_EQ(scope.device.combinersDeleted, 1);
}

// [SECTION] Drawing

TEST_F(PassDeviceTest, AFixedFunctionPassDrawsItsTextureTimesTheVertexColour)
{
    // Bottom row red, green; top row blue, half-transparent white. Rows are stored bottom first.
    Texture2D* texture = CreateGeneratedTexture2D(
        2, 2, TexFormat::RGBA32,
        [](Texture*, uint8_t* pixel, int x, int y, int, int)
        {
            // The index y * 2 + x walks the bottom row first. For example, x = 0 and y = 1 gives
            // index 2, the blue texel at the top left.
            static const uint8_t texels[4][4] = {
                {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
            for (int i = 0; i < 4; ++i)
                pixel[i] = texels[y * 2 + x][i];
        },
        false);
    ASSERT_NE(texture, nullptr);
    texture->SetFilterMode(0);
    PropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), texture);

    // SetTexture [_MainTex] { combine texture * primary }
    PassHandle pass;
    MakeStateObjects(*m_Device, *pass);
    pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
    ChannelBindings subShader;
    // Channels are computed before the support check, because a bound colour channel is one of the
    // things that decide how the combiners are made.
    pass->ComputeChannels(&sheet, subShader);
    ASSERT_TRUE(pass->IsSupported(&sheet));
    const ChannelBindings* channels = ApplyPass(*pass, &sheet);
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetSourceForTarget(VertexComponent::TexCoord0), ShaderChannel::TexCoord0);
    EXPECT_FALSE(m_Device->IsShaderActive()) << "no program of the pass: the generated ones draw";

    // Yellow vertices: red stays, green stays, blue goes, white turns yellow.
    m_Device->ImmediateColor(1.0f, 1.0f, 0.0f, 1.0f);
    m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
    // The corners serve as texture coordinates as they are and as positions after scaling by two
    // and subtracting one. For example, (1, 0) samples the bottom right of the texture and is
    // placed at (1, -1), so the texture covers the whole target.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        m_Device->ImmediateTexCoordAll(corner[0], corner[1]);
        m_Device->ImmediateVertex(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 0.0f);
    }
    m_Device->ImmediateEnd();

    // Each sample point lies in the middle of a quarter of the target, well away from the edges
    // between texels.
    const int quarter = GLES20TestSupport::kSize / 4;
    const int threeQuarters = GLES20TestSupport::kSize * 3 / 4;
    EXPECT_EQ(Pixel(quarter, quarter), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Pixel(threeQuarters, quarter), Rgba(0, 255, 0, 255));
    // Blue (0, 0, 1) times yellow (1, 1, 0) leaves no colour, while alpha stays 1. In the next
    // check, white loses its blue and its alpha of 128 is kept, since the vertex alpha is 1.
    EXPECT_EQ(Pixel(quarter, threeQuarters), Rgba(0, 0, 0, 255));
    EXPECT_EQ(Pixel(threeQuarters, threeQuarters), Rgba(255, 255, 0, 128));
    DestroyObjectImmediate(texture);
}

// [SECTION] Grab passes

namespace
{
    // Adds a current camera covering the whole window, which a grab needs, and helpers that count
    // grabs and find the textures they filled.
    class GrabPassTest : public PassDeviceTest
    {
    protected:
        void SetUp() override
        {
            PassDeviceTest::SetUp();
            if (IsSkipped())
                return;
            m_Cameras = std::make_unique<CameraTest::Cameras>(
                Rectf(0.0f, 0.0f, GLES20TestSupport::kSize, GLES20TestSupport::kSize));
            m_Camera = &m_Cameras->Add();
            m_Cameras->Manager().SetCurrentCamera(m_Camera);
        }

        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                // The grabbed textures are about to go back to the pool, so none of them may still
                // be the active target. The cameras go next, before the base class takes down the
                // library and the device.
                RenderTexture::SetActive(nullptr);
                ReleaseGrabTextures();
            }
            m_Cameras.reset();
            PassDeviceTest::TearDown();
        }

        // A grab shows up as one change of render target, so the difference between two readings
        // counts the grabs in between.
        int RenderTargetChanges() const { return m_Device->GetFrameStats().changes.renderTargetChanges; }

        /// The render texture a global texture property holds.
        static RenderTexture* GlobalTexture(const char* name)
        {
            // The property holds just a native texture ID, so the helper walks all render textures
            // and returns the one with that ID. It gives null when the property was never set or
            // when no living render texture matches.
            const TexEnv* env = GetGlobalProperties()->GetTexEnv(FastPropertyName(name));
            if (env == nullptr)
                return nullptr;
            std::vector<Object*> textures;
            Object::FindAllDerivedObjectPointers(RenderTexture::kClassID, textures);
            for (Object* object : textures)
            {
                auto* texture = static_cast<RenderTexture*>(object);
                if (texture->GetNativeTextureID() == env->GetExplicitTextureID())
                    return texture;
            }
            return nullptr;
        }

        std::unique_ptr<CameraTest::Cameras> m_Cameras;
        Camera* m_Camera = nullptr;
    };

    // Two separate passes share one texture name and a third has none. The unnamed one publishes
    // its copy under "_GrabTexture".
    struct GrabPasses
    {
        PassHandle named1{PassKind::Grab};
        PassHandle named2{PassKind::Grab};
        PassHandle unnamed{PassKind::Grab};
        GrabPasses()
        {
            named1->SetGrabTextureName(FastPropertyName("_ScreenCopy"));
            named2->SetGrabTextureName(FastPropertyName("_ScreenCopy"));
        }
    };
} // namespace

TEST_F(GrabPassTest, PassesSharingANameGrabOnceAFrameAndUnnamedOnesGrabEveryTime)
{
    GrabPasses passes;
    EXPECT_TRUE(passes.named1->IsSupported(nullptr));
    // The screen is cleared to a different colour before each stage of the test, so the colour in
    // a texture later tells when it was grabbed.
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);

    const int before = RenderTargetChanges();
    // Applying a grab pass returns null, because it leaves no channel bindings to draw with.
    EXPECT_EQ(ApplyPass(*passes.named1, nullptr), nullptr);
    EXPECT_EQ(RenderTargetChanges(), before + 1);
    RenderTexture* copy = GlobalTexture("_ScreenCopy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), GLES20TestSupport::kSize);
    EXPECT_EQ(copy->GetHeight(), GLES20TestSupport::kSize);
    EXPECT_EQ(copy->GetFilterMode(), 1);

    m_Device->Clear(ClearFlags::All, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(ApplyPass(*passes.named2, nullptr), nullptr);
    EXPECT_EQ(RenderTargetChanges(), before + 1) << "the same name: no second grab";
    EXPECT_EQ(GlobalTexture("_ScreenCopy"), copy);
    EXPECT_EQ(ApplyPass(*passes.unnamed, nullptr), nullptr);
    EXPECT_EQ(RenderTargetChanges(), before + 2) << "an unnamed pass grabs again";
    RenderTexture* grab = GlobalTexture("_GrabTexture");
    ASSERT_NE(grab, nullptr);
    EXPECT_NE(grab, copy) << "into a texture of its own";
    EXPECT_EQ(GetGrabTextureCount(), 2);

    // Each holds what the screen showed when it was grabbed.
    RenderTexture::SetActive(copy);
    EXPECT_EQ(Pixel(5, 5), Rgba(0, 0, 255, 255));
    RenderTexture::SetActive(grab);
    EXPECT_EQ(Pixel(5, 5), Rgba(255, 0, 0, 255));
    RenderTexture::SetActive(nullptr);

    // Another unnamed grab hands its last texture back at once.
    ApplyPass(*passes.unnamed, nullptr);
    // The old unnamed texture goes out and one comes in, so the count stays at two: the named copy
    // and the latest unnamed grab.
    EXPECT_EQ(GetGrabTextureCount(), 2);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 2u);

    // The frame ends: everything goes back, and the next frame grabs the named texture again.
    ReleaseGrabTextures();
    EXPECT_EQ(GetGrabTextureCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    // Three grabs were made, yet just two textures exist, so the last one reused the texture
    // handed back just before it.
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u);
    const int nextFrame = RenderTargetChanges();
    ApplyPass(*passes.named2, nullptr);
    EXPECT_EQ(RenderTargetChanges(), nextFrame + 1);
}

TEST_F(GrabPassTest, TheGrabbedTextureIsProjectedOntoTheScreenByEyeLinearCoordinates)
{
    // The expected projection below is built from the same field of view and near distance. A
    // change here has to be made there too.
    m_Camera->SetFov(50.0f);
    m_Camera->SetNear(0.5f);
    GrabPasses passes;
    ApplyPass(*passes.unnamed, nullptr);
    const TexEnv* env = GetGlobalProperties()->GetTexEnv(FastPropertyName("_GrabTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexGen(), static_cast<int>(TexGenMode::EyeLinear));
    EXPECT_FALSE(env->IsIdentity());

    ASSERT_EQ(m_Camera->GetAspect(), 1.0f) << "a square window";
    Matrix4x4f projection;
    projection.SetPerspective(50.0f, 1.0f, 0.5f, m_Camera->GetFar());
    const Matrix4x4f bias = GetGrabTextureBias();
    // The translation sits in elements 12 to 14, so the matrix is stored by columns. It maps the
    // clip range -1 to 1 onto 0 to 1: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1. These values are
    // exact in floating point, so plain equality works.
    const float expectedBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bias[i], expectedBias[i]) << "bias element " << i;
    // The product applies the projection first and the bias second. Swapped, the shift would
    // happen in view space.
    const Matrix4x4f expected = bias * projection;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(env->GetMatrix()[i], expected[i]) << "element " << i;
    // A point at the centre of the view lands in the middle of the texture.
    const Vector4f centre = expected.MultiplyVector4(Vector4f(0.0f, 0.0f, -10.0f, 1.0f));
    // On the view axis, clip x is 0 and w is 10, so the bias gives 0.5 * 10 = 5, and 5 / 10 = 0.5.
    // The division by w is needed because the bias adds half of w and not a fixed half.
    EXPECT_NEAR(centre.x / centre.w, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y / centre.w, 0.5f, 1e-6f);
}

TEST_F(GrabPassTest, TheGrabTakesTheActiveRenderTexturesSize)
{
    auto* target = ObjectTest::Create<RenderTexture>(RenderTexture::kClassID);
    target->Reset();
    // The width and height differ from each other and from the window, so neither a swap nor a
    // fallback to the window size could pass. Both are set before AfterLoad completes the object.
    target->SetWidth(32);
    target->SetHeight(16);
    target->AfterLoad(AfterLoadMode::CreatedOrCopied);
    RenderTexture::SetActive(target);
    GrabPasses passes;
    ApplyPass(*passes.unnamed, nullptr);
    RenderTexture* grab = GlobalTexture("_GrabTexture");
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->GetWidth(), 32);
    EXPECT_EQ(grab->GetHeight(), 16);
    // The target is made inactive before it is destroyed, so the active target does not refer to a
    // dead texture.
    RenderTexture::SetActive(nullptr);
    DestroyObjectImmediate(target);
}

TEST_F(GrabPassTest, WithoutACameraOrAPoolNothingIsGrabbed)
{
    GrabPasses passes;
    m_Cameras->Manager().SetCurrentCamera(nullptr);
    const int before = RenderTargetChanges();
    EXPECT_EQ(ApplyPass(*passes.unnamed, nullptr), nullptr);
    EXPECT_EQ(ApplyPass(*passes.named1, nullptr), nullptr);
    EXPECT_EQ(RenderTargetChanges(), before);
    EXPECT_EQ(GetGrabTextureCount(), 0);
    // The property is not just empty but was not created, so a grab that gives up leaves the
    // global sheet untouched.
    EXPECT_EQ(GetGlobalProperties()->GetTexEnv(FastPropertyName("_GrabTexture")), nullptr);

    // The camera is put back first, so the missing pool is the one thing left that can stop the
    // grab.
    m_Cameras->Manager().SetCurrentCamera(m_Camera);
    CleanupRenderBufferManager();
    EXPECT_EQ(ApplyPass(*passes.unnamed, nullptr), nullptr);
    EXPECT_EQ(RenderTargetChanges(), before) << "no pool, no texture";
    // TearDown asks for the pool to empty it, so a new one has to exist by the end of the test.
    InitRenderBufferManager();
}

TEST_F(GrabPassTest, ResettingBeforeALevelLoadHandsTheTexturesBackAndSkipsDeadOnes)
{
    GrabPasses passes;
    PassHandle other(PassKind::Grab);
    other->SetGrabTextureName(FastPropertyName("_Other"));
    // The order of these grabs matters for the name checked at the end: the unnamed one comes
    // third and so gets the third buffer made.
    ApplyPass(*passes.named1, nullptr);
    ApplyPass(*other, nullptr);
    ApplyPass(*passes.unnamed, nullptr);
    ASSERT_EQ(GetRenderBufferManager().GetTakenCount(), 3u);
    // A texture destroyed behind the pool's back, as a scene teardown might.
    DestroyObjectImmediate(GlobalTexture("_Other"));

    // Recording starts after the texture is destroyed, so the count covers messages from the reset
    // alone.
    ScopedLogRecorder log;
    ResetGrabTextures();
    EXPECT_EQ(log.Count(), 0u) << "no complaint about the dead texture";
    EXPECT_EQ(GetGrabTextureCount(), 0);
    // Three textures were taken and one was destroyed, which leaves two to go back. The dead one
    // must not be counted as free.
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u) << "the living ones are free for the next level";
    // The request has to match the size and settings of the grabbed textures. With others, the
    // pool could not answer it from its free buffers, and the name check below would fail.
    RenderTexture* reused =
        GetRenderBufferManager().GetTempBuffer(GLES20TestSupport::kSize, GLES20TestSupport::kSize, 2, 0, false, false);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(std::string(reused->GetName()), "TempBuffer 3")
        << "taken from the pool, not made anew: the unnamed grab's texture went back first";
    // The buffer is handed back so that the pool has no taken buffer left when TearDown empties
    // it.
    GetRenderBufferManager().ReleaseTempBuffer(reused);
}

TEST_F(GrabPassTest, AGlobalTexturePropertyTakesTheRenderTextureWithIdentityPlacement)
{
    auto* texture = ObjectTest::Create<RenderTexture>(RenderTexture::kClassID);
    texture->Reset();
    texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    PropertySheet& global = *GetGlobalProperties();
    const FastPropertyName name("_Screen");
    // Scale, offset and matrix are first given other values, so the checks below prove that
    // assigning the texture resets them and does not merely find them at their defaults.
    global.SetTextureScale(name, 2.0f, 3.0f);
    global.SetTextureOffset(name, 0.5f, 0.25f);
    global.GetTexEnv(name)->SetMatrix(GetGrabTextureBias());

    TexEnv* env = texture->SetGlobalShaderProperty(name);
    // The call returns the entry that the global sheet already had under this name, updated in
    // place.
    ASSERT_EQ(env, global.GetTexEnv(name));
    EXPECT_EQ(env->GetExplicitTextureID(), texture->GetNativeTextureID());
    EXPECT_TRUE(env->IsIdentity());
    EXPECT_EQ(env->GetScaleX(), 1.0f);
    EXPECT_EQ(env->GetScaleY(), 1.0f);
    EXPECT_EQ(env->GetOffsetX(), 0.0f);
    EXPECT_EQ(env->GetOffsetY(), 0.0f);
    // The companion vector holds the scale in x and y and the offset in z and w. It must follow
    // the reset too, going from (2, 3, 0.5, 0.25) to (1, 1, 0, 0).
    EXPECT_EQ(*global.GetVector(FastPropertyName("_Screen_ST")), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));

    // The global sheet goes away with the library, so the reference and the entry pointer taken
    // above must not be used from here on.
    CleanupShaderLibrary();
    EXPECT_EQ(texture->SetGlobalShaderProperty(name), nullptr) << "no global sheet before the library starts";
    // The library is started again so that the texture is destroyed, and TearDown runs, in the
    // state that SetUp left.
    InitializeShaderLibrary();
    DestroyObjectImmediate(texture);
}
