// The host row's address block: built from the address list, and read back from a master server's answer with
// every slot bounded by its 16 bytes.

#include "Runtime/Network/HostAddressBlock.h"

#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    // The block is zero-filled first, so a shorter text ends in a zero byte, while a text of 16
    // characters fills its slot and leaves no end mark.
    std::vector<uint8_t> Block(const std::vector<std::string>& texts)
    {
        std::vector<uint8_t> block(texts.size() * 16, 0);
        for (size_t i = 0; i < texts.size(); ++i)
            std::memcpy(block.data() + i * 16, texts[i].data(), std::min<size_t>(texts[i].size(), 16));
        return block;
    }

    TEST(HostAddressBlock, TheListedSlotsMakeTheBlockAndReadBack)
    {
        NetworkUtility::AddressList list;
        std::strcpy(list.slots[0], "10.0.0.2");
        // Fifteen characters plus the closing zero fill the 16-byte slot exactly, the longest
        // dotted IPv4 text there is.
        std::strcpy(list.slots[1], "192.168.100.200");
        list.count = 2;
        const std::vector<uint8_t> block = HostAddressBlock::Make(list);
        ASSERT_EQ(32u, block.size());
        std::vector<std::string> addresses;
        ASSERT_TRUE(HostAddressBlock::Read(block.data(), block.size(), addresses));
        EXPECT_EQ((std::vector<std::string>{"10.0.0.2", "192.168.100.200"}), addresses);
        // With no address listed the block has no bytes at all, rather than one empty slot.
        EXPECT_TRUE(HostAddressBlock::Make(NetworkUtility::AddressList{}).empty());
    }

    TEST(HostAddressBlock, BlocksReadAsTheirSlotsSay)
    {
        struct Case
        {
            const char* name;
            std::vector<std::string> slots;
            std::vector<std::string> addresses;
        };
        const Case cases[] = {
            {"one", {"10.1.2.3"}, {"10.1.2.3"}},
            {"stops at an empty slot", {"10.1.2.3", "", "10.9.9.9"}, {"10.1.2.3"}},
            {"first slot empty", {"", "10.9.9.9"}, {}},
            // A slot without its zero byte is cut at 16 bytes instead of running into the next one.
            {"unended slot", {"1234567890123456", "10.0.0.1"}, {"1234567890123456", "10.0.0.1"}},
        };
        for (const Case& c : cases)
        {
            const std::vector<uint8_t> block = Block(c.slots);
            // The leftover entry shows that Read clears the vector first; without that, the "first
            // slot empty" case would still hold it.
            std::vector<std::string> addresses{"stale"};
            EXPECT_TRUE(HostAddressBlock::Read(block.data(), block.size(), addresses)) << c.name;
            EXPECT_EQ(c.addresses, addresses) << c.name;
        }
    }

    TEST(HostAddressBlock, ABlockOfTwentyBytesGivesNoAddressAndSaysSo)
    {
        // The recorder has to exist before Read runs to catch its message.
        ScopedLogRecorder log;
        std::vector<uint8_t> block = Block({"10.1.2.3", "10.1.2.4"});
        // Twenty bytes are one whole slot and 4 bytes more. The first slot is intact, yet the
        // remainder 20 % 16 = 4 makes Read refuse the whole block.
        block.resize(20);
        std::vector<std::string> addresses;
        EXPECT_FALSE(HostAddressBlock::Read(block.data(), block.size(), addresses));
        EXPECT_TRUE(addresses.empty());
        EXPECT_EQ(std::vector<std::string>{"Malformed data inside IP information packet. Size was 20"},
                  log.Messages(LogType::Error));
    }
} // namespace
