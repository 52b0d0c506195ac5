/*
 * Checks that the curve binding table tells keys apart by each of their four fields, and that
 * insert, find and erase touch one key without disturbing the others.
 */
#include "Runtime/Animation/CurveBindingTable.h"

#include <gtest/gtest.h>

TEST(CurveBindingTable, KeysDifferingInAnyOneFieldAreDistinct)
{
    // Keys 1 to 4 each change one field of key 0, in the order path, attribute, class ID and
    // script instance ID. The last key has empty strings and zeros.
    const CurveBindingKey keys[] = {
        {"Root/Arm", "m_LocalRotation", 4, 0},     {"Root/Leg", "m_LocalRotation", 4, 0},
        {"Root/Arm", "m_LocalPosition", 4, 0},     {"Root/Arm", "m_LocalRotation", 114, 0},
        {"Root/Arm", "m_LocalRotation", 4, -1042}, {"", "", 0, 0},
    };
    CurveBindingTable table;
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(table.insert({keys[i], i}).second) << "key " << i << " is new";
    EXPECT_EQ(table.size(), 6u);
    for (int32_t i = 0; i < 6; ++i)
    {
        // The probe is built afresh from the same fields, so a hit shows that lookup goes by
        // contents.
        const CurveBindingKey probe(keys[i].path, keys[i].attribute, keys[i].classID, keys[i].scriptInstanceID);
        EXPECT_EQ(probe.hash, keys[i].hash) << "the hash depends on the fields alone";
        const auto found = table.find(probe);
        ASSERT_NE(found, table.end()) << "key " << i;
        EXPECT_EQ(found->second, i);
    }

    EXPECT_EQ(table.erase(keys[1]), 1u);
    EXPECT_EQ(table.find(keys[1]), table.end());
    EXPECT_NE(table.find(keys[2]), table.end()) << "erasing one key leaves the others";
    EXPECT_TRUE(table.insert({keys[1], 7}).second) << "an erased key can come back";
    EXPECT_EQ(table.find(keys[1])->second, 7);
}
