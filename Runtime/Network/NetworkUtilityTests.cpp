// Local addresses over a stand-in interface list, the public-address test, the echo request's bytes and the ping
// worker over a scripted echo channel (and once over the system's socket, where the system allows it).

#include "Runtime/Network/NetworkUtility.h"

#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace NetworkUtility;

    // Builds one entry that passes the address list's conditions (an address, IPv4 and, unless
    // told otherwise, up), so a case spoils just the flag it is about. inet_pton writes network
    // byte order, which is what InterfaceEntry::address holds.
    InterfaceEntry IPv4(const std::string& name, const char* dotted, bool up = true)
    {
        InterfaceEntry entry;
        entry.name = name;
        entry.hasAddress = true;
        entry.up = up;
        entry.ipv4 = true;
        inet_pton(AF_INET, dotted, &entry.address);
        return entry;
    }

    struct InterfacesUnderTest
    {
        explicit InterfacesUnderTest(std::vector<InterfaceEntry> entries)
        {
            SetInterfaceListerForTests(
                [entries](std::vector<InterfaceEntry>& out)
                {
                    out = entries;
                    return true;
                });
        }
        ~InterfacesUnderTest()
        {
            SetInterfaceListerForTests(nullptr);
            SetLocalRouteAddress("8.8.8.8");
        }
    };

    uint32_t HostOrder(const char* dotted)
    {
        in_addr address{};
        inet_pton(AF_INET, dotted, &address);
        return ntohl(address.s_addr);
    }

    TEST(NetworkUtility, TwelveInterfacesListTheFirstTenAddressesOtherThanLoopback)
    {
        std::vector<InterfaceEntry> entries;
        entries.push_back(IPv4("lo", "127.0.0.1"));
        for (int i = 1; i <= 12; ++i)
            entries.push_back(IPv4("eth" + std::to_string(i), ("10.0.0." + std::to_string(i)).c_str()));
        // This entry has an address and is up, so the ipv4 flag alone must keep it out. After both
        // inserts the order is lo, eth0 (not IPv4), down0 (not up), eth1 to eth12. The three
        // unwanted entries come first, so a filter that let one through would shift every slot
        // checked below.
        InterfaceEntry ipv6 = IPv4("eth0", "0.0.0.0");
        ipv6.ipv4 = false;
        entries.insert(entries.begin() + 1, ipv6);
        entries.insert(entries.begin() + 2, IPv4("down0", "192.168.9.9", false));
        InterfacesUnderTest interfaces(entries);

        AddressList list;
        // A new list is already zero, so without this fill the check of the bytes behind each text
        // would pass even if GetIPs cleared nothing.
        std::memset(list.slots, 0x7F, sizeof(list.slots));
        ASSERT_EQ(10, GetIPs(list));
        EXPECT_EQ(10, list.count);
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ("10.0.0." + std::to_string(i + 1), ReadAddressSlot(list.slots[i]));
            // The rest of each slot was cleared before it was filled.
            for (size_t b = std::strlen(list.slots[i]); b < kAddressSlotSize; ++b)
                EXPECT_EQ(0, list.slots[i][b]) << "slot " << i << " byte " << b;
        }
    }

    TEST(NetworkUtility, LoopbackOnlyGivesNoAddressAndLocalIPFallsBackWhenTheRouteFails)
    {
        InterfacesUnderTest interfaces({IPv4("lo", "127.0.0.1")});
        AddressList list;
        EXPECT_EQ(0, GetIPs(list));
        char zeros[sizeof(list.slots)] = {};
        EXPECT_EQ(0, std::memcmp(zeros, list.slots, sizeof(zeros)));

        // A UDP connect to the broadcast address without permission to broadcast is refused.
        SetLocalRouteAddress("255.255.255.255");
        // Both sources are exhausted here: the route is refused and the list holds nothing but
        // loopback, so the fixed text is what remains.
        EXPECT_EQ("0.0.0.0", GetLocalIP());
    }

    TEST(NetworkUtility, LocalIPFallsBackToTheFirstListedAddressWhenTheRouteFails)
    {
        InterfacesUnderTest interfaces({IPv4("lo", "127.0.0.1"), IPv4("wlan0", "192.168.1.20")});
        // This text cannot be parsed as an address, so the route fails before any socket could
        // answer. The loopback entry stands first in the system's list but is filtered out, which
        // makes wlan0 the first listed address.
        SetLocalRouteAddress("not an address");
        EXPECT_EQ("192.168.1.20", GetLocalIP());
    }

    TEST(NetworkUtility, LocalIPIsTheAddressOfTheRoute)
    {
        InterfacesUnderTest interfaces({});
        SetLocalRouteAddress("127.0.0.1");
        EXPECT_EQ("127.0.0.1", GetLocalIP());
    }

    TEST(NetworkUtility, AFailingInterfaceListGivesAnEmptyList)
    {
        // Set without the scope guard, so the last line of the test restores the system's list by
        // hand. The checks in between are EXPECT, which do not return early and so cannot skip
        // that line.
        SetInterfaceListerForTests(
            [](std::vector<InterfaceEntry>&)
            {
                errno = ENOMEM;
                return false;
            });
        AddressList list;
        // A count left from earlier use must be reset even when the lister fails, or a caller
        // would read three slots that hold nothing.
        list.count = 3;
        EXPECT_EQ(0, GetIPs(list));
        EXPECT_EQ(0, list.count);
        EXPECT_FALSE(CheckForPublicAddress());
        SetInterfaceListerForTests(nullptr);
    }

    TEST(NetworkUtility, AddressSlotsAreReadAtMostSixteenBytes)
    {
        char slots[2][kAddressSlotSize];
        std::memset(slots, 'A', sizeof(slots)); // no zero byte anywhere
        EXPECT_EQ(std::string(16, 'A'), ReadAddressSlot(slots[0]));
        // A smaller limit wins over the slot size, for a buffer that ends before the slot would.
        EXPECT_EQ(std::string(5, 'A'), ReadAddressSlot(slots[0], 5));
        // Nine bytes are the eight characters and their zero. The 'A's behind them stay in the
        // slot and must not appear in the result.
        std::memcpy(slots[1], "10.1.2.3", 9);
        EXPECT_EQ("10.1.2.3", ReadAddressSlot(slots[1]));
    }

    TEST(NetworkUtility, WholePrivateBlocksAreNotPublic)
    {
        struct Case
        {
            const char* address;
            bool isPublic;
        };
        const Case cases[] = {
            {"172.32.0.1", true},      {"172.31.0.1", false},     {"169.254.10.10", false}, {"10.0.0.0", false},
            {"10.255.255.255", false}, {"172.16.0.0", false},     {"172.15.255.255", true}, {"192.168.255.255", false},
            {"192.169.0.0", true},     {"169.254.0.0", false},    {"169.255.0.1", true},    {"127.0.0.1", false},
            {"127.0.0.2", false},      {"126.255.255.255", true}, {"11.0.0.0", true},       {"8.8.8.8", true},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.isPublic, IsPublicAddress(HostOrder(c.address))) << c.address;
    }

    TEST(NetworkUtility, ThePublicAddressCheckWantsOnePublicListedAddress)
    {
        {
            InterfacesUnderTest interfaces({IPv4("eth0", "192.168.1.2"), IPv4("eth1", "10.2.3.4")});
            EXPECT_FALSE(CheckForPublicAddress());
        }
        {
            InterfacesUnderTest interfaces({IPv4("eth0", "192.168.1.2"), IPv4("eth1", "172.32.0.1")});
            EXPECT_TRUE(CheckForPublicAddress());
        }
        InterfacesUnderTest none({});
        EXPECT_FALSE(CheckForPublicAddress());
    }

    TEST(NetworkUtility, InternetChecksumMatchesTheKnownSums)
    {
        // The worked example of the checksum's definition, an odd length and all zeros.
        const uint8_t example[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
        // The 16-bit words 0001, F203, F4F5 and F6F7 add up to 0x2DDF0. Folding the carry back in
        // gives 0xDDF0 + 2 = 0xDDF2, and its complement is 0x220D.
        EXPECT_EQ(0x220D, InternetChecksum(example, sizeof(example)));
        const uint8_t odd[] = {0x01, 0x02, 0x03};
        // The odd last byte counts as the high half of a word padded with zero, so 0x03 adds
        // 0x0300. The sum is 0x0402 and the complement 0xFBFD. The cast is needed because ~ works
        // on an int and would leave the upper bits set.
        EXPECT_EQ(static_cast<uint16_t>(~(0x0102 + 0x0300)), InternetChecksum(odd, sizeof(odd)));
        const uint8_t zeros[4] = {};
        EXPECT_EQ(0xFFFF, InternetChecksum(zeros, sizeof(zeros)));
    }

    TEST(NetworkUtility, TheEchoRequestHasItsGoldenBytes)
    {
        // The checksum 0x4EAE follows from the other bytes: 0x0800, 27 words of 0x5858 and a last
        // word 0x5800 (byte 62 is 'X', byte 63 is zero) add up to 0x9B148. Folded, that is 0xB151,
        // and its complement is 0x4EAE. Changing the fill or its length changes these two bytes as
        // well.
        uint8_t expected[kEchoRequestSize] = {0x08, 0x00, 0x4E, 0xAE};
        std::memset(expected + 8, 'X', 55);
        uint8_t packet[kEchoRequestSize];
        // A byte that BuildEchoRequest leaves unwritten keeps 0xCC and fails the comparison, byte
        // 63 included.
        std::memset(packet, 0xCC, sizeof(packet));
        BuildEchoRequest(packet);
        EXPECT_EQ(0, std::memcmp(expected, packet, sizeof(packet)));
        // A receiver's check: the checksum over the whole packet is zero.
        EXPECT_EQ(0, InternetChecksum(packet, sizeof(packet)));
    }

    /// An echo channel that answers as a test scripts it and records what was sent.
    struct ScriptedChannel final : EchoChannel
    {
        bool open = true;
        bool timeout = true;
        bool connect = true;
        long sendResult = 64;
        long receiveResult = 64;
        // EAGAIN is what a socket receive reports when its timeout runs out, so a negative
        // receiveResult plays a silent host unless a case sets another error.
        int receiveErrno = EAGAIN;
        // The clock starts away from zero, so a time taken from one reading alone, rather than
        // from the difference of two, would show up as a wrong result.
        uint64_t now = 5000;
        uint64_t answerAfterMS = 7;
        int timeoutSet = 0;
        uint32_t connectedTo = 0;
        std::vector<uint8_t> sent;
        bool closed = false;

        bool Open() override { return open; }
        bool SetReceiveTimeout(int milliseconds) override
        {
            timeoutSet = milliseconds;
            return timeout;
        }
        bool Connect(uint32_t address) override
        {
            connectedTo = address;
            return connect;
        }
        long Send(const uint8_t* data, size_t size) override
        {
            sent.assign(data, data + size);
            return sendResult;
        }
        long Receive(uint8_t*, size_t) override
        {
            if (receiveResult < 0)
            {
                // The clock moves only inside Receive, by the whole timeout on silence or by
                // answerAfterMS on an answer. The measured time is therefore exact and does not
                // depend on how fast the machine runs. The caller's buffer is left untouched.
                now += kEchoTimeoutMS;
                errno = receiveErrno;
            }
            else
                now += answerAfterMS;
            return receiveResult;
        }
        bool Close() override
        {
            closed = true;
            return true;
        }
        uint64_t NowMS() override { return now; }
    };

    TEST(NetworkUtility, AnAnsweredEchoIsDoneWithItsTime)
    {
        Ping* ping = new Ping("127.0.0.1");
        ScriptedChannel channel;
        RunEcho(ping, channel);
        EXPECT_TRUE(ping->GetIsDone());
        // The clock reads 5000 before the answer and 5007 after it.
        EXPECT_EQ(7, ping->GetTime());
        EXPECT_EQ(kEchoTimeoutMS, channel.timeoutSet);
        EXPECT_EQ(htonl(INADDR_LOOPBACK), channel.connectedTo);
        ASSERT_EQ(kEchoRequestSize, channel.sent.size());
        EXPECT_EQ(8, channel.sent[0]);
        EXPECT_TRUE(channel.closed);
        // RunEcho leaves the reference count alone, unlike PingThreadMain, so the one reference
        // from the constructor is still the test's to drop.
        ping->Release();
    }

    TEST(NetworkUtility, EchoFailuresLeaveThePingAsTheirStepSays)
    {
        struct Case
        {
            const char* name;
            void (*setUp)(ScriptedChannel&);
            bool done;
        };
        // Silence for the whole timeout is a result, so the ping is done with its time still -1.
        // The other failures leave it not done, and a receive of 0 bytes counts among them. Each
        // lambda captures nothing, which lets it convert to the plain function pointer in Case.
        const Case cases[] = {
            {"silent for 1 s", [](ScriptedChannel& c) { c.receiveResult = -1; }, true},
            {"no socket", [](ScriptedChannel& c) { c.open = false; }, false},
            {"no timeout", [](ScriptedChannel& c) { c.timeout = false; }, false},
            {"no route", [](ScriptedChannel& c) { c.connect = false; }, false},
            {"short send", [](ScriptedChannel& c) { c.sendResult = 10; }, false},
            {"nothing received", [](ScriptedChannel& c) { c.receiveResult = 0; }, false},
        };
        for (const Case& c : cases)
        {
            Ping* ping = new Ping("10.9.9.9");
            ScriptedChannel channel;
            c.setUp(channel);
            RunEcho(ping, channel);
            EXPECT_EQ(c.done, ping->GetIsDone()) << c.name;
            EXPECT_EQ(-1, ping->GetTime()) << c.name;
            // Whatever was opened must be closed, whichever later step failed; just the case whose
            // Open fails has nothing to close. The std::string makes this a comparison of texts
            // instead of pointers.
            EXPECT_EQ(c.name != std::string("no socket"), channel.closed) << c.name;
            ping->Release();
        }
    }

    TEST(NetworkUtility, AnEmptyTargetNeverEndsAndSaysSo)
    {
        ScopedLogRecorder log;
        Ping* ping = new Ping("");
        ScriptedChannel channel;
        RunEcho(ping, channel);
        EXPECT_FALSE(ping->GetIsDone());
        EXPECT_TRUE(channel.sent.empty());
        EXPECT_EQ(std::vector<std::string>{"No IP present in PingTime structure."}, log.Messages(LogType::Error));
        ping->Release();
    }

    TEST(NetworkUtility, TheLastReleaseFreesTheRecordWhoeverHoldsIt)
    {
        // The count covers the whole process, so the checks are relative to its value at the
        // start.
        const int before = Ping::LiveCountForTests();
        Ping* ping = new Ping("127.0.0.1");
        ping->Retain();
        EXPECT_EQ(2, ping->GetReferenceCountForTests());
        ping->Release(); // the script lets go first
        EXPECT_EQ(before + 1, Ping::LiveCountForTests());
        ping->Release(); // then the worker
        EXPECT_EQ(before, Ping::LiveCountForTests());
    }

    TEST(NetworkUtility, AWorkerOutlivesTheScriptsHandle)
    {
        const int before = Ping::LiveCountForTests();
        std::atomic<bool> release{false};
        // A local struct cannot capture the test's variables, so the factory hands each channel a
        // pointer to the flag. The flag has to outlive the worker, which the join guarantees.
        struct SlowChannel final : EchoChannel
        {
            std::atomic<bool>* release;
            bool Open() override { return true; }
            bool SetReceiveTimeout(int) override { return true; }
            bool Connect(uint32_t) override { return true; }
            long Send(const uint8_t*, size_t size) override { return static_cast<long>(size); }
            long Receive(uint8_t*, size_t) override
            {
                // Holds the echo open until the test sets the flag. However the threads are
                // scheduled, the worker cannot finish before the script's handle is dropped.
                while (!release->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 64;
            }
            bool Close() override { return true; }
            uint64_t NowMS() override { return 0; }
        };
        // Must be in place before the thread starts, because the worker takes its channel from the
        // current factory. It is restored after the join for the same reason.
        SetEchoChannelFactoryForTests(
            [&release]
            {
                auto channel = std::make_unique<SlowChannel>();
                channel->release = &release;
                return channel;
            });
        Ping* ping = new Ping("127.0.0.1");
        // Taken before the thread exists. Were it left to the worker, the Release below could drop
        // the last reference first and the worker would start on a freed record.
        ping->Retain(); // the worker's reference
        std::thread worker(PingThreadMain, ping);
        ping->Release(); // the script drops its handle mid-run
        EXPECT_EQ(before + 1, Ping::LiveCountForTests());
        release = true;
        // The worker drops its reference at its end, so the count is settled only after the join.
        worker.join();
        EXPECT_EQ(before, Ping::LiveCountForTests());
        SetEchoChannelFactoryForTests(nullptr);
    }

    TEST(NetworkUtility, ALiveEchoToLoopbackEndsDone)
    {
        const std::string reason = ReasonEchoSocketsAreForbidden();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        Ping* ping = new Ping("127.0.0.1");
        // PingThreadMain drops one reference, here on the test's own thread. The extra one keeps
        // the record alive for the two checks that follow.
        ping->Retain();
        PingThreadMain(ping);
        EXPECT_TRUE(ping->GetIsDone());
        // Loopback can answer within the same millisecond, so 0 is a valid time; -1 would mean
        // that no answer came.
        EXPECT_GE(ping->GetTime(), 0);
        ping->Release();
    }
} // namespace
