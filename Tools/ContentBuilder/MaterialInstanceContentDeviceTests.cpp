// An owner's instance of no material in a started data folder: a copy of the built-in "Default-Diffuse.mat" when
// the built-in resources file has it, and of the missing material (which draws magenta) when it does not.

#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/StartedDataTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    // Supplies a minimal one-scene project and keeps the base's built-in folder, so the tests on
    // it see the default material; the derived fixture changes only that folder.
    class MaterialInstanceContentTest : public StartedDataDeviceTest
    {
    protected:
        std::map<std::string, std::string> Sources() const override
        {
            return {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                    {"Scene.yaml", ContentTest::kSceneWithBlackCamera}};
        }
    };

    /// The engine's built-in resources without their default material.
    class WithoutDefaultMaterialTest : public MaterialInstanceContentTest
    {
    protected:
        // Edits the list as text: it cuts one entry out and writes the rest under the same name in
        // a private copy, leaving the real built-in sources untouched.
        std::string BuiltinFolder() const override
        {
            ContentTest::CopyBuiltinFolder(m_Builtin);
            std::string resources = ContentTest::ReadBuiltinSource(DataFolderNames::kBuiltinResourcesList);
            const size_t start = resources.find("  - class: Material\n    id: 10302\n");
            // An expectation because an assertion cannot return from a function with a result. If
            // the entry's layout changes, this fails instead of quietly leaving the material in.
            EXPECT_NE(start, std::string::npos) << "the game's file lists the default material";
            if (start != std::string::npos)
            {
                // Searching from start would find this same entry and erase nothing. With entries
                // at 500 and 900, 400 characters go; for the last entry, everything to the end
                // goes.
                const size_t end = resources.find("  - class: ", start + 1);
                resources.erase(start, end == std::string::npos ? std::string::npos : end - start);
            }
            m_Builtin.Write(DataFolderNames::kBuiltinResourcesList, resources);
            return m_Builtin.Path();
        }

        // A member, so the folder whose path was returned lasts as long as the fixture.
        TemporaryFolder m_Builtin;
    };
} // namespace

TEST_F(MaterialInstanceContentTest, AnInstanceOfNoMaterialCopiesDefaultDiffuse)
{
    auto* builtin =
        static_cast<Material*>(GetBuiltinResourceManager().GetResource(Material::kClassID, "Default-Diffuse.mat"));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(Material::InstantiateForOwner(nullptr, nullptr), builtin) << "no owner shares the built-in";

    Material* owner = Material::CreateEmpty(0); // any object can own an instance
    Material* instance = Material::InstantiateForOwner(nullptr, owner);
    ASSERT_NE(instance, nullptr);
    // An assertion, since the test later destroys the instance and must not destroy the shared
    // built-in.
    ASSERT_NE(instance, builtin);
    EXPECT_EQ(std::string(instance->GetName()), std::string(builtin->GetName()) + " (Instance)");
    EXPECT_EQ(instance->GetShader(), builtin->GetShader());
    EXPECT_EQ(std::string(instance->GetShader()->GetName()), "Diffuse");
    EXPECT_EQ(instance->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(instance->GetSavedProperties().m_Colors, builtin->GetSavedProperties().m_Colors);
    // An instance that already belongs to this owner comes back as it is, not copied again, so
    // there is just one to destroy below.
    EXPECT_EQ(Material::InstantiateForOwner(instance, owner), instance) << "the second call";
    DestroyObjectImmediate(instance);
    DestroyObjectImmediate(owner);
}

TEST_F(WithoutDefaultMaterialTest, AnInstanceOfNoMaterialCopiesTheMissingMaterialAndDrawsMagenta)
{
    // Checks the fixture's premise first: with the default still present, the fallback below would
    // not be reached.
    ASSERT_EQ(GetBuiltinResourceManager().GetResource(Material::kClassID, "Default-Diffuse.mat"), nullptr);
    Material* owner = Material::CreateEmpty(0);
    Material* instance = Material::InstantiateForOwner(nullptr, owner);
    ASSERT_NE(instance, nullptr);
    Material* missing = GetMissingMaterial();
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(instance, missing);
    EXPECT_EQ(std::string(instance->GetName()), std::string(missing->GetName()) + " (Instance)");
    EXPECT_EQ(instance->GetShader(), Shader::GetDefault());
    // The backdrop is black, so a draw that did nothing would leave red and blue at 0 and could
    // not pass for magenta.
    EXPECT_EQ(DrawMaterialOver(ColorRGBAf(0, 0, 0, 1), *instance), Rgba(255, 0, 255, 255));
    DestroyObjectImmediate(instance);
    DestroyObjectImmediate(owner);
}
