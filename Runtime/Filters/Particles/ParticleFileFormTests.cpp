// The file forms of the particle components: their serialized fields in order, with the meta flag that marks the
// ones shown in the compact view, and the type versions the files record.

#include "Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using ParticleFormField = std::pair<std::string, uint32_t>;

    /// The last `count` fields of the object's type description, each with its 0x800 flag.
    std::vector<ParticleFormField> ParticleFormTail(Object& object, size_t count, int32_t* version = nullptr)
    {
        // The description is generated from the live object, so a change to the fields it declares
        // shows up in the comparisons below.
        TypeTree tree;
        GenerateTypeTree(object, tree, 0);
        // Stored before the length check, so the caller gets the version even when the object has
        // too few fields.
        if (version != nullptr)
            *version = tree.m_Version;
        std::vector<ParticleFormField> fields;
        // Takes just the direct children of the root: a nested structure counts as one field under
        // its own name. Masking leaves 0 or 0x800, so a change to another meta bit does not
        // disturb the tests.
        for (const TypeTree& child : tree.m_Children)
            fields.emplace_back(child.m_Name, child.m_MetaFlag & 0x800);
        // Without this return the subtraction below would step before begin(). The short list then
        // differs in size from the expected one and the comparison fails with both lists printed.
        if (fields.size() < count)
            return fields;
        // With 25 fields and a count of 20, this copies fields 5 to 24, so whatever precedes the
        // tail is left unchecked.
        return std::vector<ParticleFormField>(fields.end() - static_cast<std::ptrdiff_t>(count), fields.end());
    }

    class ParticleFileFormTest : public ParticleTestSupport::ParticleSystemTest
    {
    };
} // namespace

TEST_F(ParticleFileFormTest, TheEllipsoidEmitterListsItsFieldsAfterTheEmitters)
{
    EllipsoidParticleEmitter& emitter = AddSystem();
    int32_t version = 0;
    // Vector equality compares position by position, so moving, renaming or inserting a field
    // within this tail fails the test, as does appending one after the last entry.
    const std::vector<ParticleFormField> expected = {
        {"m_Enabled", 0},
        {"m_Emit", 0x800},
        {"minSize", 0x800},
        {"maxSize", 0x800},
        {"minEnergy", 0x800},
        {"maxEnergy", 0x800},
        {"minEmission", 0x800},
        {"maxEmission", 0x800},
        {"worldVelocity", 0x800},
        {"localVelocity", 0x800},
        {"rndVelocity", 0x800},
        {"emitterVelocityScale", 0},
        {"tangentVelocity", 0},
        {"angularVelocity", 0x800},
        {"rndAngularVelocity", 0x800},
        {"rndRotation", 0x800},
        {"Simulate in Worldspace?", 0},
        {"m_OneShot", 0},
        {"m_Ellipsoid", 0x800},
        {"m_MinEmitterRange", 0},
    };
    EXPECT_EQ(ParticleFormTail(emitter, expected.size(), &version), expected);
    EXPECT_EQ(version, 2);
}

TEST_F(ParticleFileFormTest, TheAnimatorListsItsColourKeysByIndex)
{
    EllipsoidParticleEmitter& emitter = AddSystem({"ParticleAnimator"});
    // The five colour keys are separate direct children with the index as part of the name, not
    // elements of one array field.
    const std::vector<ParticleFormField> expected = {
        {"Does Animate Color?", 0},
        {"colorAnimation[0]", 0x800},
        {"colorAnimation[1]", 0x800},
        {"colorAnimation[2]", 0x800},
        {"colorAnimation[3]", 0x800},
        {"colorAnimation[4]", 0x800},
        {"worldRotationAxis", 0},
        {"localRotationAxis", 0},
        {"sizeGrow", 0x800},
        {"rndForce", 0x800},
        {"force", 0x800},
        {"damping", 0x800},
        {"stopSimulation", 0},
        {"autodestruct", 0},
    };
    EXPECT_EQ(ParticleFormTail(AnimatorOf(emitter), expected.size()), expected);
}

TEST_F(ParticleFileFormTest, TheRendererListsItsScalesAndTheFlipBookGrid)
{
    EllipsoidParticleEmitter& emitter = AddSystem({"ParticleRenderer"});
    ParticleRenderer& renderer = RendererOf(emitter);
    int32_t version = 0;
    const std::vector<ParticleFormField> expected = {
        {"m_CameraVelocityScale", 0}, {"m_StretchParticles", 0x800}, {"m_LengthScale", 0x800},
        {"m_VelocityScale", 0},       {"m_MaxParticleSize", 0},      {"UV Animation", 0},
    };
    EXPECT_EQ(ParticleFormTail(renderer, expected.size(), &version), expected);
    EXPECT_EQ(version, 2);

    // A second tree is needed because ParticleFormTail keeps names and flags but drops types and
    // nested children.
    TypeTree tree;
    GenerateTypeTree(renderer, tree, 0);
    // The grid is the last child, matching the place of "UV Animation" in the list above.
    const TypeTree& grid = tree.m_Children.back();
    EXPECT_EQ(grid.m_Type, "UVAnimation");
    std::vector<std::string> names;
    for (const TypeTree& child : grid.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"x Tile", "y Tile", "cycles"}));
}
