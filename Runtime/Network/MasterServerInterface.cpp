/*
 * Publishes this host as a row on a master server and fetches the list of other hosts from it.
 * Registration travels over the network manager's peer, queries over a peer owned here, and both
 * use the same server address and the same m_GameType. A call made while not connected starts a
 * connection and sets a pending flag; on acceptance ProcessPacket clears the flag and repeats the
 * call from the stored fields. Update has to run regularly: it resends a changed row, reads the
 * query peer and closes it when idle. Scripts hear of events through Broadcast.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Network/HostAddressBlock.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <chrono>

FENRA_IMPLEMENT_CLASS(MasterServerInterface)

namespace
{
    using NetworkKit::BitStream;
    using NetworkKit::SystemAddress;
    using NetworkKit::Table::CellType;
    using NetworkKit::Table::CellValue;
    namespace KitID = NetworkKit::MessageID;
    namespace TableID = NetworkKit::Table::MessageID;

    // Our own master server runs beside the game by default (the tests start it on the loopback).
    constexpr const char kDefaultMasterServerHost[] = "127.0.0.1";
    /// The query peer shuts down this long after the last query while no registration needs it.
    constexpr int32_t kQueryPeerIdleSeconds = 20;
    /// A registration this soon after a row was sent is dropped.
    constexpr int32_t kRegistrationGapSeconds = 2;

    // Wall-clock time, which can jump backwards when the system time is changed; LocalAddressBlock
    // allows for that.
    int64_t SystemClockMS()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }

    CellValue NumberCell(double value)
    {
        CellValue cell;
        cell.present = true;
        cell.number = value;
        return cell;
    }

    CellValue TextCell(const std::string& value)
    {
        CellValue cell;
        cell.present = true;
        cell.text = value;
        return cell;
    }

    /// The cell at a position of a row when it is present and of the type asked, else null.
    const CellValue* CellAt(const NetworkKit::Table::Table& table, const NetworkKit::Table::Row& row, size_t position,
                            CellType type)
    {
        if (position >= table.columns.size() || position >= row.cells.size() || table.columns[position].type != type ||
            !row.cells[position].present)
            return nullptr;
        return &row.cells[position];
    }

    int32_t NumberAt(const NetworkKit::Table::Table& table, const NetworkKit::Table::Row& row, size_t position)
    {
        const CellValue* cell = CellAt(table, row, position, CellType::Numeric);
        // The cast is undefined outside the int32_t range, so the number is checked first. The
        // limits are exclusive because the cast drops the fraction: 2147483647.9 still becomes
        // 2147483647. NaN fails the comparisons and gives 0, the same value as a missing cell.
        if (cell == nullptr || !(cell->number > -2147483649.0 && cell->number < 2147483648.0))
            return 0;
        return static_cast<int32_t>(cell->number);
    }
} // namespace

MasterServerInterface& GetMasterServerInterface()
{
    if (MasterServerInterface* existing = GetMasterServerInterfaceIfExists())
        return *existing;
    Object* created = Object::CreateByClassID(MasterServerInterface::kClassID);
    created->Reset();
    created->AfterLoad(AfterLoadMode::Default);
    SetGameManager(ManagerSlot::kMasterServerInterface, created);
    return *static_cast<MasterServerInterface*>(created);
}

MasterServerInterface* GetMasterServerInterfaceIfExists()
{
    return static_cast<MasterServerInterface*>(GetGameManager(ManagerSlot::kMasterServerInterface));
}

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_QueryPeer(std::make_unique<NetworkKit::Peer>())
{
    // The idle time-out in Update counts from here until the first query; counted from 0, the peer
    // would look idle from the start.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    // The client was given the peer as a plain pointer, so it lets go before the peer is
    // destroyed.
    m_QueryClient.Detach();
    m_QueryPeer->Shutdown(0);
}

// Takes ownership of the new peer. The client is not attached to it here; QueryHostList and
// ConnectForQuery attach it before they use it.
void MasterServerInterface::UseQueryPeer(std::unique_ptr<NetworkKit::Peer> peer)
{
    m_QueryClient.Detach();
    m_QueryPeer->Shutdown(0);
    m_QueryPeer = std::move(peer);
}

void MasterServerInterface::SetClockForTests(std::function<int64_t()> clock)
{
    m_Clock = std::move(clock);
    // The stored time came from the old clock, and comparing it with the new one would make the
    // idle time in Update meaningless.
    m_LastQueryTime = Now();
}

int64_t MasterServerInterface::NowMS() const
{
    return m_Clock ? m_Clock() : SystemClockMS();
}

int32_t MasterServerInterface::Now() const
{
    return static_cast<int32_t>(NowMS() / 1000);
}

// [SECTION] Logging and script messages: errors always, information from the network manager's level 1, details
// from level 2.

void MasterServerInterface::LogError(const std::string& message) const
{
    const NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager != nullptr)
        manager->LogNetworkError(message);
    else
        FENRA_ERROR(message);
}

void MasterServerInterface::LogInfo(const std::string& message) const
{
    if (const NetworkManager* manager = GetNetworkManagerIfExists())
        manager->LogNetworkInfo(message);
}

void MasterServerInterface::LogDetail(const std::string& message) const
{
    if (const NetworkManager* manager = GetNetworkManagerIfExists())
        manager->LogNetworkDetail(message);
}

void MasterServerInterface::Broadcast(const MessageIdentifier& message, int32_t argument)
{
    if (m_MessageSink)
        m_MessageSink(message, argument);
    else
        SendMessageToEveryActiveGameObject(message, MessageData::FromInt(argument));
}

// [SECTION] Connections

bool MasterServerInterface::ResolveAddress()
{
    // 0xFFFFFFFF marks an address that is not set yet. One set earlier is kept, and only the host
    // part is filled in below, so the port stays as it was.
    if (m_MasterServerAddress.binaryAddress != 0xFFFFFFFFu)
        return true;
    SystemAddress resolved;
    if (!resolved.FromString(kDefaultMasterServerHost))
    {
        LogError("Cannot resolve master server address, you must be connected to the internet before using it or "
                 "set the address to something accessible to you.");
        return false;
    }
    m_MasterServerAddress.binaryAddress = resolved.binaryAddress;
    return true;
}

// True means a row can be sent now. On false the caller must stop: if there is a network manager,
// a connection has been attempted, and its acceptance leads through ProcessPacket back to
// RegisterHost.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    ResolveAddress();
    NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager == nullptr)
        return false;
    if (manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterServerAddress))
        return true;
    ConnectForRegistration();
    return false;
}

void MasterServerInterface::ConnectForRegistration()
{
    NetworkKit::Peer& peer = GetNetworkManager().GetPeer();
    if (!peer.Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, std::string(), 12, 500))
    {
        LogError("Internal error while attempting to connect to master server\n");
        Broadcast(kFailedToConnectToMasterServer, -5);
    }
    LogInfo(FormatString("Attempting to connect to master server at %s:%d",
                         m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port));
    // While this is set RegisterHost returns at once and Update sends no row, so one attempt is
    // not followed by another each frame.
    m_RegisterPending = true;
}

void MasterServerInterface::ConnectForQuery()
{
    ResolveAddress();
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 0))
    {
        Broadcast(kFailedToConnectToMasterServer, -2);
        return;
    }
    m_QueryClient.Attach(m_QueryPeer.get());
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, std::string(), 12,
                              500))
    {
        // Connect can also fail because the peer has no room left. That case is only logged, while
        // a failure with room left is sent to scripts as -3.
        if (m_QueryPeer->NumberOfConnections() < m_QueryPeer->GetMaximumNumberOfPeers())
        {
            LogError("Internal error while attempting to connect to master server.");
            Broadcast(kFailedToConnectToMasterServer, -3);
        }
        else
        {
            LogError("Internal error while connecting to master server. Too many connected peers.");
        }
    }
}

void MasterServerInterface::CloseQueryConnection()
{
    m_QueryPeer->Shutdown(200);
    m_QueryClient.Detach();
}

// [SECTION] Host lists

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Recorded before the checks, so a call that is dropped as pending still keeps the query peer
    // from being closed as idle.
    m_LastQueryTime = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        LogError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for the repeat after connecting and for ReadHostList, which labels the received hosts
    // with it instead of reading a type from their rows.
    m_GameType = gameType;
    ResolveAddress();
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        NetworkKit::Table::Query query;
        query.table = m_GameType;
        query.version = m_Version;
        m_QueryClient.Attach(m_QueryPeer.get());
        m_QueryClient.QueryTable(query, m_MasterServerAddress);
        return;
    }
    ConnectForQuery();
    m_QueryPending = true;
}

// Columns are found by position. Positions 4 to 11 match the eight cells of BuildHostRow in the
// same order, so cell i is read at i + 4: the port, cell 6 there, is read at 10. Position 12 is
// the guid, which BuildHostRow does not fill in.
void MasterServerInterface::ReadHostList(const NetworkKit::Table::Table& table)
{
    m_HostList.clear();
    for (const NetworkKit::Table::Row& row : table.rows)
    {
        const CellValue* name = CellAt(table, row, 5, CellType::Text);
        const CellValue* addresses = CellAt(table, row, 9, CellType::Bytes);
        const CellValue* guid = CellAt(table, row, 12, CellType::Text);
        const int32_t port = NumberAt(table, row, 10);
        // A row without a name, addresses, port or guid is skipped and the others are still read.
        // NumberAt turns a missing or out-of-range port into 0, so one test covers these cases;
        // the other numbers may be missing and then count as 0.
        if (name == nullptr || addresses == nullptr || addresses->bytes.empty() || port == 0 || guid == nullptr)
        {
            LogError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = NumberAt(table, row, 4);
        host.gameType = m_GameType;
        host.gameName = name->text;
        host.connectedPlayers = NumberAt(table, row, 6);
        host.playerLimit = NumberAt(table, row, 7);
        host.passwordProtected = NumberAt(table, row, 8) != 0;
        // A block of the wrong length is logged by Read and leaves IP empty; the host stays in the
        // list.
        HostAddressBlock::Read(addresses->bytes.data(), addresses->bytes.size(), host.IP);
        host.port = port;
        const CellValue* comment = CellAt(table, row, 11, CellType::Text);
        host.comment = comment != nullptr ? comment->text : std::string();
        host.guid = guid->text;
        m_HostList.push_back(std::move(host));
        // Sent for each accepted row, after it is stored: three good rows give three events, with
        // 1, 2 and 3 hosts in the list.
        Broadcast(kMasterServerEvent, MasterServerEvent::kHostListReceived);
    }
}

// [SECTION] Registration

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // The gap also counts from rows sent by SendHostUpdate. With a row sent at second 100, calls
    // at 100 and 101 are dropped and one at 102 goes through.
    if (m_RegisterPending || m_LastUpdateTime > Now() - kRegistrationGapSeconds)
        return;
    if (gameType.empty())
    {
        LogError("Empty game type given during host registration, aborting");
        Broadcast(kMasterServerEvent, MasterServerEvent::kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        LogError("Empty game name given during host registration, aborting");
        Broadcast(kMasterServerEvent, MasterServerEvent::kRegistrationFailedGameName);
        return;
    }
    NetworkManager* running = GetNetworkManagerIfExists();
    if (running == nullptr || running->GetLocalPort() == 0)
    {
        LogError("It's not possible to register a host until it is running.");
        Broadcast(kMasterServerEvent, MasterServerEvent::kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection is checked, because after acceptance ProcessPacket registers
    // again from these fields.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationClient.Attach(&running->GetPeer());
    if (!EnsureRegistrationConnection())
        return;
    // The return value is not needed: a registration sends its row even when nothing changed,
    // unlike SendHostUpdate.
    BuildHostRow(m_GameName, m_Comment);
    // Set only when a row goes out. If a call that merely started the connection set it, the
    // repeat on acceptance could fall inside the gap and be dropped.
    m_LastUpdateTime = Now();
    SendRowUpdate(false);
    LogDetail(FormatString("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", "
                           "%d, %d, %s, \"%s\"",
                           m_HostRow[0].value.number != 0.0 ? "" : "non-", m_GameName.c_str(),
                           static_cast<int>(m_HostRow[2].value.number), static_cast<int>(m_HostRow[3].value.number),
                           m_HostRow[4].value.number != 0.0 ? "password protected" : "not password protected",
                           m_Comment.c_str()));
    m_Registered = true;
}

const std::vector<uint8_t>& MasterServerInterface::LocalAddressBlock()
{
    const int64_t now = NowMS();
    // The addresses are read on the first call, after the interval, and when the clock has gone
    // back; without the last test a backward jump would keep the old block until the clock had
    // caught up.
    if (!m_AddressBlockRead || now - m_AddressQueryTimeMS >= m_AddressQueryIntervalMS || now < m_AddressQueryTimeMS)
    {
        NetworkUtility::AddressList list;
        NetworkUtility::GetIPs(list);
        m_AddressBlock = HostAddressBlock::Make(list);
        m_AddressQueryTimeMS = now;
        m_AddressBlockRead = true;
        ++m_AddressQueries;
    }
    return m_AddressBlock;
}

// Returns whether the new row replaced the stored one, which stays in place when nothing changed.
// SendHostUpdate relies on this to send nothing for an unchanged row.
bool MasterServerInterface::BuildHostRow(const std::string& gameName, const std::string& comment)
{
    ++m_RowBuilds;
    const NetworkManager& manager = GetNetworkManager();
    // A server that is not dedicated counts itself as a player: with 3 connections of at most 8 it
    // reports 4 of 9, a dedicated one 3 of 8.
    const int32_t self = m_DedicatedServer ? 0 : 1;
    std::array<HostCell, 8> row{};
    row[0] = {CellType::Numeric, NumberCell(manager.GetUseNat() ? 1 : 0)};
    row[1] = {CellType::Text, TextCell(gameName)};
    row[2] = {CellType::Numeric, NumberCell(manager.GetConnectionCount() + self)};
    row[3] = {CellType::Numeric, NumberCell(manager.GetMaxConnections() + self)};
    row[4] = {CellType::Numeric, NumberCell(manager.IsPasswordProtected() ? 1 : 0)};
    row[5].type = CellType::Bytes;
    row[5].value.present = true;
    row[5].value.bytes = LocalAddressBlock();
    if (row[5].value.bytes.empty())
        LogError("Could not retreive internal IP address. Host registration failed.");
    row[6] = {CellType::Numeric, NumberCell(manager.GetLocalPort())};
    row[7] = {CellType::Text, TextCell(comment)};

    // A stored row without addresses does not count as unchanged, so the new row replaces it even
    // when the two are equal.
    if (m_HostRowBuilt && !m_HostRow[5].value.bytes.empty())
    {
        bool same = true;
        for (size_t i = 0; i < row.size() && same; ++i)
            same = row[i].type == m_HostRow[i].type && row[i].value == m_HostRow[i].value;
        if (same)
            return false;
    }
    m_HostRow = std::move(row);
    m_HostRowBuilt = true;
    return true;
}

void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    NetworkKit::Table::RowUpdate update;
    update.table = m_GameType;
    update.version = m_Version;
    update.mode = 1;
    update.hasRowID = withRowID;
    // The cast turns -1, which means no identifier yet, into 4294967295; hasRowID says whether the
    // number is meant.
    update.rowID = static_cast<uint32_t>(m_RowID);
    // Names and cells are paired by index, so HostRowColumn::kNames must keep the order used in
    // BuildHostRow.
    for (size_t i = 0; i < m_HostRow.size(); ++i)
        update.cells.push_back({HostRowColumn::kNames[i], m_HostRow[i].type, m_HostRow[i].value});
    m_RegistrationClient.UpdateRow(update, m_MasterServerAddress);
}

void MasterServerInterface::SendHostUpdate()
{
    // Without a connection no row is built or compared here; it goes out through RegisterHost once
    // the connection is accepted.
    if (!EnsureRegistrationConnection())
        return;
    if (!BuildHostRow(m_GameName, m_Comment))
        return;
    m_LastUpdateTime = Now();
    // The identifier is -1 until HandleRowIdentifier stores the number the master server gave;
    // from then on updates name their row.
    if (m_RowID == -1)
    {
        SendRowUpdate(false);
        LogInfo("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        LogInfo(FormatString("Sent host update to master server with identifier %d", m_RowID));
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerIfExists())
    {
        if (manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterServerAddress))
        {
            m_RegistrationClient.Attach(&manager->GetPeer());
            // Sent before the fields below are cleared, since the request names the row by game
            // type and identifier.
            m_RegistrationClient.RemoveRow({m_GameType, std::string(), static_cast<uint32_t>(m_RowID)},
                                           m_MasterServerAddress);
        }
        if (manager->IsServer())
            m_RegistrationClient.Detach();
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// [SECTION] The per-frame update and the master server's packets

void MasterServerInterface::Update()
{
    if (m_QueryPeer == nullptr)
        return;
    // An unchanged row leaves the last update time where it was, so once the interval has passed the row is
    // rebuilt and compared every frame until something changes.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastUpdateTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_RegisterPending)
        SendHostUpdate();
    // The host update above uses the network manager's peer, so it has to come before this return
    // to run while the query peer is inactive.
    if (!m_QueryPeer->IsActive())
        return;
    // An unused peer stays open through second 20 and closes at 21. The next QueryHostList starts
    // it and attaches the client again.
    if (!m_Registered && !m_RegisterPending && Now() - m_LastQueryTime > kQueryPeerIdleSeconds)
    {
        m_QueryPeer->Shutdown(50);
        m_QueryClient.Detach();
        return;
    }
    while (std::unique_ptr<NetworkKit::Packet> packet = m_QueryPeer->Receive())
        ProcessPacket(*packet);
}

void MasterServerInterface::ProcessPacket(const NetworkKit::Packet& packet)
{
    if (packet.data.empty())
        return;
    const std::string sender = packet.systemAddress.ToString();
    const NetworkManager* manager = GetNetworkManagerIfExists();
    const bool onServer = manager != nullptr && manager->IsServer();
    switch (packet.data[0])
    {
        case KitID::kConnectionRequestAccepted:
            LogInfo(FormatString("Connected to master server at %s", sender.c_str()));
            // Each flag is cleared before its call is repeated, because RegisterHost and
            // QueryHostList return at once while theirs is set.
            if (m_RegisterPending)
            {
                m_RegisterPending = false;
                const std::string gameType = m_GameType, gameName = m_GameName, comment = m_Comment;
                RegisterHost(gameType, gameName, comment);
            }
            if (m_QueryPending)
            {
                m_QueryPending = false;
                const std::string gameType = m_GameType;
                QueryHostList(gameType);
            }
            return;
        case KitID::kConnectionAttemptFailed:
            LogError(FormatString("Failed to connect to master server at %s", sender.c_str()));
            // Scripts get the kit's message number as the argument here, while failures to start a
            // connection on this side give -2, -3 or -5.
            Broadcast(kFailedToConnectToMasterServer, KitID::kConnectionAttemptFailed);
            m_RegisterPending = false;
            m_Registered = false;
            return;
        case KitID::kAlreadyConnected:
            LogError("Already connected to the master server, the server probably hasn't cleaned up because of an "
                     "abrupt disconnection.");
            Broadcast(kFailedToConnectToMasterServer, KitID::kAlreadyConnected);
            m_QueryPending = false;
            return;
        case KitID::kDisconnectionNotification:
            LogInfo("Disconnected from master server");
            Broadcast(kDisconnectedFromMasterServer, KitID::kDisconnectionNotification);
            m_QueryPending = false;
            return;
        case KitID::kConnectionLost:
            // A server recovers without telling scripts: SendHostUpdate finds the link down and
            // connects again, and the row follows on acceptance. Other hosts are told and have to
            // query again themselves.
            if (onServer)
            {
                LogInfo("Lost connection to master server, reconnecting and resending host info");
                m_RegisterPending = false;
                m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                LogError("Connection with master server lost");
                Broadcast(kDisconnectedFromMasterServer, KitID::kConnectionLost);
                m_QueryPending = false;
            }
            return;
        case KitID::kConnectionBanned:
            LogError("Temporarily banned from the master server");
            Broadcast(kFailedToConnectToMasterServer, KitID::kConnectionBanned);
            return;
        case TableID::kQueryResult:
        {
            LogInfo("Incoming host list query response from master server.");
            NetworkKit::Table::Table table;
            // The first byte is the message number, so the table starts at the second. An
            // unreadable table empties the host list instead of leaving the old one.
            if (!NetworkKit::Table::ReadTable(packet.data.data() + 1, packet.data.size() - 1, table))
            {
                m_HostList.clear();
                return;
            }
            ReadHostList(table);
            return;
        }
        case TableID::kTableNotFound:
            LogError("Unkown game type");
            return;
        case TableID::kWrongPassword:
            LogError("Incorrect master server password");
            return;
        case MasterServerMessageID::kRowIdentifier:
            HandleRowIdentifier(packet);
            return;
        case MasterServerMessageID::kRedirect:
            HandleRedirect(packet);
            return;
        case MasterServerMessageID::kText:
            HandleText(packet);
            return;
        default:
            LogError(FormatString("Unknown message from master server (%s) %d", sender.c_str(),
                                  static_cast<int>(packet.data[0])));
            return;
    }
}

void MasterServerInterface::HandleRowIdentifier(const NetworkKit::Packet& packet)
{
    BitStream in(packet.data.data(), packet.data.size());
    uint32_t rowID = 0;
    if (!in.IgnoreBytes(1) || !in.ReadUInt32(rowID))
    {
        LogError(
            FormatString("Malformed row identifier from master server (%s)", packet.systemAddress.ToString().c_str()));
        return;
    }
    LogInfo(FormatString("Received identifier %u from master server", rowID));
    Broadcast(kMasterServerEvent, MasterServerEvent::kRegistrationSucceeded);
    // Held as a signed number and cast back when sent, so 3000000000 is kept as -1294967296 and
    // goes out unchanged.
    m_RowID = static_cast<int32_t>(rowID);
}

void MasterServerInterface::HandleText(const NetworkKit::Packet& packet)
{
    BitStream in(packet.data.data(), packet.data.size());
    int32_t length = 0;
    // Once both reads have succeeded the packet has at least 5 bytes, one for the message number
    // and four for the length, so the subtraction below cannot wrap.
    if (!in.IgnoreBytes(1) || !in.ReadInt32(length) || length < 1)
        return;
    // The length is the master server's word; the text never runs past the packet.
    const size_t available = packet.data.size() - 5;
    // A stated length of 100 in a packet of 25 bytes gives 20 characters.
    const size_t size = static_cast<size_t>(length) < available ? static_cast<size_t>(length) : available;
    const std::string text(reinterpret_cast<const char*>(packet.data.data() + 5), size);
    FENRA_LOG(FormatString("Message from master server: %s", text.c_str()));
}

void MasterServerInterface::HandleRedirect(const NetworkKit::Packet& packet)
{
    // Only the master server itself may move its clients elsewhere.
    if (packet.systemAddress != m_MasterServerAddress)
    {
        LogError(FormatString("Ignored a master server redirect from %s, which is not the master server",
                              packet.systemAddress.ToString().c_str()));
        return;
    }
    BitStream in(packet.data.data(), packet.data.size());
    SystemAddress masterServer;
    SystemAddress facilitator;
    // Both addresses are read before anything changes, so a packet that is too short leaves the
    // current servers in place.
    if (!in.IgnoreBytes(1) || !in.ReadAddress(masterServer) || !in.ReadAddress(facilitator))
    {
        LogError(FormatString("Malformed redirect from master server (%s)", packet.systemAddress.ToString().c_str()));
        return;
    }
    NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager != nullptr)
    {
        // A connection to the old facilitator moves to the new one; without one only the address changes.
        manager->ChangeFacilitator(facilitator);
        manager->SetOldMasterServerAddress(m_MasterServerAddress);
    }
    // The connection closed below is the one to the old server, so its address is saved before it
    // is overwritten.
    const SystemAddress old = m_MasterServerAddress;
    m_MasterServerAddress = masterServer;
    m_RegisterPending = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer().CloseConnection(old, true);
        LogInfo(FormatString("Redirecting master server host updates to %s", masterServer.ToString().c_str()));
        LogInfo(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
        // With no connection to the new address yet, this opens one, and the row follows on
        // acceptance.
        SendHostUpdate();
    }
    else
    {
        LogInfo(FormatString("Redirecting master server host list queries to %s", masterServer.ToString().c_str()));
        LogInfo(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
        // The query peer leaves the old server first; the query below then connects to the new
        // one.
        CloseQueryConnection();
        const std::string gameType = m_GameType;
        QueryHostList(gameType);
    }
}

void MasterServerInterface::OnApplicationQuitHook()
{
    m_QueryPeer->Shutdown(100);
    m_QueryClient.Detach();
    m_HostList.clear();
    // Back to the unset mark, so the next use resolves the default host again instead of keeping
    // an address that came from a redirect.
    m_MasterServerAddress = SystemAddress{0xFFFFFFFFu, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowID = -1;
    m_RegisterPending = false;
    m_QueryPending = false;
    m_Registered = false;
    m_UpdateRate = kDefaultUpdateRate;
    m_DedicatedServer = false;
}
