// Materials on a headless device (shaders compile against it): the saved form, the runtime sheet built from the
// shader's defaults and the saved values, the render queue, instances and copies, and property blocks.

#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/MaterialTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Has no Queue tag, so its materials get queue 2000. The pass multiplies _MainTex by _Color;
    // _Glossy is declared but read by no pass, which makes it a plain value for the saved-property
    // tests.
    const char* const kTintedShader = R"(Shader "Test/Tinted" {
	Properties {
		_Color ("Color", Color) = (1,1,1,1)
		_Glossy ("Glossy", Float) = 0.5
		_MainTex ("Base", 2D) = "white" {}
	}
	SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } }
})";

    // Shares only _Color with the tinted shader, with green instead of white as its default, so a
    // shader change shows which value won. Its Queue tag gives 3000, and the pass outputs _Color
    // alone.
    const char* const kTransparentShader = R"(Shader "Test/Transparent" {
	Properties { _Color ("Color", Color) = (0,1,0,1) }
	SubShader { Tags { "Queue" = "Transparent" } Pass { SetTexture [_Dummy] { constantColor [_Color] combine constant } } }
})";

    FastPropertyName MaterialPropertyName(const char* name)
    {
        return FastPropertyName(name);
    }

    // Fixture that owns what the tests create. Keep records the instance ID of each object handed
    // to it, and TearDown destroys those that still exist, newest first, before the built-in
    // textures and the base fixture are torn down.
    class MaterialObjectTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skipped base fixture means nothing more is set up here. GoogleTest still calls
            // TearDown, which is why that method checks the device for null.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            // The white default texture of unassigned slots.
            Tintforge::InitializeShaderLibrary();
            InitializeBuiltinTextures();
        }
        void TearDown() override
        {
            // Going backwards destroys a material before the shader it was made on when the shader
            // was kept first, as it is with MakeMaterial(MakeShader(...)).
            for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            {
                // Looked up by ID instead of holding pointers, because a test may have destroyed
                // the object itself or kept it twice; the lookup then finds nothing and the entry
                // is passed over.
                if (Object* object = InstanceIDToObject(*it))
                    DestroyObjectImmediate(object);
            }
            if (m_Device != nullptr)
                CleanupBuiltinTextures();
            GLES20DrawTest::TearDown();
        }

        // Registers an object for TearDown and hands it back, so a creation call can be wrapped in
        // place. Null passes through unrecorded, leaving the test to check for it.
        template <class T> T* Keep(T* object)
        {
            if (object != nullptr)
                m_Made.push_back(object->GetInstanceID());
            return object;
        }

        // Builds a shader from source by hand: create, reset, set the text, then run the
        // after-load hook, which has to come last so that it sees the text.
        Shader* MakeShader(const char* text)
        {
            auto* shader = Keep(static_cast<Shader*>(Object::CreateByClassID(Shader::kClassID)));
            shader->Reset();
            shader->SetScript(text);
            shader->AfterLoad(AfterLoadMode::CreatedOrCopied);
            return shader;
        }

        Material* MakeMaterial(Shader* shader) { return Keep(Material::CreateMaterialFromShader(shader, 0)); }

        /// A material as a file gives it: the saved values and shader reference read, then the after-load hook.
        Material* ReadMaterial(Shader* shader, const FenraPropertySheet& saved)
        {
            Material* material = Keep(Material::CreateEmpty(0));
            material->SetShader(shader);
            // SetShader has just saved the shader's defaults. Replacing the whole sheet drops
            // them, so the bytes hold exactly the values the test passed in.
            material->GetWritableSavedProperties() = saved;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteObjectToMemory(*material, bytes, 0));
            // A second, empty material does the reading, so anything it knows has come through the
            // bytes and not from the object that was written.
            Material* read = Keep(Material::CreateEmpty(0));
            EXPECT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
            read->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            return read;
        }

        // Instance IDs in the order the objects were kept.
        std::vector<int32_t> m_Made;
    };
} // namespace

// [SECTION] The saved form

TEST_F(MaterialObjectTest, TheStoredFieldsAreNameShaderAndSavedPropertiesUnderVersionThree)
{
    Material* material = Keep(Material::CreateEmpty(0));
    TypeTree tree;
    GenerateTypeTree(*material, tree, 0);
    EXPECT_EQ(tree.m_Type, "Material");
    EXPECT_EQ(tree.m_Version, 3);
    std::string names;
    for (const TypeTree& child : tree.m_Children)
        names += child.m_Name + ":" + child.m_Type + " ";
    // Pins the names, types and order of the stored fields. The owner, the render queue and the
    // runtime sheet are not among them, so they do not survive saving; a field added to Transfer
    // shows up here.
    EXPECT_EQ(names, "m_Name:string m_Shader:PPtr<Shader> m_SavedProperties:FenraPropertySheet ");
}

TEST_F(MaterialObjectTest, AnUndeclaredSavedFloatIsIgnoredWhenDrawingAndWrittenBackOnSave)
{
    Shader* shader = MakeShader(kTintedShader);
    FenraPropertySheet saved;
    saved.m_Floats[MaterialPropertyName("_Glossy")] = 0.25f;
    // No Properties block declares this name, so it can live only in the saved store.
    saved.m_Floats[MaterialPropertyName("_Undeclared")] = 7.0f;
    saved.m_Colors[MaterialPropertyName("_Color")] = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
    Material* material = ReadMaterial(shader, saved);

    // Has to come before the first getter, since the property getters that read the runtime sheet
    // build it when there is none.
    EXPECT_FALSE(material->HasPropertySheet()) << "none after loading";
    EXPECT_EQ(material->GetFloat(MaterialPropertyName("_Glossy")), 0.25f);
    EXPECT_TRUE(material->HasPropertySheet()) << "built by the first property access";
    EXPECT_EQ(material->GetColor(MaterialPropertyName("_Color")), ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(material->HasProperty(MaterialPropertyName("_Undeclared")));
    // A float the sheet lacks reads as 0, so the saved 7 must not leak through.
    EXPECT_EQ(material->GetFloat(MaterialPropertyName("_Undeclared")), 0.0f);

    // Written after the runtime sheet was built, to show that saving takes the saved properties
    // and not the sheet, which has already left out _Undeclared.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*material, bytes, 0));
    Material* again = Keep(Material::CreateEmpty(0));
    ASSERT_TRUE(ReadObjectFromMemory(*again, bytes, 0));
    EXPECT_EQ(again->GetSavedProperties().m_Floats.at(MaterialPropertyName("_Undeclared")), 7.0f);
    EXPECT_EQ(again->GetSavedProperties().m_Floats.at(MaterialPropertyName("_Glossy")), 0.25f);
    EXPECT_EQ(std::string(again->GetShaderPPtr() == PPtr<Shader>(shader) ? "same" : "other"), "same");
}

TEST_F(MaterialObjectTest, AMissingShaderMeansTheDefaultShaderAndItsQueue)
{
    Shader* transparent = MakeShader(kTransparentShader);
    Material* material = MakeMaterial(transparent);
    ASSERT_EQ(material->GetRenderQueue(), 3000);

    // The reference names an object that does not exist: as a file whose shader is missing.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*material, bytes, 0));
    Material* read = Keep(Material::CreateEmpty(0));
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    // Destroyed between reading and the after-load hook: the reference was read intact but no
    // longer resolves when the material is first used.
    DestroyObjectImmediate(transparent);
    read->AfterLoad(AfterLoadMode::LoadedOnMainThread);

    EXPECT_EQ(read->GetShader(), Shader::GetDefault());
    // The 3000 of the lost shader is not remembered, because the queue is not a stored field. It
    // is taken from the default shader when the runtime sheet is built.
    EXPECT_EQ(read->GetRenderQueue(), 2000);
    ASSERT_EQ(read->GetPassCount(), 1);
    const Tintforge::ChannelBindings* channels = read->SetPass(0);
    ASSERT_NE(channels, nullptr) << "the default shader's one pass applies";
    MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 255, 255)) << "magenta";
}

// [SECTION] The runtime sheet

TEST_F(MaterialObjectTest, AColourOfAnUnsavedNameDrawsNowAndGoesWithTheNextShader)
{
    Shader* tinted = MakeShader(kTintedShader);
    Material* material = MakeMaterial(tinted);
    // The two calls end up in different places. _Extra is not a saved name, so it goes into the
    // runtime sheet only; _Color was saved from the shader's defaults when the material was made,
    // so both stores take the new value.
    material->SetColor(MaterialPropertyName("_Extra"), ColorRGBAf(1, 0, 0, 1));
    material->SetColor(MaterialPropertyName("_Color"), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(material->GetColor(MaterialPropertyName("_Extra")), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(material->GetSavedProperties().m_Colors.count(MaterialPropertyName("_Extra")), 0u) << "not saved";
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(MaterialPropertyName("_Color")), ColorRGBAf(0, 0, 1, 1))
        << "saved";

    // The rebuild starts from the new shader's defaults and lays the saved values over them, so
    // the saved blue replaces the default green, while _Extra has no source left to come from.
    material->SetShader(MakeShader(kTransparentShader));
    EXPECT_FALSE(material->HasProperty(MaterialPropertyName("_Extra")));
    EXPECT_EQ(material->GetColor(MaterialPropertyName("_Color")), ColorRGBAf(0, 0, 1, 1)) << "a saved value survives";
    // The value was saved when the material was made and stays, although the new shader does not
    // declare it. Going back to the tinted shader would find it again.
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(MaterialPropertyName("_Glossy")), 0.5f)
        << "the old shader's are kept";
}

TEST_F(MaterialObjectTest, TheAfterLoadHookDropsTheSheetAndTheNextUseRebuildsItFromTheSavedValues)
{
    Material* material = MakeMaterial(MakeShader(kTintedShader));
    material->SetColor(MaterialPropertyName("_Color"), ColorRGBAf(0, 0, 1, 1));
    material->SetFloat(MaterialPropertyName("_RuntimeOnly"), 3.0f);
    ASSERT_TRUE(material->HasPropertySheet());

    // The hook runs on a material already in use, as when its stored fields are read again, and a
    // sheet built from the earlier values must not outlive that.
    material->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    // Checked before any getter, because the GetColor call below builds the sheet again.
    EXPECT_FALSE(material->HasPropertySheet());
    EXPECT_EQ(material->GetColor(MaterialPropertyName("_Color")), ColorRGBAf(0, 0, 1, 1)) << "saved, so rebuilt";
    EXPECT_TRUE(material->HasPropertySheet());
    EXPECT_FALSE(material->HasProperty(MaterialPropertyName("_RuntimeOnly"))) << "never saved, so gone";
}

TEST_F(MaterialObjectTest, ATextureSlotWithoutATextureReadsNullWhileTheDefaultDraws)
{
    Material* material = MakeMaterial(MakeShader(kTintedShader));
    // GetTexture answers from the saved slot, which holds no texture. The sheet's entry for the
    // same name exists all the same, and that is the one the pass draws with.
    EXPECT_EQ(material->GetTexture(MaterialPropertyName("_MainTex")), nullptr);
    const Tintforge::TexEnv* env = material->GetProperties().GetTexEnv(MaterialPropertyName("_MainTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(material->GetTextureScale(MaterialPropertyName("_MainTex")), Vector2f(1, 1));

    // The white default texture times the colour.
    material->SetColor(MaterialPropertyName("_Color"), ColorRGBAf(0, 1, 0, 1));
    // White (1,1,1,1) times the constant (0,1,0,1) gives pure green, so a slot that drew black or
    // nothing would fail the pixel check.
    const Tintforge::ChannelBindings* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
    EXPECT_EQ(Pixel(32, 32), Rgba(0, 255, 0, 255));
}

TEST_F(MaterialObjectTest, DependenciesAndTagsComeFromALoadableShaderOnly)
{
    // Only the second subshader carries the RenderType tag, which separates a search of the whole
    // shader from one of the first subshader. The dependency "Other" is declared twice to settle
    // which pair counts.
    Shader* shader = MakeShader(R"(Shader "Test/Tree" {
	SubShader { Pass { SetTexture [_Dummy] { combine primary } } }
	SubShader { Tags { "RenderType" = "TreeLeaf" } Pass { SetTexture [_Dummy] { combine primary } } }
	Dependency "BillboardShader" = "Hidden/Billboard"
	Dependency "Other" = "First"
	Dependency "Other" = "Second"
})");
    Material* material = MakeMaterial(shader);
    EXPECT_EQ(material->GetShaderDependency("BillboardShader"), "Hidden/Billboard");
    EXPECT_EQ(material->GetShaderDependency("Other"), "First") << "the first pair of the name";
    EXPECT_EQ(material->GetShaderDependency("billboardshader"), "") << "names compare exactly";
    EXPECT_EQ(material->GetTag("RenderType", false, "none"), "TreeLeaf") << "any subshader";
    EXPECT_EQ(material->GetTag("RenderType", true, "none"), "none") << "the first subshader only";

    // Drawn with the default shader, a material without its own answers neither.
    Material* without = Keep(Material::CreateEmpty(0));
    // GetShader puts the default shader in place of a missing one, but the dependency and tag
    // lookups use only the material's own reference, so they return the empty string and the
    // caller's default.
    EXPECT_EQ(without->GetShader(), Shader::GetDefault());
    EXPECT_EQ(without->GetShaderDependency("BillboardShader"), "");
    EXPECT_EQ(without->GetTag("ForceSupported", false, "none"), "none");
}

// [SECTION] Queue

TEST_F(MaterialObjectTest, AScriptQueueSurvivesShaderChangesAndANeverSetQueueFollowsTheShader)
{
    Material* material = MakeMaterial(MakeShader(kTintedShader));
    EXPECT_EQ(material->GetRenderQueue(), 2000) << "no Queue tag";
    Shader* transparent = MakeShader(kTransparentShader);
    material->SetShader(transparent);
    EXPECT_EQ(material->GetRenderQueue(), 3000);

    Material* scripted = MakeMaterial(transparent);
    // Gives 2000, the same number an untagged shader would give. Only bit 31 of the stored word
    // tells a chosen 2000 from an inherited one.
    scripted->SetScriptRenderQueue(3000 - 1000);
    EXPECT_EQ(scripted->GetRenderQueue(), 2000);
    EXPECT_EQ(static_cast<uint32_t>(scripted->GetRawRenderQueue()), 0x80000000u | 2000u) << "bit 31 marks it";
    // The tinted shader's own queue is also 2000, so this step cannot show that the script's value
    // was kept. The steps below can: they set 3000 and end on the default shader, whose queue is
    // 2000.
    scripted->SetShader(MakeShader(kTintedShader));
    EXPECT_EQ(scripted->GetRenderQueue(), 2000);
    scripted->SetScriptRenderQueue(3000);
    scripted->SetShader(transparent);
    scripted->SetShader(nullptr);
    EXPECT_EQ(scripted->GetRenderQueue(), 3000);

    // The other material never had a script queue, so clearing its shader moves it from 3000 to
    // the default shader's 2000.
    material->SetShader(nullptr);
    EXPECT_EQ(material->GetRenderQueue(), 2000) << "the default shader's";
}

TEST_F(MaterialObjectTest, ANeverSetQueueFollowsTheShaderThroughLevelOfDetailChanges)
{
    // The shader's queue is its first subshader's whatever the limit selects, so a material that follows the
    // shader keeps 3000 while the selection moves to the second subshader and back.
    Shader* shader = MakeShader(R"(Shader "Test/Lod" {
	SubShader { LOD 300 Tags { "Queue" = "Transparent" } Pass { SetTexture [_Dummy] { combine primary } } }
	SubShader { LOD 100 Pass { SetTexture [_Dummy] { combine primary } } }
})");
    Material* following = MakeMaterial(shader);
    Material* scripted = MakeMaterial(shader);
    scripted->SetScriptRenderQueue(2500);
    // This call does more than check the number: it makes sure the runtime sheet exists, and a
    // material is in its shader's list of users only while it has one. Without that link the LOD
    // changes below would not reach it.
    ASSERT_EQ(following->GetRenderQueue(), 3000);

    struct Step
    {
        int lod;
        int32_t followingQueue;
    };
    // A limit of 200 rules out the LOD 300 subshader and leaves the LOD 100 one; 50 is below both.
    // In neither case may the queue drop to the 2000 of the untagged second subshader.
    for (const Step& step : {Step{200, 3000}, Step{50, 3000}, Step{-1, 3000}})
    {
        shader->SetMaximumLOD(step.lod);
        // Reads the raw word, which neither builds the sheet nor masks bit 31. It therefore shows
        // what the shader delivered, and that the delivery did not mark the queue as set by a
        // script.
        EXPECT_EQ(following->GetRawRenderQueue(), step.followingQueue) << "LOD " << step.lod;
        EXPECT_EQ(scripted->GetRenderQueue(), 2500) << "a script's queue stays, LOD " << step.lod;
    }
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(following->GetRawRenderQueue(), 3000) << "the global limit re-sends it as well";
    // The global limit applies to every shader in the process, so it goes back to the largest int
    // before the test continues; later tests would otherwise run under 200.
    Shader::SetGlobalMaximumLOD(2147483647);

    // Still following after the LOD changes: the next shader's queue.
    following->SetShader(MakeShader(kTintedShader));
    EXPECT_EQ(following->GetRenderQueue(), 2000);
    scripted->SetShader(MakeShader(kTintedShader));
    EXPECT_EQ(scripted->GetRenderQueue(), 2500);
}

// [SECTION] Instances and copies

TEST_F(MaterialObjectTest, AnOwnersInstanceIsMadeOnceAndLeavesTheSharedMaterialAlone)
{
    Material* shared = MakeMaterial(MakeShader(kTintedShader));
    shared->SetName("Board");
    // A script queue is set on the shared material so that the comparison of raw words below
    // covers bit 31 as well as the number.
    shared->SetScriptRenderQueue(2500);
    shared->SetColor(MaterialPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    Material* owner = Keep(Material::CreateEmpty(0)); // any object can own an instance

    Material* instance = Keep(Material::InstantiateForOwner(shared, owner));
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance, shared);
    EXPECT_EQ(std::string(instance->GetName()), "Board (Instance)");
    EXPECT_EQ(instance->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(instance->GetRawRenderQueue(), shared->GetRawRenderQueue());
    // The instance already belongs to this owner, so it comes back unchanged. A renderer can
    // therefore ask each time without piling up copies or "(Instance)" suffixes.
    EXPECT_EQ(Material::InstantiateForOwner(instance, owner), instance) << "the second call";
    EXPECT_EQ(Material::InstantiateForOwner(shared, nullptr), shared) << "a shared material for no owner";

    // Changes the instance in both stores, so both the runtime value and the saved value of the
    // shared material are compared afterwards.
    instance->SetColor(MaterialPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(shared->GetColor(MaterialPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(shared->GetSavedProperties().m_Colors.at(MaterialPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));
}

TEST_F(MaterialObjectTest, ACopyTakesNameShaderAndSavedValuesButNotQueueOrOwner)
{
    Shader* transparent = MakeShader(kTransparentShader);
    Material* source = MakeMaterial(transparent);
    source->SetName("Glass");
    source->SetColor(MaterialPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    source->SetScriptRenderQueue(1000);
    // Copying from an instance makes the test sharper: it has an owner and carries the script
    // queue 1000, so either one would be visible if the copy took it over. The source serves as
    // the owner because any object will do.
    Material* instance = Keep(Material::InstantiateForOwner(source, source));

    Material* copy = Keep(Material::CreateMaterialCopy(*instance, 0));
    // The name is taken as it stands, suffix included, and no second suffix is added.
    EXPECT_EQ(std::string(copy->GetName()), "Glass (Instance)");
    EXPECT_EQ(copy->GetShader(), transparent);
    EXPECT_EQ(copy->GetColor(MaterialPropertyName("_Color")), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(copy->GetOwner(), 0);
    EXPECT_FALSE(copy->HasScriptRenderQueue());
    // Without the script queue the copy follows its shader, so it gets 3000 and not the 1000 of
    // its source.
    EXPECT_EQ(copy->GetRenderQueue(), 3000);
}

TEST_F(MaterialObjectTest, AMaterialFromShaderTextCompilesItsText)
{
    Material* material = Keep(CreateMaterialFromShaderText(kTransparentShader, 0));
    ASSERT_NE(material, nullptr);
    // The shader was made inside the call, so it has to be kept separately for TearDown to destroy
    // it along with the material.
    Keep(material->GetShader());
    // GetShader would also return the default shader if the text had given no usable one, so a
    // non-null result alone proves nothing.
    EXPECT_NE(material->GetShader(), Shader::GetDefault());
    EXPECT_EQ(std::string(material->GetName()), "Test/Transparent");
    EXPECT_EQ(material->GetRenderQueue(), 3000);
    // The default from the Properties block, saved when the material was made on the shader.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(MaterialPropertyName("_Color")), ColorRGBAf(0, 1, 0, 1));
    const Tintforge::ChannelBindings* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    MaterialTest::DrawFullScreenQuad(*m_Device, *channels);
    EXPECT_EQ(Pixel(32, 32), Rgba(0, 255, 0, 255));
}

TEST_F(MaterialObjectTest, TheMissingMaterialIsMadeOnceWithHideFlags13)
{
    Material* missing = GetMissingMaterial();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(GetMissingMaterial(), missing);
    EXPECT_EQ(missing->GetHideFlags(), 13u);
    EXPECT_EQ(missing->GetShader(), Shader::GetDefault());
    // Made once per process, so it would outlive the test; keeping it lets TearDown destroy it.
    Keep(missing);
}

TEST_F(MaterialObjectTest, WithoutTheBuiltInDefaultMaterialAnInstanceCopiesTheMissingMaterial)
{
    // No built-in resources file here: "Default-Diffuse.mat" cannot be loaded.
    Material* instance = Keep(Material::InstantiateForOwner(nullptr, nullptr));
    ASSERT_NE(instance, nullptr);
    // The same object is now recorded twice. TearDown copes, because the second lookup of its ID
    // no longer finds it.
    Keep(GetMissingMaterial());
    EXPECT_EQ(instance, GetMissingMaterial()) << "a null owner shares it";
    Material* owner = Keep(Material::CreateEmpty(0));
    Material* owned = Keep(Material::InstantiateForOwner(nullptr, owner));
    ASSERT_NE(owned, nullptr);
    // An owner gets an instance of its own even here, so a script that changes it does not change
    // what other empty slots draw with.
    EXPECT_NE(owned, GetMissingMaterial());
    EXPECT_EQ(owned->GetShader(), Shader::GetDefault());
}

// [SECTION] Property blocks

TEST_F(MaterialObjectTest, APropertyBlockLeavesItsValuesInASharedMaterial)
{
    Material* shared = MakeMaterial(MakeShader(kTintedShader));
    MaterialPropertyBlock block;
    ASSERT_TRUE(block.AddVector(MaterialPropertyName("_Color"), Vector4f(1, 0, 0, 1)));
    ASSERT_TRUE(block.AddFloat(MaterialPropertyName("_Glossy"), 0.75f));
    // The block writes straight into the runtime sheet, unlike SetColor, which also updates a
    // saved name. The vector record reads back as a colour.
    MaterialPropertyBlock::ApplyToMaterial(block, *shared);
    // Drawn once with the block; the next user of the material without one still sees its values.
    EXPECT_EQ(shared->GetColor(MaterialPropertyName("_Color")), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(shared->GetFloat(MaterialPropertyName("_Glossy")), 0.75f);
    // This is the shader's white default, saved when the material was made. A rebuild of the sheet
    // starts from it, so the block's red lasts only until then.
    EXPECT_EQ(shared->GetSavedProperties().m_Colors.at(MaterialPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1))
        << "the saved value is not touched";
}
