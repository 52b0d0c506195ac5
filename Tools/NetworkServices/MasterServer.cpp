/*
 * Keeps host rows per game type and answers host-list queries from them, all through one peer.
 * Update drains the peer and picks a handler by the first byte of each packet; the handler parses
 * it, lets Intercepted take it over if a switch is set, and only then reads or changes m_Tables. A
 * row belongs to the sender whose system address text stands in its cell 1, and updates, removals
 * and disconnections all compare that text. Start must succeed before Update has a socket to
 * serve.
 */
#include "Tools/NetworkServices/MasterServer.h"

#include "Runtime/Network/MasterServerInterface.h"

#include <algorithm>

namespace NetworkServices
{
    namespace
    {
        using NetworkKit::BitStream;
        using NetworkKit::Packet;
        using NetworkKit::SystemAddress;
        using namespace NetworkKit::Table;
        namespace KitID = NetworkKit::MessageID;

        // A host can fill the cells from here up to kGUIDCell and no others. With eight host
        // columns the GUID lands on 4 + 8 = 12, so these constants, the type list and TableColumns
        // have to change together.
        constexpr size_t kOwnCells = 4;
        constexpr size_t kGUIDCell = 12;
        // Same order as HostRowColumn::kNames, since TableColumns pairs the two by index.
        // HandleRowUpdate skips a host's cell whose type differs from the one listed here.
        constexpr CellType kHostCellTypes[8] = {CellType::Numeric, CellType::Text,    CellType::Numeric,
                                                CellType::Numeric, CellType::Numeric, CellType::Bytes,
                                                CellType::Numeric, CellType::Text};

        // Row IDs pass through here too; a double holds each uint32_t value exactly.
        CellValue Number(double value)
        {
            CellValue cell;
            cell.present = true;
            cell.number = value;
            return cell;
        }

        CellValue Text(const std::string& value)
        {
            CellValue cell;
            cell.present = true;
            cell.text = value;
            return cell;
        }

        std::vector<uint8_t> Bytes(const BitStream& stream)
        {
            return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        }
    } // namespace

    MasterServer::MasterServer() : m_Peer(std::make_unique<NetworkKit::Peer>()) {}

    // Takes ownership of the peer, which must not be null: the other methods use it without a
    // check.
    MasterServer::MasterServer(std::unique_ptr<NetworkKit::Peer> peer) : m_Peer(std::move(peer)) {}

    std::vector<Column> MasterServer::TableColumns()
    {
        // The order fixes the cell numbers: HandleRowUpdate and the owner checks address cells 0
        // to 3 by index, not by name.
        std::vector<Column> columns = {{"Row ID", CellType::Numeric},
                                       {"System address", CellType::Text},
                                       {"Registered", CellType::Numeric},
                                       {"Updated", CellType::Numeric}};
        for (size_t i = 0; i < 8; ++i)
            columns.push_back({HostRowColumn::kNames[i], kHostCellTypes[i]});
        columns.push_back({"GUID", CellType::Text});
        return columns;
    }

    bool MasterServer::Start(uint16_t port, const std::string& bindAddress, uint16_t maxConnections)
    {
        if (!m_Peer->Startup(maxConnections, port, bindAddress))
            return false;
        m_Peer->SetMaximumIncomingConnections(maxConnections);
        // Taken from the same clock that Uptime reads, so row times count from here. A failed
        // Startup leaves it unchanged.
        m_StartMS = m_Peer->NowMS();
        return true;
    }

    void MasterServer::Stop()
    {
        // Only the peer is shut down. Tables, counters and switches keep their values and can
        // still be read.
        m_Peer->Shutdown(100);
    }

    uint16_t MasterServer::GetPort() const
    {
        return m_Peer->GetInternalID().port;
    }

    double MasterServer::Uptime() const
    {
        // The cast comes before the division, so fractions survive: 1500 ms gives 1.5.
        return static_cast<double>(m_Peer->NowMS() - m_StartMS) / 1000.0;
    }

    void MasterServer::SetRedirect(const SystemAddress& masterServer, const SystemAddress& facilitator)
    {
        m_Redirect = Redirect{masterServer, facilitator};
    }

    const Table* MasterServer::FindTable(const std::string& gameType) const
    {
        // Uses find because operator[] would create a table, and a query for an unknown game type
        // would then get an empty table instead of kTableNotFound. Tables are not erased when
        // their last row goes, so such a game type still answers with zero rows. The pointer stays
        // valid while other tables are added, as map nodes do not move.
        const auto found = m_Tables.find(gameType);
        return found != m_Tables.end() ? &found->second : nullptr;
    }

    void MasterServer::Update()
    {
        while (std::unique_ptr<Packet> packet = m_Peer->Receive())
        {
            // The switch below reads the first byte, so an empty packet has to be skipped.
            if (packet->data.empty())
                continue;
            switch (packet->data[0])
            {
                case MessageID::kQuery:
                    HandleQuery(*packet);
                    break;
                case MessageID::kUpdateRow:
                    HandleRowUpdate(*packet);
                    break;
                case MessageID::kRemoveRow:
                    HandleRowRemoval(*packet);
                    break;
                // A host that drops out without a goodbye loses its rows just like one that
                // disconnects properly.
                case KitID::kDisconnectionNotification:
                case KitID::kConnectionLost:
                    RemoveRowsOf(packet->systemAddress);
                    break;
                default:
                    break;
            }
        }
    }

    void MasterServer::Send(const std::vector<uint8_t>& bytes, const SystemAddress& to)
    {
        // Ordered delivery keeps a table or refusal ahead of the text that SendText sends after
        // it.
        m_Peer->Send(bytes.data(), bytes.size(), NetworkKit::Priority::High, NetworkKit::Reliability::ReliableOrdered,
                     0, to, false);
    }

    // Builds the refusals: the ID, then the table's name, which tells the asker which request was
    // turned down.
    void MasterServer::SendNamed(uint8_t id, const std::string& table, const SystemAddress& to)
    {
        BitStream out;
        out.WriteUInt8(id);
        out.WriteString(table);
        Send(Bytes(out), to);
    }

    void MasterServer::SendText(const SystemAddress& to)
    {
        if (m_Text.empty())
            return;
        BitStream out;
        out.WriteUInt8(MasterServerMessageID::kText);
        // The byte count goes first because no terminator is sent: "hello" goes out as the ID, the
        // count 5 and five bytes.
        out.WriteInt32(static_cast<int32_t>(m_Text.size()));
        out.WriteBytes(m_Text.data(), m_Text.size());
        Send(Bytes(out), to);
    }

    bool MasterServer::Intercepted(const SystemAddress& sender)
    {
        // Checked before the redirect, so with both switches set the sender hears nothing.
        if (m_Drop)
            return true;
        if (!m_Redirect)
            return false;
        BitStream out;
        out.WriteUInt8(MasterServerMessageID::kRedirect);
        out.WriteAddress(m_Redirect->masterServer);
        out.WriteAddress(m_Redirect->facilitator);
        Send(Bytes(out), sender);
        return true;
    }

    void MasterServer::HandleQuery(const Packet& packet)
    {
        Query query;
        if (!ReadQuery(packet.data.data(), packet.data.size(), query))
            return;
        // Counted before Intercepted, so dropped and redirected queries are in the count, while
        // unreadable ones are not.
        ++m_Queries;
        if (Intercepted(packet.systemAddress))
            return;
        // The table is looked up before the password is compared, so a wrong password for an
        // unknown game type is answered with kTableNotFound.
        const Table* table = FindTable(query.table);
        if (table == nullptr)
            SendNamed(MessageID::kTableNotFound, query.table, packet.systemAddress);
        else if (!m_Password.empty() && query.password != m_Password)
            SendNamed(MessageID::kWrongPassword, query.table, packet.systemAddress);
        else
        {
            // A copy, because the filter below erases rows that must stay in the stored table.
            Table answer = *table;
            // No row IDs means the whole table. With rows 1, 2 and 3 and the IDs 2 and 9 asked
            // for, only row 2 is sent and 9 is passed over.
            if (!query.rowIDs.empty())
            {
                std::erase_if(
                    answer.rows, [&](const Row& row)
                    { return std::find(query.rowIDs.begin(), query.rowIDs.end(), row.rowID) == query.rowIDs.end(); });
            }
            BitStream out;
            out.WriteUInt8(MessageID::kQueryResult);
            WriteTable(out, answer);
            Send(Bytes(out), packet.systemAddress);
        }
        SendText(packet.systemAddress);
    }

    void MasterServer::HandleRowUpdate(const Packet& packet)
    {
        RowUpdate update;
        if (!ReadRowUpdate(packet.data.data(), packet.data.size(), update) || update.table.empty())
            return;
        ++m_RowUpdates;
        if (Intercepted(packet.systemAddress))
            return;
        if (!m_Password.empty() && update.password != m_Password)
        {
            SendNamed(MessageID::kWrongPassword, update.table, packet.systemAddress);
            SendText(packet.systemAddress);
            return;
        }
        // Creates the table on a game type's first update. Coming after the password check, it
        // leaves no table behind for a refused host.
        Table& table = m_Tables[update.table];
        if (table.columns.empty())
        {
            table.name = update.table;
            table.columns = TableColumns();
        }
        const std::string owner = packet.systemAddress.ToString();
        Row* row = nullptr;
        // An ID that is gone or belongs to another host is no error: row stays null and the sender
        // gets a new row. If A owns row 1 and B updates row 1, A's row is untouched and B's data
        // goes into a fresh one.
        if (update.hasRowID)
        {
            for (Row& candidate : table.rows)
            {
                // A host may only change its own row.
                if (candidate.rowID == update.rowID && candidate.cells[1].text == owner)
                    row = &candidate;
            }
        }
        const double now = Uptime();
        // Must be noted before row is pointed at the new entry, since the reply below depends on
        // it.
        const bool created = row == nullptr;
        if (created)
        {
            // The counter is shared by all tables, so an ID names one row across game types. The
            // cells are sized to the 13 columns, which makes the indexes up to kGUIDCell valid.
            // The pointer is taken after push_back, which may move the rows.
            table.rows.push_back(Row{m_NextRowID++, std::vector<CellValue>(table.columns.size())});
            row = &table.rows.back();
            row->cells[0] = Number(row->rowID);
            row->cells[1] = Text(owner);
            row->cells[2] = Number(now);
        }
        row->cells[3] = Number(now);
        row->cells[kGUIDCell] = Text(packet.guid.ToString());
        for (const Cell& cell : update.cells)
        {
            // A cell counts only if both name and type match a host column. One named "Row ID" or
            // "GUID" cannot overwrite the server's own value through those columns, and host cells
            // left out of an update keep what they had.
            for (size_t c = kOwnCells; c < kGUIDCell; ++c)
            {
                if (table.columns[c].name == cell.column && table.columns[c].type == cell.type)
                    row->cells[c] = cell.value;
            }
        }
        // Later updates of the same row get no ID back, only the text if one is set.
        if (created)
        {
            BitStream out;
            out.WriteUInt8(MasterServerMessageID::kRowIdentifier);
            out.WriteUInt32(row->rowID);
            Send(Bytes(out), packet.systemAddress);
        }
        SendText(packet.systemAddress);
    }

    void MasterServer::HandleRowRemoval(const Packet& packet)
    {
        RowRemoval removal;
        // Removals are not counted and get no confirmation; a redirect is the only reply one can
        // bring.
        if (!ReadRowRemoval(packet.data.data(), packet.data.size(), removal) || Intercepted(packet.systemAddress))
            return;
        const auto found = m_Tables.find(removal.table);
        if (found == m_Tables.end())
            return;
        const std::string owner = packet.systemAddress.ToString();
        // Both the ID and the owner must match, so naming another host's row removes nothing.
        std::erase_if(found->second.rows,
                      [&](const Row& row) { return row.rowID == removal.rowID && row.cells[1].text == owner; });
    }

    void MasterServer::RemoveRowsOf(const SystemAddress& address)
    {
        const std::string owner = address.ToString();
        // Visits each table, because one host may have rows under several game types.
        for (auto& [name, table] : m_Tables)
            std::erase_if(table.rows, [&](const Row& row) { return row.cells[1].text == owner; });
    }
} // namespace NetworkServices
