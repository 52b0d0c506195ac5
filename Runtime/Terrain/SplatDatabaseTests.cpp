#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
    // Builds the text of a minimal splat shader. The passes draw a constant colour because the
    // tests inspect material properties, tags and queues, not rendered pixels. The properties must
    // be declared here so that the materials have slots for the control map, the four splats and
    // the base map.
    std::string SplatShader(const std::string& name, const std::string& queue, const std::string& splatCount)
    {
        return "Shader \"" + name +
               "\" {\n Properties {\n  _Control (\"Control\", 2D) = \"red\" {}\n"
               "  _Splat0 (\"0\", 2D) = \"white\" {}\n  _Splat1 (\"1\", 2D) = \"white\" {}\n"
               "  _Splat2 (\"2\", 2D) = \"white\" {}\n  _Splat3 (\"3\", 2D) = \"white\" {}\n"
               "  _MainTex (\"Base\", 2D) = \"white\" {}\n }\n"
               " SubShader {\n  Tags { \"SplatCount\" = \"" +
               splatCount + "\" \"Queue\" = \"" + queue + "\" }\n  Pass { Color (1,1,1,1) }\n }\n}\n";
    }

    /// On the headless device: materials need their shaders compiled.
    class SplatDatabaseTest : public GLES20DeviceTest
    {
    protected:
        // Device and class registry come first, as the objects made below depend on them. Both map
        // resolutions are lowered from their default of 512 to the minimum of 16, which keeps
        // blending quick and the expected pixels easy to work out by hand.
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            ObjectTest::StartClassRegistry();
            std::vector<Object*> existing;
            Object::FindAllDerivedObjectPointers(Texture2D::kClassID, existing);
            // Textures that exist before the test are remembered by instance ID, so that TearDown
            // can tell them from those the test and the database create.
            for (Object* object : existing)
                m_Existing.insert(object->GetInstanceID());
            data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            data->GetHeightmap().SetResolution(33);
            data->GetHeightmap().SetSize(Vector3f(16.0f, 10.0f, 16.0f));
            splats = &data->GetSplatDatabase();
            splats->SetAlphamapResolution(16);
            splats->SetBaseMapResolution(16);
        }
        // The terrain data is destroyed before the textures are listed: the database destroys its
        // own base map, and a list taken earlier would still hold that dead pointer. The null
        // check serves derived fixtures that have already destroyed the data.
        void TearDown() override
        {
            if (data != nullptr)
                DestroyObjectImmediate(data);
            // The alpha textures and splat textures are assets: the test owns them.
            std::vector<Object*> textures;
            Object::FindAllDerivedObjectPointers(Texture2D::kClassID, textures);
            for (Object* texture : textures)
                if (m_Existing.count(texture->GetInstanceID()) == 0)
                    DestroyObjectImmediate(texture);
            GLES20DeviceTest::TearDown();
        }

        /// A readable texture without mipmaps whose row 0 holds the colours, left to right.
        Texture2D* Texture(const std::vector<ColorRGBA32>& row, int height = 1)
        {
            // The caller gets a raw pointer and need not free it, because TearDown destroys every
            // texture that was not there at SetUp.
            Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::Default);
            texture->InitTexture(static_cast<int>(row.size()), height, TexFormat::ARGB32, 0, 1);
            std::vector<ColorRGBA32> pixels;
            // Each row is a copy of the same colours, so a texture varies only from left to right
            // and the height does not change the expected result.
            for (int y = 0; y < height; ++y)
                pixels.insert(pixels.end(), row.begin(), row.end());
            texture->SetPixels32(pixels.data(), static_cast<int>(pixels.size()), 0);
            return texture;
        }

        // A null texture is allowed and gives a layer whose reference resolves to nothing.
        SplatPrototype Layer(Texture2D* texture, Vector2f tileSize = Vector2f(15.0f, 15.0f))
        {
            SplatPrototype layer;
            layer.texture = PPtr<Texture2D>(texture);
            layer.tileSize = tileSize;
            return layer;
        }

        /// Base-map pixel (x, y) as bytes r, g, b, a.
        std::vector<uint8_t> Basemap(int x, int y) const
        {
            const Texture2D* basemap = splats->GetBasemap();
            // Four bytes per pixel and rows of the data width, which holds only for the RGBA32
            // base map. The pixels come from the CPU copy, so the result is current even after a
            // blend without upload. Coordinates are not checked and must lie inside the map.
            const uint8_t* p = basemap->GetRawImageData() + (static_cast<size_t>(y) * basemap->GetDataWidth() + x) * 4;
            return {p[0], p[1], p[2], p[3]};
        }

        TerrainData* data = nullptr;
        // Points into the terrain data and must not be used once data has been destroyed.
        SplatDatabase* splats = nullptr;

    private:
        std::set<int32_t> m_Existing;
    };

    // Adds the three shaders the material set needs. Tests create the set themselves, after
    // choosing the layers.
    class SplatMaterialSetTest : public SplatDatabaseTest
    {
    protected:
        void SetUp() override
        {
            SplatDatabaseTest::SetUp();
            shaders = std::make_unique<ShaderTest::ShaderWorld>();
            shaders->MakeFromText("Shader \"Diffuse\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                                  "SubShader { Pass { Color (1,1,1,1) } } }");
            shaders->MakeFromText(SplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Geometry-100", "4"));
            shaders->MakeFromText(
                SplatShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Geometry-99", AddPassSplatCount()));
        }
        // Called from SetUp rather than from a constructor, so an override in a derived fixture
        // takes effect.
        virtual std::string AddPassSplatCount() const { return "4"; }
        void TearDown() override
        {
            // The set keeps raw pointers to the terrain data and the shaders, so it goes before
            // both. Setting data to null stops the base TearDown from destroying it a second time.
            set.reset();
            DestroyObjectImmediate(data);
            data = nullptr;
            shaders.reset();
            SplatDatabaseTest::TearDown();
        }
        std::unique_ptr<ShaderTest::ShaderWorld> shaders;
        std::unique_ptr<SplatMaterialSet> set;
    };

    // Gives only the add pass a tag other than "4", so the first pass is still accepted and the
    // list is cut at the second group.
    class SplatFallbackMaterialSetTest : public SplatMaterialSetTest
    {
    protected:
        std::string AddPassSplatCount() const override { return "1"; }
    };
} // namespace

TEST_F(SplatDatabaseTest, LayersAddUpPerChannelAndAChannelSaturatesInsteadOfCarryingIntoTheNext)
{
    // The expected bytes follow from colour times weight byte, divided by 256 and rounded down,
    // then summed over the layers. In the second case the weight byte is 128: red is 200 * 128 /
    // 256 = 100, green is 50 + 50 = 100 and blue is 100.
    const struct
    {
        ColorRGBA32 first, second;
        float w0, w1;
        std::vector<uint8_t> expected;
    } cases[] = {
        // Two full reds: 254 + 254 stops at 255, and green stays 0 (a carry would make it 1).
        {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), 1.0f, 1.0f, {255, 0, 0, 0}},
        {ColorRGBA32(200, 100, 0, 255), ColorRGBA32(0, 100, 200, 255), 128 / 255.0f, 128 / 255.0f, {100, 100, 100, 0}},
        {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), 1.0f, 1.0f, {255, 255, 255, 0}},
        {ColorRGBA32(10, 20, 30, 255), ColorRGBA32(40, 50, 60, 255), 0.0f, 0.0f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        splats->SetSplatPrototypes({Layer(Texture({c.first})), Layer(Texture({c.second}))});
        std::vector<float> weights;
        // One pair of weights for each of the 256 cells, interleaved by layer as SetAlphamaps
        // expects.
        for (int i = 0; i < 16 * 16; ++i)
        {
            weights.push_back(c.w0);
            weights.push_back(c.w1);
        }
        splats->SetAlphamaps(0, 0, 16, 16, weights.data());
        // Writing weights only marks the base map dirty, so it has to be blended before it is
        // read. No upload is needed, as the check reads the CPU pixels.
        splats->RecalculateBasemap(false);
        EXPECT_EQ(Basemap(5, 9), c.expected) << int(c.first.r) << " + " << int(c.second.r);
    }
}

TEST_F(SplatDatabaseTest, WithoutLayersTheBasemapIsOpaqueWhite)
{
    // Setting the layers blends the base map at once, so it exists and is no longer dirty without
    // a further call. Alpha is 255 here, whereas a blend of layers leaves it at 0.
    splats->SetSplatPrototypes({});
    EXPECT_EQ(splats->GetAlphaTextureCount(), 0);
    ASSERT_NE(splats->GetBasemap(), nullptr);
    EXPECT_EQ(splats->GetBasemap()->GetDataWidth(), 16);
    EXPECT_EQ(splats->GetBasemap()->GetTextureFormat(), TexFormat::RGBA32);
    EXPECT_EQ(Basemap(0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Basemap(15, 15), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_FALSE(splats->IsBasemapDirty());
}

TEST_F(SplatDatabaseTest, FullWeightOnWhiteGivesTwoFiftyFourAndTheBasemapAlphaIsZero)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    // No weights are written: the new alpha texture starts with layer 0 at full weight. 255 * 255
    // / 256 rounds down to 254, so full white never quite reaches 255 with a single layer.
    splats->SetSplatPrototypes({Layer(Texture({white, white, white, white}, 4))});
    EXPECT_EQ(Basemap(0, 0), (std::vector<uint8_t>{254, 254, 254, 0}));
    EXPECT_EQ(Basemap(9, 13), (std::vector<uint8_t>{254, 254, 254, 0}));
}

TEST_F(SplatDatabaseTest, FiveLayersMakeTwoAlphaTexturesNumberedByTheirPlaceAndTheSecondWeighsOnlyInRed)
{
    const ColorRGBA32 grey(128, 128, 128, 255);
    std::vector<SplatPrototype> layers(5, Layer(Texture({grey})));
    splats->SetSplatPrototypes(layers);
    ASSERT_EQ(splats->GetAlphaTextureCount(), 2);
    EXPECT_EQ(splats->GetAlphaTexture(0)->GetName(), std::string("SplatAlpha 0"));
    EXPECT_EQ(splats->GetAlphaTexture(1)->GetName(), std::string("SplatAlpha 1"));
    EXPECT_EQ(splats->GetAlphaTexture(0)->GetTextureFormat(), TexFormat::ARGB32);
    EXPECT_EQ(splats->GetAlphaTexture(0)->GetDataWidth(), 16);

    // Layer 4 lives in the red channel of texture 1; writing it touches nothing else there.
    std::vector<float> weights(5, 0.0f);
    weights[4] = 1.0f;
    // The write replaces all five weights of the cell, so layer 0 loses its starting weight there
    // too. That is why this cell reads back 0, 0, 0, 0, 1 while the untouched cell (0, 0) still
    // reads 1, 0, 0, 0, 0.
    splats->SetAlphamaps(3, 2, 1, 1, weights.data());
    const ColorRGBAf texel = splats->GetAlphaTexture(1)->GetPixel(0, 3, 2);
    EXPECT_FLOAT_EQ(texel.r, 1.0f);
    // Weights cannot be negative, so a sum of zero means that each of the three channels is zero.
    EXPECT_FLOAT_EQ(texel.g + texel.b + texel.a, 0.0f);
    EXPECT_TRUE(splats->IsBasemapDirty());

    std::vector<float> read(5, -1.0f);
    splats->GetAlphamaps(3, 2, 1, 1, read.data());
    EXPECT_EQ(read, (std::vector<float>{0, 0, 0, 0, 1}));
    splats->GetAlphamaps(0, 0, 1, 1, read.data());
    EXPECT_EQ(read, (std::vector<float>{1, 0, 0, 0, 0}));

    // Shortening the list destroys the surplus texture.
    const int32_t second = splats->GetAlphaTexture(1)->GetInstanceID();
    // Four layers need (4 + 3) / 4 = 1 texture. The ID was taken beforehand because the pointer to
    // the second texture is no longer valid after this call.
    splats->SetSplatPrototypes(std::vector<SplatPrototype>(4, layers[0]));
    EXPECT_EQ(splats->GetAlphaTextureCount(), 1);
    EXPECT_EQ(InstanceIDToObject(second), nullptr);
}

TEST_F(SplatDatabaseTest, ResolutionsAreClampedAndANewAlphamapResolutionResetsTheWeights)
{
    splats->SetSplatPrototypes({Layer(Texture({ColorRGBA32(255, 0, 0, 255)})), Layer(nullptr)});
    const float weights[2] = {0.0f, 1.0f};
    // Moves the full weight of cell (0, 0) to layer 1, so that reading 1, 0 after the first resize
    // proves the weights were reset and not carried over.
    splats->SetAlphamaps(0, 0, 1, 1, weights);
    const struct
    {
        int32_t requested;
        int32_t stored;
    } cases[] = {{5000, 2048}, {8, 16}, {-3, 16}, {64, 64}};
    for (const auto& c : cases)
    {
        splats->SetAlphamapResolution(c.requested);
        EXPECT_EQ(splats->GetAlphamapResolution(), c.stored) << c.requested;
        EXPECT_EQ(splats->GetAlphaTexture(0)->GetDataWidth(), c.stored) << c.requested;
        float read[2] = {-1.0f, -1.0f};
        splats->GetAlphamaps(0, 0, 1, 1, read);
        EXPECT_EQ(read[0], 1.0f) << c.requested;
        EXPECT_EQ(read[1], 0.0f) << c.requested;
    }
    // The base map is remade by the setter itself, so its width can be checked straight away.
    splats->SetBaseMapResolution(4096);
    EXPECT_EQ(splats->GetBaseMapResolution(), 2048);
    EXPECT_EQ(splats->GetBasemap()->GetDataWidth(), 2048);
}

TEST_F(SplatDatabaseTest, ATextureWhoseSideIsNoPowerOfTwoWrapsByMaskingItsFixedPointColumn)
{
    // Three texels a tile, one texel a base-map pixel. The column starts half a texel in (0x8000) and steps by
    // one texel (0x10000) under the mask (3 << 16) - 1 = 0x2FFFF, which has bit 16 clear: every step lands on
    // texel 0 again, where a modulo would walk 0, 1, 2.
    splats->SetBaseMapResolution(48);
    // 48 pixels over 16 units make three pixels a unit, and a tile one unit wide holds three
    // texels, hence one texel a pixel.
    Texture2D* texture =
        Texture({ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255)});
    splats->SetSplatPrototypes({Layer(texture, Vector2f(1.0f, 1.0f))});
    // Several columns are needed because the masked value is carried into the next step: 0x8000 +
    // 0x10000 = 0x18000, masked back to 0x8000. Masking a running total that was never reduced
    // would give 0x28000 at x = 2, which is texel 2.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Basemap(x, 0), (std::vector<uint8_t>{254, 0, 0, 0})) << x;
    // With an offset of two texels the start (0x28000) keeps bit 17, and so does every step: texel 2 throughout.
    std::vector<SplatPrototype> shifted{Layer(texture, Vector2f(1.0f, 1.0f))};
    // The offset is in the same units as the tile size: 2/3 of a one-unit tile is two of its three
    // texels, 0x20000, plus the half-texel start. The next step gives 0x38000, which masks back to
    // 0x28000.
    shifted[0].tileOffset = Vector2f(2.0f / 3.0f, 0.0f);
    splats->SetSplatPrototypes(shifted);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Basemap(x, 0), (std::vector<uint8_t>{0, 0, 254, 0})) << x;
}

TEST_F(SplatDatabaseTest, ATileSizeOfZeroDrawsTheLayerAsOneTile)
{
    ScopedLogRecorder log;
    Texture2D* texture = Texture({ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)});
    // The two texels are stretched over all 16 pixels, eight each, so the colour changes between x
    // = 7 and x = 8. The empty log shows that a zero size is handled without a message.
    splats->SetSplatPrototypes({Layer(texture, Vector2f(0.0f, 0.0f))});
    EXPECT_EQ(Basemap(0, 0), (std::vector<uint8_t>{254, 0, 0, 0}));
    EXPECT_EQ(Basemap(7, 5), (std::vector<uint8_t>{254, 0, 0, 0}));
    EXPECT_EQ(Basemap(8, 5), (std::vector<uint8_t>{0, 254, 0, 0}));
    EXPECT_EQ(Basemap(15, 15), (std::vector<uint8_t>{0, 254, 0, 0}));
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SplatDatabaseTest, AMissingSplatIsWhiteAndAMissingAlphaTextureWeighsNothing)
{
    ScopedLogRecorder log;
    const ColorRGBA32 red(255, 0, 0, 255);
    std::vector<SplatPrototype> layers(5, Layer(Texture({red})));
    layers[0].texture = PPtr<Texture2D>();
    splats->SetSplatPrototypes(layers);
    // Exactly one message, because setting the layers blends once and the other four layers have a
    // texture.
    EXPECT_EQ(log.Count("Terrain splat 0 is null."), 1);
    EXPECT_EQ(Basemap(0, 0), (std::vector<uint8_t>{254, 254, 254, 0}));

    // A file that lists fewer alpha textures than its layers need: layer 4 weighs nothing.
    const float weights[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Layer 4 now has the whole weight of this cell, so its red shows and the white of the missing
    // layer 0 drops out.
    splats->SetAlphamaps(0, 0, 1, 1, weights);
    splats->RecalculateBasemap(false);
    EXPECT_EQ(Basemap(0, 0), (std::vector<uint8_t>{254, 0, 0, 0}));
    // Drops the reference through the mutable list without destroying the texture, which TearDown
    // still finds. Editing the list does not mark the base map dirty, so the blend is called
    // explicitly.
    splats->GetAlphaTextureReferences().resize(1);
    splats->RecalculateBasemap(false);
    EXPECT_EQ(log.Count("splatdatabase alphamap 1 is null"), 1);
    EXPECT_EQ(Basemap(0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(SplatDatabaseTest, AfterLoadingMissingAlphaTexturesAreMadeNumberedByTheListLength)
{
    std::vector<SplatPrototype>& layers = splats->GetSplatPrototypes();
    // Fills the list directly, as loading does, which skips the creation of alpha textures that
    // SetSplatPrototypes would perform.
    layers.assign(6, Layer(Texture({ColorRGBA32(0, 0, 255, 255)})));
    splats->CreateMissingAlphaTextures();
    ASSERT_EQ(splats->GetAlphaTextureCount(), 2);
    // Both names carry the list length, (6 + 3) / 4 = 2, and not the index as they do when
    // SetSplatPrototypes makes the textures.
    EXPECT_EQ(splats->GetAlphaTexture(0)->GetName(), std::string("SplatAlpha 2"));
    EXPECT_EQ(splats->GetAlphaTexture(1)->GetName(), std::string("SplatAlpha 2"));
    EXPECT_TRUE(splats->IsBasemapDirty());
    EXPECT_TRUE(splats->RecalculateBasemapIfDirty());
    EXPECT_FALSE(splats->RecalculateBasemapIfDirty());
    // Blue shows at full weight because the first texture created starts with layer 0 full.
    EXPECT_EQ(Basemap(3, 3), (std::vector<uint8_t>{0, 0, 254, 0}));
}

TEST_F(SplatMaterialSetTest, WithoutLayersOneFirstPassHasNoControlAndNoSplat)
{
    splats->SetSplatPrototypes({});
    set = std::make_unique<SplatMaterialSet>(data);
    int count = 0;
    const std::vector<Material*>& materials = set->GetSplatMaterials(count);
    // The list has at least one pass even when there are no groups of layers.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(materials[0]->GetTexture(FastPropertyName("_Control")), nullptr);
    EXPECT_EQ(materials[0]->GetTexture(FastPropertyName("_Splat0")), nullptr);
    EXPECT_EQ(materials[0]->GetTexture(FastPropertyName("_MainTex")), splats->GetBasemap());
    Material* basemap = set->GetBasemapMaterial();
    ASSERT_NE(basemap, nullptr);
    EXPECT_EQ(basemap->GetShader()->GetName(), std::string("Diffuse"));
    EXPECT_EQ(basemap->GetTexture(FastPropertyName("_MainTex")), splats->GetBasemap());
    EXPECT_EQ(set->GetBasemapMaterial(), basemap);
}

TEST_F(SplatMaterialSetTest, FiveLayersGiveAFirstAndAnAddPassOrderedByQueueWithTheirTilesAsScales)
{
    Texture2D* grass = Texture({ColorRGBA32(0, 255, 0, 255)});
    std::vector<SplatPrototype> layers(5, Layer(grass, Vector2f(4.0f, 2.0f)));
    layers[4].tileOffset = Vector2f(2.0f, 1.0f);
    splats->SetSplatPrototypes(layers);
    set = std::make_unique<SplatMaterialSet>(data);
    int count = 0;
    const std::vector<Material*>& materials = set->GetSplatMaterials(count);
    ASSERT_EQ(count, 2);
    // The add pass must draw after the first pass. The shaders' queues, Geometry-100 and
    // Geometry-99, give that order.
    EXPECT_LT(materials[0]->GetRenderQueue(), materials[1]->GetRenderQueue());
    EXPECT_EQ(materials[0]->GetTexture(FastPropertyName("_Control")), splats->GetAlphaTexture(0));
    EXPECT_EQ(materials[1]->GetTexture(FastPropertyName("_Control")), splats->GetAlphaTexture(1));
    EXPECT_EQ(materials[1]->GetTexture(FastPropertyName("_Splat0")), grass);
    // The second group holds only layer 4, so its remaining splat slots stay empty.
    EXPECT_EQ(materials[1]->GetTexture(FastPropertyName("_Splat1")), nullptr);
    // 16 m over tiles of 4 x 2: scales 4 and 8; the offset in tiles of the terrain's size.
    EXPECT_EQ(materials[1]->GetTextureScale(FastPropertyName("_Splat0")), Vector2f(4.0f, 8.0f));
    // The offset is divided by the tile size: 2 / 4 and 1 / 2, both 0.5.
    EXPECT_EQ(materials[1]->GetTextureOffset(FastPropertyName("_Splat0")), Vector2f(0.5f, 0.5f));
    // Made once and reused.
    int again = 0;
    EXPECT_EQ(set->GetSplatMaterials(again)[1], materials[1]);
}

TEST_F(SplatMaterialSetTest, MoreThanOneHundredTwentyEightLayersGrowTheMaterialCache)
{
    splats->SetSplatPrototypes(std::vector<SplatPrototype>(130, Layer(Texture({ColorRGBA32(9, 9, 9, 255)}))));
    set = std::make_unique<SplatMaterialSet>(data);
    int count = 0;
    const std::vector<Material*>& materials = set->GetSplatMaterials(count);
    // (130 + 3) / 4 = 33 groups, the last one holding layers 128 and 129.
    EXPECT_EQ(count, 33);
    EXPECT_EQ(materials[32]->GetTexture(FastPropertyName("_Control")), splats->GetAlphaTexture(32));
}

TEST_F(SplatFallbackMaterialSetTest, AShaderThatCannotDrawFourSplatsEndsTheListAtItsGroup)
{
    splats->SetSplatPrototypes(std::vector<SplatPrototype>(9, Layer(Texture({ColorRGBA32(9, 9, 9, 255)}))));
    set = std::make_unique<SplatMaterialSet>(data);
    int count = 0;
    set->GetSplatMaterials(count);
    // Nine layers would need three passes. The add pass for the second group is still listed, and
    // the third group is left out.
    EXPECT_EQ(count, 2);
}
