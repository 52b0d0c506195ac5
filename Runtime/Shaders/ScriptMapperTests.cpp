// The shader-name map: lookups by name and by older built-in names, shaders sharing a name, references that no
// longer resolve, shaders that go, and the stored form of the map.

#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ShaderTest::ShaderWorld;

namespace
{
    // A shader from world.Make is found by mapper() under the name given. Each test gets its own
    // fixture object, so names do not carry over between tests.
    class ScriptMapperTest : public ::testing::Test
    {
    protected:
        ShaderWorld world;
        ScriptMapper& mapper() { return *world.mapper; }
    };

    /// Pairs as a stored map holds them, in any order and with repeats.
    struct Pairs
    {
        std::vector<std::pair<PPtr<Shader>, std::string>> pairs;
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // Uses the same key as NameToObjectMap, so bytes written from this vector can be read
            // as the map. Unlike the map, the vector can hold two pairs for one shader.
            transfer.Transfer(pairs, "m_ObjectToName");
        }
    };
} // namespace

TEST_F(ScriptMapperTest, TheManagerSitsInSlotFour)
{
    EXPECT_EQ(GetScriptMapperPtr(), world.mapper);
    EXPECT_EQ(ScriptMapper::kClassID, 94);
    EXPECT_STREQ(ScriptMapper::GetTypeString(), "ScriptMapper");
}

TEST_F(ScriptMapperTest, AnOldBuiltinNameWithItsBlankFindsTheCurrentName)
{
    // No shader is called " Glossy", so only the table of old names can lead to this one.
    Shader* specular = world.Make("Specular");
    EXPECT_EQ(mapper().FindShader(" Glossy"), specular);
    EXPECT_EQ(mapper().FindShader("Glossy"), nullptr) << "the blank belongs to the old name";
    EXPECT_EQ(mapper().FindShader("Specular"), specular);

    Shader* glossy = world.Make("Glossy");
    EXPECT_EQ(mapper().FindShader("Glossy"), glossy);
}

TEST_F(ScriptMapperTest, AnOldNameIsMappedOnceAndNotFurther)
{
    // The table turns "Lightmapped/Glossy" into "Legacy Shaders/Lightmapped/Specular". This
    // shader's name is another old name for the same target, so it must not match.
    world.Make("Lightmapped/Specular");
    EXPECT_EQ(mapper().FindShader("Lightmapped/Glossy"), nullptr)
        << "the current name is not looked up in the table again";
    Shader* legacy = world.Make("Legacy Shaders/Lightmapped/Specular");
    EXPECT_EQ(mapper().FindShader("Lightmapped/Glossy"), legacy);
}

TEST_F(ScriptMapperTest, EveryOldNameHasACurrentName)
{
    // Samples the first entry and the last two. "Decal" without its blank appears only as a
    // current name, so it gives null.
    EXPECT_STREQ(GetCurrentBuiltinShaderName(" VertexLit"), "VertexLit");
    EXPECT_STREQ(GetCurrentBuiltinShaderName(" Diffuse (fast)"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(GetCurrentBuiltinShaderName(" Decal"), "Decal");
    EXPECT_EQ(GetCurrentBuiltinShaderName("Decal"), nullptr);
}

TEST_F(ScriptMapperTest, OfTwoShadersUnderOneNameTheOneWithoutGeneratedFlagsWins)
{
    // Both orders are needed: a generated shader that comes second must be passed over, and one
    // that comes first must be replaced.
    for (bool generatedFirst : {false, true})
    {
        Shader* first = world.Make("Twin");
        Shader* second = world.Make("Twin");
        Shader* generated = generatedFirst ? first : second;
        Shader* plain = generatedFirst ? second : first;
        generated->SetHideFlags(13);
        EXPECT_EQ(mapper().FindShader("Twin"), plain) << "generated first: " << generatedFirst;
        // The next round uses the same name again, and shaders left over from this one would be
        // further matches.
        DestroyObjectImmediate(first);
        DestroyObjectImmediate(second);
    }
}

TEST_F(ScriptMapperTest, WhenEveryMatchIsGeneratedTheFirstIsFound)
{
    // With no plain shader of the name, the first match fills the empty place and the second,
    // which also has all the bits of 13, is passed over.
    Shader* first = world.Make("Hidden");
    Shader* second = world.Make("Hidden");
    first->SetHideFlags(13);
    second->SetHideFlags(13);
    EXPECT_EQ(mapper().FindShader("Hidden"), first);
}

TEST_F(ScriptMapperTest, ADanglingReferenceIsNotFoundAndTheOldNamesAreTried)
{
    // Registered under the old name itself, so the exact lookup reaches this entry first; once it
    // no longer resolves, FindShader goes on to the table and from there to "Specular".
    Shader* gone = world.Make(" Glossy");
    Shader* specular = world.Make("Specular");
    // Read while the object still exists, since the check after the deletion needs it.
    const int32_t goneID = gone->GetInstanceID();
    // A shader stored in a file keeps its entry when it is unloaded: the file still has it.
    Object::SetPersistent(gone, true);
    Object::DeleteWithAllocator(gone);
    // Shows that the entry is still there, so the lookup below meets an unresolved reference and
    // not a missing name.
    ASSERT_EQ(mapper().GetShaders().GetObjectToName().count(PPtr<Shader>::FromInstanceID(goneID)), 1u);
    EXPECT_EQ(mapper().FindShader(" Glossy"), specular);
}

TEST_F(ScriptMapperTest, ADestroyedShaderLeavesTheMap)
{
    Shader* first = world.Make("Gone");
    Shader* second = world.Make("Gone");
    // Removal goes by instance ID and not by name, so the entry of the other "Gone" has to stay.
    DestroyObjectImmediate(second);
    EXPECT_EQ(mapper().FindShader("Gone"), first) << "the other shader of the name remains";
    DestroyObjectImmediate(first);
    EXPECT_EQ(mapper().FindShader("Gone"), nullptr);
    // Both directions are checked, because an entry left in either map would outlive its shader.
    EXPECT_TRUE(mapper().GetShaders().GetObjectToName().empty());
    EXPECT_TRUE(mapper().GetShaders().GetNameToObject().empty());
}

TEST_F(ScriptMapperTest, RemovingReportsWhetherTheMapChanged)
{
    Shader* shader = world.Make("Some");
    // Null is treated as ID 0, which has no entry here. The shader itself is not destroyed, so it
    // can be passed twice; the second call finds nothing in either map.
    EXPECT_FALSE(mapper().RemoveShader(nullptr));
    EXPECT_TRUE(mapper().RemoveShader(shader));
    EXPECT_FALSE(mapper().RemoveShader(shader));
}

TEST_F(ScriptMapperTest, ReadingKeepsTheFirstPairOfAShaderAndWritingFollowsInstanceIDs)
{
    SerializeTest::RuleResolver resolver;
    // Stored as written: shader 8 twice, then shader 4.
    Pairs stored = {{{PPtr<Shader>::FromInstanceID(8), "B"},
                     {PPtr<Shader>::FromInstanceID(8), "second name of 8"},
                     {PPtr<Shader>::FromInstanceID(4), "A"}}};
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(stored);

    NameToObjectMap map;
    ASSERT_TRUE(SerializeTest::ReadValue(map, bytes));
    ASSERT_EQ(map.GetObjectToName().size(), 2u);
    EXPECT_EQ(map.GetObjectToName().at(PPtr<Shader>::FromInstanceID(8)), "B");
    EXPECT_EQ(map.GetObjectToName().at(PPtr<Shader>::FromInstanceID(4)), "A");
    ASSERT_EQ(map.GetNameToObject().size(), 2u) << "rebuilt after the read";
    EXPECT_EQ(map.GetNameToObject().find("A")->second.GetInstanceID(), 4);

    // The map goes through its keys by instance ID, so 4 is written before 8 although 8 was stored
    // first, and the refused second name of 8 is gone.
    Pairs ordered = {{{PPtr<Shader>::FromInstanceID(4), "A"}, {PPtr<Shader>::FromInstanceID(8), "B"}}};
    EXPECT_EQ(SerializeTest::WriteValue(map), SerializeTest::WriteValue(ordered));
}

TEST_F(ScriptMapperTest, ALookupForTheParserKeepsTheLastShaderName)
{
    Shader* shader = world.Make("Target");
    // Plays the part of the shader being compiled when the lookup happens.
    Tintforge::SetLastShaderName("Outer");
    // Starts at a value that neither outcome gives: the found shader sets its own ID, and the
    // failed lookup must then replace that with 0.
    int32_t instanceID = -1;
    EXPECT_EQ(FindShaderForParser("Target", instanceID), shader->GetParsedShader());
    EXPECT_EQ(instanceID, shader->GetInstanceID());
    EXPECT_EQ(Tintforge::GetLastShaderName(), "Outer");

    EXPECT_EQ(FindShaderForParser("Absent", instanceID), nullptr);
    EXPECT_EQ(instanceID, 0);
}
