/*
 * Finds the machine's IPv4 addresses and times a single ICMP echo to a host. The address half
 * lists interfaces into fixed text slots, asks the routing table for the preferred local address
 * and falls back to the first slot, and tests the slots against the non-public ranges. The ping
 * half takes a channel from a factory, runs the echo on it and writes the outcome into a
 * reference-counted Ping that other threads may poll. The replaceable lister, channel factory and
 * route address share one mutex and are copied out under it, so that no callback runs with the
 * lock held.
 */
#include "Runtime/Network/NetworkUtility.h"

#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"
#include "Runtime/Utilities/Log.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NetworkUtility
{
    namespace
    {
        // Guards the lister, the factory and the route address below. The live count is atomic
        // instead and needs no lock.
        std::mutex s_SeamMutex;
        // Empty means the system's own interface list is used; the echo factory follows the same
        // rule with the system channel.
        InterfaceLister s_InterfaceLister;
        EchoChannelFactory s_EchoChannelFactory;
        // Any routable address on the public network will do: a UDP connect sends nothing.
        std::string s_LocalRouteAddress = "8.8.8.8";
        std::atomic<int> s_LivePings{0};

        /// The system's error text after a failed call, as the C library's error printer writes it.
        void PrintSystemError(const char* message)
        {
            // Read first, before another library call can change errno. For the same reason
            // callers print before they clean up.
            const int error = errno;
            std::fprintf(stderr, "%s: %s\n", message, std::strerror(error));
        }

        bool ListSystemInterfaces(std::vector<InterfaceEntry>& entries)
        {
            ifaddrs* list = nullptr;
            if (getifaddrs(&list) != 0)
                return false;
            // The system gives one entry per address, so an interface with several addresses
            // appears several times under the same name.
            for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
            {
                InterfaceEntry out;
                out.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
                out.hasAddress = entry->ifa_addr != nullptr;
                out.up = (entry->ifa_flags & IFF_UP) != 0;
                // An entry may come without an address; hasAddress is tested first so that the
                // null pointer is not followed.
                out.ipv4 = out.hasAddress && entry->ifa_addr->sa_family == AF_INET;
                if (out.ipv4)
                {
                    sockaddr_in address;
                    // Copied out instead of read through a cast pointer, which avoids aliasing and
                    // alignment trouble. The value stays in network byte order.
                    std::memcpy(&address, entry->ifa_addr, sizeof(address));
                    out.address = address.sin_addr.s_addr;
                }
                entries.push_back(std::move(out));
            }
            freeifaddrs(list);
            return true;
        }

        bool ListInterfaces(std::vector<InterfaceEntry>& entries)
        {
            InterfaceLister lister;
            {
                std::lock_guard<std::mutex> lock(s_SeamMutex);
                // A copy is called after the lock is given back; std::mutex is not recursive, so a
                // lister that used one of the setters would otherwise deadlock.
                lister = s_InterfaceLister;
            }
            return lister ? lister(entries) : ListSystemInterfaces(entries);
        }

        // Uses Linux's ICMP datagram sockets, which need no raw-socket privilege but are open only
        // to groups in the ping_group_range setting. The object owns the descriptor, and -1 marks
        // it as closed.
        class SystemEchoChannel final : public EchoChannel
        {
        public:
            ~SystemEchoChannel() override
            {
                if (m_Socket >= 0)
                    ::close(m_Socket);
            }
            bool Open() override
            {
                m_Socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
                return m_Socket >= 0;
            }
            bool SetReceiveTimeout(int milliseconds) override
            {
                // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
                timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
                return ::setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
            }
            bool Connect(uint32_t networkOrderAddress) override
            {
                sockaddr_in target{};
                target.sin_family = AF_INET;
                target.sin_port = 0;
                target.sin_addr.s_addr = networkOrderAddress;
                // Connecting fixes the peer, so send and recv need no address and datagrams from
                // other hosts are not delivered.
                return ::connect(m_Socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0;
            }
            long Send(const uint8_t* data, size_t size) override { return ::send(m_Socket, data, size, 0); }
            long Receive(uint8_t* data, size_t size) override { return ::recv(m_Socket, data, size, 0); }
            bool Close() override
            {
                const int socket = m_Socket;
                // Cleared before closing, so the destructor does not close the same number again,
                // even if close reports an error. By then it could belong to another file.
                m_Socket = -1;
                return ::close(socket) == 0;
            }
            // The clock belongs to the channel, so a replacement channel can also decide how much
            // time seems to pass.
            uint64_t NowMS() override { return NetworkKit::GetTimeMS(); }

        private:
            int m_Socket = -1;
        };
    } // namespace

    // [SECTION] Local addresses

    void SetInterfaceListerForTests(InterfaceLister lister)
    {
        std::lock_guard<std::mutex> lock(s_SeamMutex);
        s_InterfaceLister = std::move(lister);
    }

    void SetLocalRouteAddress(const std::string& dottedAddress)
    {
        // The text is stored unchecked. If it is no dotted address, GetLocalIP finds out when
        // parsing it and turns to the interface list.
        std::lock_guard<std::mutex> lock(s_SeamMutex);
        s_LocalRouteAddress = dottedAddress;
    }

    std::string GetLocalRouteAddress()
    {
        std::lock_guard<std::mutex> lock(s_SeamMutex);
        return s_LocalRouteAddress;
    }

    int GetIPs(AddressList& list)
    {
        std::memset(list.slots, 0, sizeof(list.slots));
        list.count = 0;
        std::vector<InterfaceEntry> entries;
        if (!ListInterfaces(entries))
        {
            PrintSystemError("Error getting interface addresses");
            return 0;
        }
        for (const InterfaceEntry& entry : entries)
        {
            // Once the slots are full, further addresses are dropped without a message.
            if (list.count >= kMaxAddresses)
                break;
            if (!entry.hasAddress || !entry.up || !entry.ipv4)
                continue;
            // The text is written straight into the next free slot, which counts only after the
            // increment at the end. A rejected entry must therefore wipe it, so that slots past
            // the count stay zero.
            char* slot = list.slots[list.count];
            in_addr address{entry.address};
            if (inet_ntop(AF_INET, &address, slot, kAddressSlotSize) == nullptr)
            {
                PrintConsole("%s: inet_ntop failed!\n", entry.name.c_str());
                std::memset(slot, 0, kAddressSlotSize);
                continue;
            }
            if (std::strcmp(slot, "127.0.0.1") == 0)
            {
                std::memset(slot, 0, kAddressSlotSize);
                continue;
            }
            ++list.count;
        }
        return list.count;
    }

    std::string ReadAddressSlot(const char* slot, size_t available)
    {
        const size_t limit = available < kAddressSlotSize ? available : kAddressSlotSize;
        return std::string(slot, strnlen(slot, limit));
    }

    // Connecting a UDP socket makes the kernel pick a route and with it a source address, which
    // getsockname then reads back. This finds the address used for outside traffic where an
    // interface list could only offer candidates.
    std::string GetLocalIP()
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (socket < 0)
        {
            PrintSystemError("GetLocalIP: Error setting socket");
            return "0.0.0.0";
        }
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(80);
        std::string text;
        const std::string route = GetLocalRouteAddress();
        if (inet_pton(AF_INET, route.c_str(), &remote.sin_addr) != 1 ||
            ::connect(socket, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) != 0)
        {
            PrintSystemError("GetLocalIP: Error during connect");
        }
        else
        {
            sockaddr_in local{};
            socklen_t size = sizeof(local);
            char buffer[INET_ADDRSTRLEN] = {};
            if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
                inet_ntop(AF_INET, &local.sin_addr, buffer, sizeof(buffer)) == nullptr)
                PrintSystemError("GetLocalIP: Error using getsockname");
            else
                text = buffer;
        }
        ::close(socket);
        // Text is still empty if parsing, connecting or reading the name failed, for instance on a
        // machine with no route.
        if (!text.empty())
            return text;
        AddressList list;
        return GetIPs(list) > 0 ? ReadAddressSlot(list.slots[0]) : std::string("0.0.0.0");
    }

    bool IsPublicAddress(uint32_t address)
    {
        struct Block
        {
            uint32_t base;
            uint32_t mask;
        };
        static constexpr Block kNotPublic[] = {
            {0x0A000000u, 0xFF000000u}, // 10/8
            {0x7F000000u, 0xFF000000u}, // 127/8
            {0xA9FE0000u, 0xFFFF0000u}, // 169.254/16
            {0xAC100000u, 0xFFF00000u}, // 172.16/12
            {0xC0A80000u, 0xFFFF0000u}, // 192.168/16
        };
        for (const Block& block : kNotPublic)
        {
            if ((address & block.mask) == block.base)
                return false;
        }
        return true;
    }

    bool CheckForPublicAddress()
    {
        AddressList list;
        const int count = GetIPs(list);
        for (int i = 0; i < count; ++i)
        {
            in_addr address{};
            // inet_pton gives network order, so ntohl must come before the comparison with the
            // host-order blocks.
            if (inet_pton(AF_INET, ReadAddressSlot(list.slots[i]).c_str(), &address) == 1 &&
                IsPublicAddress(ntohl(address.s_addr)))
                return true;
        }
        return false;
    }

    // [SECTION] Ping

    uint16_t InternetChecksum(const uint8_t* data, size_t size)
    {
        // Carries gather in the upper half of the 32-bit sum, which has room for 65537 words, or
        // 131074 bytes, before it could overflow.
        uint32_t sum = 0;
        size_t i = 0;
        for (; i + 1 < size; i += 2)
            sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
        // An odd last byte counts as the high half of a word whose low half is zero.
        if (i < size)
            sum += static_cast<uint32_t>(data[i] << 8);
        // Folds the carries back in, and loops because a fold can carry again: 0x1FFFF becomes
        // 0x10000 and then 1.
        while ((sum >> 16) != 0)
            sum = (sum & 0xFFFFu) + (sum >> 16);
        // The two bytes 08 00 sum to 0x0800 and give 0xF7FF; empty data gives 0xFFFF.
        return static_cast<uint16_t>(~sum & 0xFFFFu);
    }

    void BuildEchoRequest(uint8_t (&packet)[kEchoRequestSize])
    {
        std::memset(packet, 0, sizeof(packet));
        // The payload follows the 8 header bytes. Code, identifier and sequence number keep the
        // zeros from the line above.
        std::memset(packet + 8, 'X', 55);
        packet[0] = 8;
        // Computed while the checksum field is still zero, as ICMP requires, and after the type is
        // set, since the sum covers it. It is then stored high byte first.
        const uint16_t checksum = InternetChecksum(packet, sizeof(packet));
        packet[2] = static_cast<uint8_t>(checksum >> 8);
        packet[3] = static_cast<uint8_t>(checksum & 0xFF);
    }

    Ping::Ping(std::string ip) : m_IP(std::move(ip))
    {
        s_LivePings.fetch_add(1);
    }

    Ping::~Ping()
    {
        s_LivePings.fetch_sub(1);
    }

    std::string Ping::GetIP() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_IP;
    }

    int32_t Ping::GetTime() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Time;
    }

    bool Ping::GetIsDone() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_IsDone;
    }

    void Ping::SetTime(int32_t time)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = time;
    }

    void Ping::SetIsDone(bool done)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_IsDone = done;
    }

    // The caller must already hold a reference; otherwise the record could be deleted while this
    // call waits for the lock.
    void Ping::Retain()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_ReferenceCount;
    }

    void Ping::Release()
    {
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Decided under the lock, so when two threads release together exactly one of them
            // sees zero. The inner scope ends before the delete because the mutex is part of the
            // object.
            last = --m_ReferenceCount == 0;
        }
        // The last holder is the only one left who can reach the record, so it may go once the lock is given back.
        if (last)
            delete this;
    }

    int32_t Ping::GetReferenceCountForTests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ReferenceCount;
    }

    int Ping::LiveCountForTests()
    {
        return s_LivePings.load();
    }

    std::unique_ptr<EchoChannel> MakeSystemEchoChannel()
    {
        return std::make_unique<SystemEchoChannel>();
    }

    void SetEchoChannelFactoryForTests(EchoChannelFactory factory)
    {
        std::lock_guard<std::mutex> lock(s_SeamMutex);
        s_EchoChannelFactory = std::move(factory);
    }

    // Runs one echo and blocks until an answer or the timeout. An answer leaves its time in
    // milliseconds and done set; a receive error, including a timeout, leaves -1 and done set. The
    // early returns leave -1 with done still false.
    void RunEcho(Ping* ping, EchoChannel& channel)
    {
        ping->SetTime(-1);
        ping->SetIsDone(false);
        const std::string ip = ping->GetIP();
        if (ip.empty())
        {
            FENRA_ERROR("No IP present in PingTime structure.");
            return;
        }
        in_addr target{};
        if (inet_pton(AF_INET, ip.c_str(), &target) != 1)
            target.s_addr = INADDR_NONE;
        if (!channel.Open())
        {
            PrintSystemError("Ping: Error creating socket");
            return;
        }
        if (!channel.SetReceiveTimeout(kEchoTimeoutMS))
        {
            // Printed before Close, which could overwrite errno.
            PrintSystemError("Ping: Error setting socket options");
            channel.Close();
            return;
        }
        if (!channel.Connect(target.s_addr))
        {
            PrintSystemError("Ping: Error during connect");
            channel.Close();
            return;
        }
        uint8_t packet[kEchoRequestSize];
        BuildEchoRequest(packet);
        // Taken before sending, so the result includes the send itself: sent at 1000 and answered
        // at 1042 gives 42.
        const uint64_t sentAt = channel.NowMS();
        if (channel.Send(packet, sizeof(packet)) != static_cast<long>(sizeof(packet)))
        {
            PrintSystemError("Ping: Error sending ICMP packet");
            channel.Close();
            return;
        }
        int32_t time = -1;
        uint8_t answer[kEchoRequestSize];
        const long received = channel.Receive(answer, sizeof(answer));
        // No return here: after a receive error the run still closes the channel and reports
        // itself done, with the time left at -1.
        if (received < 0)
            PrintSystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
        else if (received == 0)
        {
            PrintConsole("Ping: Nothing to receive\n");
            channel.Close();
            return;
        }
        else
            time = static_cast<int32_t>(channel.NowMS() - sentAt);
        if (!channel.Close())
            PrintSystemError("Ping: Error closing socket");
        // The time goes in before the done flag, so a thread that sees done and then asks for the
        // time gets this run's result.
        ping->SetTime(time);
        ping->SetIsDone(true);
    }

    // The thread owns one reference, which must be taken for it before it starts. The final
    // Release gives that up and may delete the record, so ping must not be used after it.
    void PingThreadMain(Ping* ping)
    {
        EchoChannelFactory factory;
        {
            std::lock_guard<std::mutex> lock(s_SeamMutex);
            factory = s_EchoChannelFactory;
        }
        std::unique_ptr<EchoChannel> channel = factory ? factory() : MakeSystemEchoChannel();
        RunEcho(ping, *channel);
        ping->Release();
    }

    // Tries to open the kind of socket that the system channel uses and returns an empty string if
    // that works, otherwise a text with the group, the allowed range and the system's error.
    std::string ReasonEchoSocketsAreForbidden()
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        if (socket >= 0)
        {
            ::close(socket);
            return std::string();
        }
        // Saved at once, because reading the file and building the text may change errno.
        const int error = errno;
        std::ifstream file("/proc/sys/net/ipv4/ping_group_range");
        // Stays empty if the setting cannot be read, and the message then shows empty quotes.
        std::string range;
        std::getline(file, range);
        return "ICMP datagram sockets are not allowed for group " + std::to_string(static_cast<long>(getgid())) +
               " (net.ipv4.ping_group_range = \"" + range + "\"): " + std::strerror(error);
    }
} // namespace NetworkUtility
