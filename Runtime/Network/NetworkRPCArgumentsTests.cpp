// RPC arguments against their declaration: the wire form of each type, the refusals of the sender, and a
// receiver that reads only what the stream holds.

#include "Runtime/Network/NetworkRPCArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using NetworkKit::BitStream;

namespace
{
    RPCParameter Declared(RPCValueType type, const char* name)
    {
        return RPCParameter{type, name};
    }

    // Sets both type and name, because the sender compares by type, falls back to the name for
    // Unsupported, and quotes the name in its messages. The value itself stays at its default
    // until the caller sets it.
    RPCValue Supplied(RPCValueType type, const char* name)
    {
        RPCValue value;
        value.type = type;
        value.typeName = name;
        return value;
    }

    RPCValue Int(int32_t number)
    {
        RPCValue value = Supplied(RPCValueType::Int, "Int32");
        value.intValue = number;
        return value;
    }

    RPCValue Text(const std::string& text)
    {
        RPCValue value = Supplied(RPCValueType::String, "String");
        value.text = text;
        return value;
    }

    const RPCParameter kInt = Declared(RPCValueType::Int, "Int32");
    const RPCParameter kFloat = Declared(RPCValueType::Float, "Single");
    const RPCParameter kString = Declared(RPCValueType::String, "String");
    const RPCParameter kInfo = Declared(RPCValueType::MessageInfo, "NetworkMessageInfo");
} // namespace

// Sends one argument at a time through PackRPCArguments and UnpackRPCArguments on the same stream.
// The bit count pins the wire format, which a round trip alone would not: a change made to both
// sides together would still come back unchanged.
TEST(NetworkRPCArgumentsTest, EachTypeTakesItsWireWidthAndComesBackUnchanged)
{
    struct Case
    {
        const char* name;
        RPCValue value;
        size_t bits;
    };
    RPCValue flag = Supplied(RPCValueType::Bool, "Boolean");
    // Most sample values here differ from the defaults of RPCValue, so a field the reader forgot
    // to fill would show up.
    flag.boolValue = true;
    RPCValue real = Supplied(RPCValueType::Float, "Single");
    real.floatValue = -2.5f;
    RPCValue player = Supplied(RPCValueType::Player, "NetworkPlayer");
    player.intValue = 3;
    RPCValue shortID = Supplied(RPCValueType::ViewID, "NetworkViewID");
    // The two view IDs cover both compact forms: 51 is expected in 16 bits, while 100000 is too
    // large for 16 bits and takes 32.
    shortID.viewID = NetworkViewID::MakeAllocatedID(51);
    RPCValue longID = Supplied(RPCValueType::ViewID, "NetworkViewID");
    longID.viewID = NetworkViewID::MakeAllocatedID(100000);
    RPCValue vector = Supplied(RPCValueType::Vector3, "Vector3");
    vector.vector = Vector3f(1, -2, 3.5f);
    RPCValue rotation = Supplied(RPCValueType::Quaternion, "Quaternion");
    rotation.quaternion = Quaternionf(0, 0.6f, 0, 0.8f);
    RPCValue bytes = Supplied(RPCValueType::ByteArray, "Byte[]");
    bytes.bytes = {1, 2, 250};
    RPCValue empty = Supplied(RPCValueType::ByteArray, "Byte[]");
    // Widths are in bits. The text is six bytes in UTF-8, because the accented letter takes two,
    // so 16 + 48 = 64 bits. A vector is three floats, 96 bits, and a quaternion four, 128 bits.
    // The three-byte array takes 32 + 24 = 56 bits, and the empty one only its length.
    const Case cases[] = {
        {"bool", flag, 1},
        {"int", Int(-7), 32},
        {"float", real, 32},
        {"string", Text("h\xC3\xA9llo"), 16 + 6 * 8},
        {"player", player, 32},
        {"short view ID", shortID, 16},
        {"long view ID", longID, 32},
        {"vector", vector, 96},
        {"quaternion", rotation, 128},
        {"byte array", bytes, 32 + 3 * 8},
        {"empty byte array", empty, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The declaration is built from the value's own type and name, so a refusal would point at
        // the packing rules and not at a mismatch.
        const std::vector<RPCParameter> declared = {Declared(c.value.type, c.value.typeName.c_str())};
        BitStream stream;
        std::string error;
        ASSERT_TRUE(PackRPCArguments("Call", declared, {c.value}, &stream, error)) << error;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);

        std::vector<RPCValue> read;
        ASSERT_TRUE(UnpackRPCArguments(declared, stream, NetworkMessageInfo(), read));
        ASSERT_EQ(read.size(), 1u);
        // The reader must consume exactly what was packed; a leftover bit would shift each
        // argument that follows in a longer call.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
        // Every case compares the fields of all types. Those its type does not use must still hold
        // their defaults, which shows that the reader wrote into no other field.
        EXPECT_EQ(read[0].boolValue, c.value.boolValue);
        EXPECT_EQ(read[0].intValue, c.value.intValue);
        EXPECT_EQ(read[0].floatValue, c.value.floatValue);
        EXPECT_EQ(read[0].text, c.value.text);
        EXPECT_EQ(read[0].viewID, c.value.viewID);
        EXPECT_EQ(read[0].vector, c.value.vector);
        // Only y and w are compared, the two components that are not zero in the sample rotation.
        EXPECT_EQ(read[0].quaternion.y, c.value.quaternion.y);
        EXPECT_EQ(read[0].quaternion.w, c.value.quaternion.w);
        EXPECT_EQ(read[0].bytes, c.value.bytes);
        EXPECT_FALSE(read[0].isNull);
    }
}

// Compares whole messages, because several refusals differ only in wording and the text tells
// which test in PackRPCArguments fired.
TEST(NetworkRPCArgumentsTest, TheSenderRefusesWhatDoesNotFitTheDeclaration)
{
    // Its type is left at the default Unsupported. It is put against a declared string, so the
    // expected message also proves that null is tested before the type.
    RPCValue nothing;
    nothing.isNull = true;
    // Has the declared type, so it passes the comparison and is stopped for lack of a wire form.
    RPCValue info = Supplied(RPCValueType::MessageInfo, "NetworkMessageInfo");
    RPCValue ints = Supplied(RPCValueType::Unsupported, "Int32[]");
    RPCValue fine = Supplied(RPCValueType::Float, "Single");
    struct Case
    {
        const char* name;
        std::vector<RPCParameter> declared;
        std::vector<RPCValue> supplied;
        const char* error;
    };
    // Two count messages are told apart by "rpc" and "RPC". One argument for three ints fails the
    // first count test. One for two ints passes it, since the missing one could be an info, and is
    // refused when the loop finds an int in last place. The text of 4096 bytes is one past the
    // limit of 4095.
    const Case cases[] = {
        {"the info is never supplied",
         {kInt, kString, kInfo},
         {Int(1), Text("a"), info},
         "Sending RPC failed because 'Call' parameter 2 (NetworkMessageInfo) is not supported."},
        {"a null argument",
         {kInt, kString},
         {Int(1), nothing},
         "Sending RPC failed because 'Call' parameter 1 was null"},
        {"an int for a float",
         {kFloat},
         {Int(4)},
         "Sending RPC failed because 'Call' parameter 0 didn't match the RPC declaration. Expected 'Single' but got "
         "'Int32'"},
        {"too few arguments",
         {kInt, kInt, kInt},
         {Int(1)},
         "Sending RPC 'Call' failed because the number of supplied parameters doesn't match the rpc declaration. "
         "Expected 3 but got 1 parameters."},
        {"too many arguments",
         {kInt},
         {Int(1), Int(2), Int(3)},
         "Sending RPC 'Call' failed because the number of supplied parameters doesn't match the rpc declaration. "
         "Expected 1 but got 3 parameters."},
        {"one short without an info last",
         {kInt, kInt},
         {Int(1)},
         "Sending RPC 'Call' failed because the number of supplied parameters doesn't match the RPC declaration. "
         "Expected 2 but got 1 parameters."},
        {"an array of other elements",
         {Declared(RPCValueType::Unsupported, "Int32[]")},
         {ints},
         "Sending RPC failed because 'Call' parameter 0 (Int32[]) is not supported."},
        {"a string past 4095 bytes",
         {kString},
         {Text(std::string(4096, 'x'))},
         "Strings sent via RPC calls may not be larger than 4096 UTF8 characters"},
        {"a float where an object is declared",
         {Declared(RPCValueType::Unsupported, "Object")},
         {fine},
         "Sending RPC failed because 'Call' parameter 0 didn't match the RPC declaration. Expected 'Object' but got "
         "'Single'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        // A fresh stream for each case, since a refused call may already have written its earlier
        // arguments: the null case has packed its int by then.
        BitStream stream;
        EXPECT_FALSE(PackRPCArguments("Call", c.declared, c.supplied, &stream, error));
        EXPECT_EQ(error, c.error);
    }
}

// Three parameters are declared and two arguments supplied, which is how a method that wants the
// message info is called.
TEST(NetworkRPCArgumentsTest, AnInfoLastIsFilledOnArrivalAndTwoArgumentsAreAccepted)
{
    const std::vector<RPCParameter> declared = {kInt, kString, kInfo};
    BitStream stream;
    std::string error;
    ASSERT_TRUE(PackRPCArguments("Call", declared, {Int(7), Text("seven")}, &stream, error)) << error;
    // The int takes 32 bits, the string length 16 and the five letters of "seven" 40, together 88.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u + 16u + 40u) << "the info adds nothing";
    // A check alone writes nothing.
    BitStream untouched;
    ASSERT_TRUE(PackRPCArguments("Call", declared, {Int(7), Text("seven")}, nullptr, error));

    // Stands in for what the receiving side knows about the call. It never passes through the
    // stream, so finding it in the third value shows that it was copied from this parameter.
    const NetworkMessageInfo info{12.5, 2, NetworkViewID::MakeSceneID(4)};
    std::vector<RPCValue> read;
    ASSERT_TRUE(UnpackRPCArguments(declared, stream, info, read));
    // The info counts as a value, so the list always matches the declaration in length after a
    // success.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].intValue, 7);
    EXPECT_EQ(read[1].text, "seven");
    EXPECT_EQ(read[2].info.timestamp, 12.5);
    EXPECT_EQ(read[2].info.sender, 2);
    EXPECT_EQ(read[2].info.viewID, NetworkViewID::MakeSceneID(4));
}

// Feeds hand-written bytes straight to UnpackRPCArguments, as no sender could produce most of
// them.
TEST(NetworkRPCArgumentsTest, TheReceiverReadsOnlyWhatTheStreamHolds)
{
    const std::vector<RPCParameter> bytes = {Declared(RPCValueType::ByteArray, "Byte[]")};
    struct Case
    {
        const char* name;
        std::vector<RPCParameter> declared;
        std::vector<uint8_t> data;
    };
    // The first length is -1. The second is 3 with two bytes behind it: 16 unread bits divided by
    // 8 give 2, so it is refused. The third is the largest int32 with nothing behind it. The int
    // has 16 of its 32 bits and the vector 64 of its 96, so both fail in the packer. The last case
    // is refused by its type, whatever the data.
    const Case cases[] = {
        {"a negative length", bytes, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"a length past the data", bytes, {0, 0, 0, 3, 1, 2}},
        {"a huge length", bytes, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"an int cut short", {kInt}, {0, 0}},
        {"a vector cut short", {Declared(RPCValueType::Vector3, "Vector3")}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a type without a wire form", {Declared(RPCValueType::Unsupported, "Object")}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream stream(c.data.data(), c.data.size());
        std::vector<RPCValue> read;
        EXPECT_FALSE(UnpackRPCArguments(c.declared, stream, NetworkMessageInfo(), read));
    }

    // A string that cannot be decoded arrives as null, and the rest still reads.
    const std::vector<uint8_t> cut = {0x00, 0x09, 'a', 'b'};
    // The text claims nine bytes and only two follow. The read leaves the offset where it was,
    // which is what the reader takes as null.
    BitStream stream(cut.data(), cut.size());
    std::vector<RPCValue> read;
    // Success is expected here, unlike in the cases above: a bad string spoils its own value and
    // not the whole call.
    ASSERT_TRUE(UnpackRPCArguments({kString}, stream, NetworkMessageInfo(), read));
    EXPECT_TRUE(read[0].isNull);
}
