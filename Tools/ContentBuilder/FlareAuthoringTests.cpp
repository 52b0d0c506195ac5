// Flares, halos and their owners authored as text: a flare asset's layout and elements, a lens flare and a light
// naming it, a halo and the camera layers build under their serialized names and read back; a layout without image
// rule, an element image past 4096 and a halo size that is negative or not finite are refused with the field named.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    /// A flare asset (with `flareFields`) and a game object with a light, a lens flare and a halo (with
    /// `haloFields`) naming it, beside a camera with both layers.
    std::string FlareScene(const std::string& flareFields, const std::string& haloFields)
    {
        // Both arguments are pasted in as whole lines, so they need four spaces of indent and a
        // closing newline, or be empty to leave those fields out. The IDs tie the text together: 1
        // owns components 2 to 5, 10 owns 11 to 14, and both the light and the lens flare name
        // flare 20. The halo's color 4278190335 is 0xFF0000FF, with red in the lowest byte and
        // alpha in the highest, which gives opaque red.
        return "objects:\n"
               "  - class: Flare\n    id: 20\n    m_Name: \"Sun Flare\"\n" +
               flareFields +
               "  - class: GameObject\n    id: 1\n    m_Name: \"Sun\"\n    m_Component: [2, 3, 4, 5]\n"
               "    m_IsActive: 1\n"
               "  - class: Transform\n    id: 2\n    m_GameObject: 1\n"
               "  - class: Light\n    id: 3\n    m_GameObject: 1\n    m_DrawHalo: true\n    m_Flare: 20\n"
               "  - class: LensFlare\n    id: 4\n    m_GameObject: 1\n    m_Flare: 20\n"
               "    m_Color: {r: 1, g: 0.5, b: 0.25, a: 1}\n    m_Brightness: 0.5\n    m_Directional: true\n"
               "  - class: Halo\n    id: 5\n    m_GameObject: 1\n    m_Color: {rgba: 4278190335}\n" +
               haloFields +
               "  - class: GameObject\n    id: 10\n    m_Name: \"Eye\"\n    m_Component: [11, 12, 13, 14]\n"
               "    m_IsActive: 1\n"
               "  - class: Transform\n    id: 11\n    m_GameObject: 10\n"
               "  - class: Camera\n    id: 12\n    m_GameObject: 10\n"
               "  - class: FlareLayer\n    id: 13\n    m_GameObject: 10\n"
               "  - class: HaloLayer\n    id: 14\n    m_GameObject: 10\n";
    }

    /// One element with every field, as list elements are written.
    std::string Element(int image, float position, float size, bool rotate, bool zoom, const char* color)
    {
        // The six leading spaces place the line below m_Elements. `color` is pasted in unquoted
        // and must itself be a map in braces. std::to_string writes floats with six decimals, so
        // 0.5 appears as 0.500000.
        return "      - {m_ImageIndex: " + std::to_string(image) + ", m_Position: " + std::to_string(position) +
               ", m_Size: " + std::to_string(size) + ", m_Color: " + color +
               ", m_UseLightColor: true, m_Rotate: " + (rotate ? "true" : "false") +
               ", m_Zoom: " + (zoom ? "true" : "false") + ", m_Fade: true}\n";
    }

    const char* const kWhite = "{r: 1, g: 1, b: 1, a: 0}";

    // The elements differ so that a mixed-up index or field shows when they are read back: just
    // the first has size 2, just the second rotates, just the third has zoom off, and just the
    // last has a color without green.
    std::string FourElements()
    {
        return "    m_TextureLayout: 1\n    m_UseFog: false\n    m_Elements:\n" +
               Element(0, 0, 2, false, true, kWhite) + Element(3, 0.5f, 0.5f, true, true, kWhite) +
               Element(4, 1, 0.5f, false, false, kWhite) +
               Element(7, 1.5f, 0.5f, false, true, "{r: 1, g: 0, b: 0, a: 1}");
    }

    class FlareAuthoringTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Writes the settings and the scene into the source folder and builds them into the data
        // folder. The result is that of the build, with its messages in `messages`. Both folders
        // last for one test, so repeated calls within a test replace the scene and build into the
        // same place.
        bool Build(const std::string& scene, std::string& messages)
        {
            ContentTest::WriteTree(m_Sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            return ContentTest::BuildData(m_Sources, m_Data, messages);
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
    };
} // namespace

TEST_F(FlareAuthoringTest, FlaresHalosAndTheirOwnersBuildFromTheirFields)
{
    std::string messages;
    ASSERT_TRUE(Build(FlareScene(FourElements(), "    m_Size: 2.5\n"), messages)) << messages;
    // Success alone is not enough: valid fields must not cause a message either.
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(m_Data / "mainData");
    // The scene has one object of each class looked up here, so the first one found is the one
    // meant.
    const auto* flare = mainData.FindFirst<Flare>();
    const auto* light = mainData.FindFirst<Light>();
    const auto* lens = mainData.FindFirst<LensFlare>();
    const auto* halo = mainData.FindFirst<Halo>();
    // These stop the test on a missing object, since the checks below dereference the pointers.
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(lens, nullptr);
    ASSERT_NE(halo, nullptr);
    EXPECT_NE(mainData.FindFirst<FlareLayer>(), nullptr);
    EXPECT_NE(mainData.FindFirst<HaloLayer>(), nullptr);

    EXPECT_EQ(flare->GetTextureLayout(), 1);
    EXPECT_FALSE(flare->GetUseFog());
    ASSERT_EQ(flare->GetElements().size(), 4u);
    EXPECT_EQ(flare->GetElements()[1].m_ImageIndex, 3u);
    EXPECT_FLOAT_EQ(flare->GetElements()[1].m_Position, 0.5f);
    EXPECT_TRUE(flare->GetElements()[1].m_Rotate);
    EXPECT_FALSE(flare->GetElements()[2].m_Zoom);
    EXPECT_FLOAT_EQ(flare->GetElements()[3].m_Color.g, 0.0f);
    EXPECT_FLOAT_EQ(flare->GetElements()[0].m_Size, 2.0f);
    EXPECT_FLOAT_EQ(flare->GetElements()[1].m_Size, 0.5f);

    // Comparing pointers shows that the ID 20 in the text led to the loaded flare itself, for the
    // light here and for the lens flare below.
    EXPECT_EQ(light->GetFlare(), flare);
    EXPECT_TRUE(light->GetDrawHalo());
    EXPECT_EQ(lens->GetFlare(), flare);
    EXPECT_FLOAT_EQ(lens->GetBrightness(), 0.5f);
    EXPECT_TRUE(lens->GetDirectional());
    // The scene text does not give this field, so 6 is the value an object has when nothing is
    // authored.
    EXPECT_EQ(lens->GetIgnoreLayers(), 6u);
    EXPECT_FLOAT_EQ(halo->GetSize(), 2.5f);
    EXPECT_EQ(halo->GetColor(), ColorRGBA32(255, 0, 0, 255));
}

TEST_F(FlareAuthoringTest, BadLayoutsImagesAndHaloSizesAreRefusedWithTheFieldNamed)
{
    // A case passes when the build fails and its messages contain both `field` and `why`, so the
    // texts are fragments, not whole messages.
    struct BadCase
    {
        std::string flareFields;
        std::string haloFields;
        const char* field;
        const char* why;
    };
    // Each case breaks one field and leaves the rest valid. The numbers sit just outside their
    // limits: 65 and -1 around 0 to 64, and 4097 above 4096. In the element case the first element
    // is valid, so the index in m_Elements[1] must come from the position of the bad one.
    // Not-a-number has its own case because it compares false with 0 and would slip past a plain
    // test for negative sizes.
    const BadCase cases[] = {
        {"    m_TextureLayout: 65\n", "", "m_TextureLayout", "0 to 64"},
        {"    m_TextureLayout: -1\n", "", "m_TextureLayout", "0 to 64"},
        {"    m_Elements:\n" + Element(1, 0, 1, false, true, kWhite) + Element(4097, 0, 1, false, true, kWhite), "",
         "m_Elements[1].m_ImageIndex", "4096"},
        {"", "    m_Size: -1\n", "m_Size", "must not be negative"},
        {"", "    m_Size: .nan\n", "m_Size", "finite"},
        {"", "    m_Size: .inf\n", "m_Size", "finite"},
    };
    for (const BadCase& c : cases)
    {
        // Adds the field's name to a failure, which would otherwise not tell which row of the
        // table caused it.
        SCOPED_TRACE(c.field);
        std::string messages;
        EXPECT_FALSE(Build(FlareScene(c.flareFields, c.haloFields), messages));
        EXPECT_NE(messages.find(c.field), std::string::npos) << messages;
        EXPECT_NE(messages.find(c.why), std::string::npos) << messages;
    }
    // The limits themselves are allowed: layout 64 and image 4096 build, and so does a halo
    // without a size.
    std::string messages;
    EXPECT_TRUE(
        Build(FlareScene("    m_TextureLayout: 64\n    m_Elements:\n" + Element(4096, 0, 1, false, true, kWhite), ""),
              messages))
        << messages;
}
