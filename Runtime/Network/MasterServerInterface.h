#pragma once
// The master server's client (manager slot 16): a running server advertises itself as a row of the table of its
// game type, and any peer fetches the hosts of a game type. Registration goes over the network manager's peer,
// host-list queries over a second peer this interface owns; results reach scripts as "OnMasterServerEvent",
// "OnFailedToConnectToMasterServer" and "OnDisconnectedFromMasterServer", and the host list is polled.
//
// What the master server sends is read with every length checked: the table of a host list (78), the row
// identifier (200), a redirect (201, obeyed only from the master server's own address) and a text (202, never
// read past the packet).

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"
#include "Runtime/Network/NetworkKit/NetworkKitTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// One host of a host list.
struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

namespace MasterServerEvent
{
    constexpr int32_t kRegistrationFailedGameType = 0;
    constexpr int32_t kRegistrationFailedGameName = 1;
    constexpr int32_t kRegistrationFailedNoServer = 2;
    constexpr int32_t kRegistrationSucceeded = 3;
    constexpr int32_t kHostListReceived = 4;
} // namespace MasterServerEvent

namespace MasterServerMessageID
{
    constexpr uint8_t kRowIdentifier = 200;
    constexpr uint8_t kRedirect = 201;
    constexpr uint8_t kText = 202;
} // namespace MasterServerMessageID

/// The host row's column names, in the order of its eight cells; the master server keeps them at positions 4 to 11
/// of its rows.
namespace HostRowColumn
{
    constexpr const char* kNames[8] = {
        "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
}

class MasterServerInterface : public GlobalGameManager
{
    FENRA_OBJECT(MasterServerInterface, GlobalGameManager)
public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int32_t kDefaultUpdateRate = 10;

    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void NetworkUpdate() override { Update(); }
    void ApplicationWillQuit() override { OnApplicationQuitHook(); }

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void Update();
    /// A packet of the query peer, or one the network manager got from the master server's address.
    void ProcessPacket(const NetworkKit::Packet& packet);
    void CloseQueryConnection();
    void OnApplicationQuitHook();

    // [SECTION] Settings
    /// The master server's address, changeable in place; unassigned means the default host on first use.
    NetworkKit::SystemAddress& GetAddress() { return m_MasterServerAddress; }
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

    // [SECTION] State, for tests and the bindings
    bool IsRegistered() const { return m_Registered; }
    bool IsRegisterPending() const { return m_RegisterPending; }
    bool IsQueryPending() const { return m_QueryPending; }
    int32_t GetRowID() const { return m_RowID; }
    const std::string& GetGameType() const { return m_GameType; }
    NetworkKit::Peer& GetQueryPeer() { return *m_QueryPeer; }
    /// Replaces the query peer: tests give one over the in-memory wire.
    void UseQueryPeer(std::unique_ptr<NetworkKit::Peer> peer);
    /// Wall-clock milliseconds; the system clock unless a test sets one. An empty function restores it.
    void SetClockForTests(std::function<int64_t()> clock);
    /// Where the script messages go; every active game object by default.
    using MessageSink = std::function<void(const MessageIdentifier&, int32_t argument)>;
    void SetMessageSink(MessageSink sink) { m_MessageSink = std::move(sink); }
    /// How often the host row was rebuilt and how often the interfaces were asked for their addresses.
    int32_t GetRowBuildCountForTests() const { return m_RowBuilds; }
    int32_t GetAddressQueryCountForTests() const { return m_AddressQueries; }
    /// How long the local addresses are kept (1000 ms); 0 asks the interfaces at every row build.
    void SetAddressQueryIntervalForTests(int64_t milliseconds) { m_AddressQueryIntervalMS = milliseconds; }

    /// The host list read from a table, with the errors logged and each taken row reported (event 4).
    void ReadHostList(const NetworkKit::Table::Table& table);

private:
    struct HostCell
    {
        NetworkKit::Table::CellType type = NetworkKit::Table::CellType::Numeric;
        NetworkKit::Table::CellValue value;
    };

    bool ResolveAddress();
    bool EnsureRegistrationConnection();
    void ConnectForRegistration();
    void ConnectForQuery();
    bool BuildHostRow(const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void SendRowUpdate(bool withRowID);
    void HandleRedirect(const NetworkKit::Packet& packet);
    void HandleText(const NetworkKit::Packet& packet);
    void HandleRowIdentifier(const NetworkKit::Packet& packet);
    /// Wall-clock seconds.
    int32_t Now() const;
    int64_t NowMS() const;
    /// The "IP address" cell: the interfaces are asked at most once a second, since a registered host rebuilds its
    /// row every frame while nothing changes.
    const std::vector<uint8_t>& LocalAddressBlock();
    void Broadcast(const MessageIdentifier& message, int32_t argument);
    void LogError(const std::string& message) const;
    void LogInfo(const std::string& message) const;
    void LogDetail(const std::string& message) const;

    std::unique_ptr<NetworkKit::Peer> m_QueryPeer;
    NetworkKit::Table::Client m_QueryClient;
    NetworkKit::Table::Client m_RegistrationClient;
    bool m_RegisterPending = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowID = -1;
    bool m_Registered = false;
    int32_t m_LastUpdateTime = 0;
    NetworkKit::SystemAddress m_MasterServerAddress{0xFFFFFFFFu, kDefaultPort};
    NetworkKit::Table::Version m_Version{2, 0, 0};
    int32_t m_UpdateRate = kDefaultUpdateRate;
    std::array<HostCell, 8> m_HostRow{};
    bool m_HostRowBuilt = false;
    bool m_DedicatedServer = false;
    int32_t m_LastQueryTime = 0;
    std::function<int64_t()> m_Clock;
    MessageSink m_MessageSink;
    std::vector<uint8_t> m_AddressBlock;
    int64_t m_AddressQueryTimeMS = 0;
    int64_t m_AddressQueryIntervalMS = 1000;
    bool m_AddressBlockRead = false;
    int32_t m_RowBuilds = 0;
    int32_t m_AddressQueries = 0;
};

/// Made on first use.
MasterServerInterface& GetMasterServerInterface();
MasterServerInterface* GetMasterServerInterfaceIfExists();
