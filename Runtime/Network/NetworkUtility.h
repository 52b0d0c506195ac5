#pragma once
// The machine's own IPv4 addresses (sent with a host registration), its address on the local network, whether it
// holds a public address, and the ICMP echo that scripts start through a Ping. The operating system is reached
// through small seams (interface list, echo channel) so that tests can stand in for it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NetworkUtility
{
    // [SECTION] Local addresses

    constexpr int kMaxAddresses = 10;
    constexpr size_t kAddressSlotSize = 16;

    /// Up to 10 dotted IPv4 texts, each in a zero-ended 16-byte slot; unused slots are all zero.
    struct AddressList
    {
        char slots[kMaxAddresses][kAddressSlotSize] = {};
        int count = 0;
    };

    /// One entry of the system's interface list, as far as the address list needs it.
    struct InterfaceEntry
    {
        std::string name;
        bool hasAddress = false;
        bool up = false;
        bool ipv4 = false;
        uint32_t address = 0; ///< network byte order
    };

    /// Fills the entries in the system's order; false (with errno set) when the system refuses the list.
    using InterfaceLister = std::function<bool(std::vector<InterfaceEntry>& entries)>;

    /// Replaces the system's interface list (getifaddrs); an empty function restores it.
    void SetInterfaceListerForTests(InterfaceLister lister);

    /// The address that GetLocalIP routes its UDP socket towards (port 80); nothing is sent there.
    void SetLocalRouteAddress(const std::string& dottedAddress);
    std::string GetLocalRouteAddress();

    /// Clears the list, then lists the IPv4 addresses of the interfaces that are up, 127.0.0.1 left out.
    int GetIPs(AddressList& list);
    /// The slot's text, read up to its zero byte but never past its 16 bytes.
    std::string ReadAddressSlot(const char* slot, size_t available = kAddressSlotSize);
    /// The own address as hosts on the local network see it; the first listed address, or "0.0.0.0", when the
    /// route cannot be found.
    std::string GetLocalIP();
    /// False for the private blocks 10/8, 172.16/12, 192.168/16, the link-local 169.254/16 and loopback 127/8.
    bool IsPublicAddress(uint32_t hostOrderAddress);
    /// True when any listed address is public: the machine can then be reached directly from outside.
    bool CheckForPublicAddress();

    // [SECTION] Ping

    constexpr size_t kEchoRequestSize = 64;
    constexpr int kEchoTimeoutMS = 1000;

    /// The 64-byte ICMP echo request: type 8, code 0, identifier and sequence 0, bytes 8 to 62 'X', checksum.
    void BuildEchoRequest(uint8_t (&packet)[kEchoRequestSize]);
    /// The Internet checksum (RFC 1071) of the bytes, as it goes on the wire (byte 2 high, byte 3 low).
    uint16_t InternetChecksum(const uint8_t* data, size_t size);

    /// The record shared by a script's handle and the ping worker; every field is read and written under its mutex.
    class Ping
    {
    public:
        explicit Ping(std::string ip);
        Ping(const Ping&) = delete;
        Ping& operator=(const Ping&) = delete;

        std::string GetIP() const;
        int32_t GetTime() const;
        bool GetIsDone() const;
        void SetTime(int32_t time);
        void SetIsDone(bool done);

        void Retain();
        /// The release that drops the last reference frees the record.
        void Release();
        int32_t GetReferenceCountForTests() const;

        /// How many records are alive, for tests that watch the last release.
        static int LiveCountForTests();

    private:
        ~Ping();

        mutable std::mutex m_Mutex;
        int32_t m_Time = -1;
        bool m_IsDone = false;
        std::string m_IP;
        int32_t m_ReferenceCount = 1;
    };

    /// The socket steps of one echo. Each step returns false (or a negative count) with errno set on failure.
    class EchoChannel
    {
    public:
        virtual ~EchoChannel() = default;
        virtual bool Open() = 0;
        virtual bool SetReceiveTimeout(int milliseconds) = 0;
        virtual bool Connect(uint32_t networkOrderAddress) = 0;
        virtual long Send(const uint8_t* data, size_t size) = 0;
        virtual long Receive(uint8_t* data, size_t size) = 0;
        virtual bool Close() = 0;
        /// Milliseconds of the clock that times the echo.
        virtual uint64_t NowMS() = 0;
    };

    /// The unprivileged ICMP datagram socket of the system, timed by the kit's clock.
    std::unique_ptr<EchoChannel> MakeSystemEchoChannel();
    using EchoChannelFactory = std::function<std::unique_ptr<EchoChannel>()>;
    /// Replaces the system channel for the workers that start afterwards; an empty function restores it.
    void SetEchoChannelFactoryForTests(EchoChannelFactory factory);

    /// Runs one echo for the record and releases the worker's reference on it.
    void PingThreadMain(Ping* ping);
    /// Runs one echo over the given channel (PingThreadMain over the current factory's channel).
    void RunEcho(Ping* ping, EchoChannel& channel);

    /// Empty when this process may open ICMP datagram sockets, else why not (read from net.ipv4.ping_group_range).
    std::string ReasonEchoSocketsAreForbidden();
} // namespace NetworkUtility
