// The network manager's stored form: the log level, the send rate and the prefab map keyed by asset GUID.

#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Sets the two outer words. The tests pick them so that two keys sort one way by the first
    // word and the other way by the last.
    GUID SerializedGUID(uint32_t first, uint32_t last)
    {
        GUID guid;
        guid.data[0] = first;
        guid.data[3] = last;
        return guid;
    }

    // Searches for the GUID's bytes as they lie in memory, so it matches a stream that stores the
    // four words in the machine's own byte order. When the key is absent std::search gives the end
    // and the answer is bytes.size(), so check it before using it as an offset.
    size_t SerializedFind(const std::vector<uint8_t>& bytes, const GUID& guid)
    {
        const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(guid.data),
                                    reinterpret_cast<const uint8_t*>(guid.data) + sizeof(guid.data));
        return static_cast<size_t>(at - bytes.begin());
    }

    class NetworkManagerSerializeTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
        }
        void TearDown() override { DestroyObjectImmediate(manager); }

        NetworkManager* manager = nullptr;
    };
} // namespace

TEST_F(NetworkManagerSerializeTest, TheStoredFieldsAreTheLogLevelTheSendRateAndThePrefabMap)
{
    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    EXPECT_EQ(tree.m_Type, "NetworkManager");
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    // The whole list is compared, so a field that is added, renamed, retyped or moved fails here.
    // Change this line together with the stored form.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_DebugLevel:int", "m_Sendrate:float", "m_AssetToPrefab:map"}));
    EXPECT_EQ(tree.m_Children.back().m_MetaFlag & 1u, 1u);
    const TypeTree* key = FindTypeTreeNode(tree, "m_AssetToPrefab.Array.data.first");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "GUID");
    std::vector<std::string> words;
    for (const TypeTree& word : key->m_Children)
        words.push_back(word.m_Name + ":" + word.m_Type);
    EXPECT_EQ(words,
              (std::vector<std::string>{"data[0]:UInt32", "data[1]:UInt32", "data[2]:UInt32", "data[3]:UInt32"}));
    const TypeTree* prefab = FindTypeTreeNode(tree, "m_AssetToPrefab.Array.data.second");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->m_Type, "PPtr<GameObject>");
}

// Writes two entries, reads them into a manager that already holds another one, then edits the
// bytes so that both keys are equal and reads again.
TEST_F(NetworkManagerSerializeTest, ThePrefabMapIsOrderedByUnsignedWordsAndADuplicateKeepsTheFirst)
{
    const GUID high = SerializedGUID(0x80000000u, 1);
    // The last words run against the first ones (2 here, 1 in high), so an order that began with
    // data[3] would put high first and fail.
    const GUID low = SerializedGUID(1, 2);
    manager->GetAssetToPrefab()[high] = PPtr<Fenra::GameObject>::FromInstanceID(22);
    manager->GetAssetToPrefab()[low] = PPtr<Fenra::GameObject>::FromInstanceID(11);
    manager->SetDebugLevel(2);
    manager->SetSendRate(30.0f);
    std::vector<uint8_t> bytes = SerializeTest::WriteValue(*manager);
    const size_t lowAt = SerializedFind(bytes, low);
    const size_t highAt = SerializedFind(bytes, high);
    // Has to stop the test, because highAt is later the offset of a memcpy. The next check covers
    // lowAt too: a missing key would give bytes.size(), which is not below highAt.
    ASSERT_LT(highAt, bytes.size());
    EXPECT_LT(lowAt, highAt) << "0x80000000 is above 1 as an unsigned word";

    NetworkManager* read = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
    // This key is not in the stream; if reading merged into the map, the size below would be 3.
    read->GetAssetToPrefab()[SerializedGUID(7, 7)] = PPtr<Fenra::GameObject>::FromInstanceID(77);
    ASSERT_TRUE(SerializeTest::ReadValue(*read, bytes));
    EXPECT_EQ(read->GetDebugLevel(), 2);
    EXPECT_EQ(read->GetSendRate(), 30.0f);
    ASSERT_EQ(read->GetAssetToPrefab().size(), 2u) << "the map is emptied before it is read";
    // Taken from the first read instead of the literal 11, so the later check does not depend on a
    // reference keeping its instance ID through storage.
    const int32_t lowValue = read->GetAssetToPrefab().at(low).GetInstanceID();

    // The second key rewritten as the first: the later entry is dropped.
    std::memcpy(bytes.data() + highAt, low.data, sizeof(low.data));
    ASSERT_TRUE(SerializeTest::ReadValue(*read, bytes));
    ASSERT_EQ(read->GetAssetToPrefab().size(), 1u);
    // Both entries now carry the low key. Had the later one won, the value would be the one stored
    // for high.
    EXPECT_EQ(read->GetAssetToPrefab().at(low).GetInstanceID(), lowValue);
    DestroyObjectImmediate(read);
}
