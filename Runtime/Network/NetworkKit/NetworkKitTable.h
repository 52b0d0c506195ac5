#pragma once
// The kit's table service: a server keeps named tables of rows with typed cells, and a client queries, updates and
// removes rows over a kit peer. The host lists of the master server are such tables, one per game type.
//
// On the wire (every integer big-endian, every string a 16-bit length and its bytes, as the bit stream writes it):
// - query (81): table name, 3 protocol-version bytes, password, column count and names (0: all), row-ID count and
//   row IDs (0: all rows);
// - row update (82): table name, 3 version bytes, password, update mode, a byte 1 and a row ID or a byte 0, the cell
//   count and the cells (column name, type, value);
// - row removal (83): table name, password, row ID;
// - query result (78): the table, serialized: its name, the column count and columns (name, type), the row count and
//   the rows (row ID, then for every column a presence byte and, when present, the value);
// - table not found (79) and wrong password (80): the table name.
// A value is a 64-bit float (numeric), a string (text), or a 32-bit length and that many bytes (bytes).
//
// The readers take bytes from a remote system: every count and length is checked against what is left, and
// trailing bytes are refused.

#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetworkKit
{
    class Peer;
}

namespace NetworkKit::Table
{
    namespace MessageID
    {
        constexpr uint8_t kQueryResult = 78;
        constexpr uint8_t kTableNotFound = 79;
        constexpr uint8_t kWrongPassword = 80;
        constexpr uint8_t kQuery = 81;
        constexpr uint8_t kUpdateRow = 82;
        constexpr uint8_t kRemoveRow = 83;
    } // namespace MessageID

    constexpr size_t kMaxColumns = 64;
    constexpr size_t kMaxBytesCell = 65536;

    enum class CellType : uint8_t
    {
        Numeric = 0,
        Text = 1,
        Bytes = 2,
    };

    struct CellValue
    {
        bool present = false;
        double number = 0.0;
        std::string text;
        std::vector<uint8_t> bytes;

        bool operator==(const CellValue& other) const = default;
    };

    struct Column
    {
        std::string name;
        CellType type = CellType::Numeric;

        bool operator==(const Column& other) const = default;
    };

    struct Row
    {
        uint32_t rowID = 0;
        /// One value per column of the table, in the table's column order.
        std::vector<CellValue> cells;

        bool operator==(const Row& other) const = default;
    };

    struct Table
    {
        std::string name;
        std::vector<Column> columns;
        std::vector<Row> rows;

        bool operator==(const Table& other) const = default;
    };

    /// One cell of a row update, named by its column.
    struct Cell
    {
        std::string column;
        CellType type = CellType::Numeric;
        CellValue value;

        bool operator==(const Cell& other) const = default;
    };

    using Version = std::array<uint8_t, 3>;

    struct Query
    {
        std::string table;
        Version version{};
        std::string password;
        std::vector<std::string> columns;
        std::vector<uint32_t> rowIDs;
    };

    struct RowUpdate
    {
        std::string table;
        Version version{};
        std::string password;
        uint8_t mode = 0;
        bool hasRowID = false;
        uint32_t rowID = 0;
        std::vector<Cell> cells;
    };

    struct RowRemoval
    {
        std::string table;
        std::string password;
        uint32_t rowID = 0;
    };

    void WriteTable(BitStream& out, const Table& table);
    /// Reads a serialized table that fills the rest of the stream.
    bool ReadTable(BitStream& in, Table& table);
    bool ReadTable(const uint8_t* data, size_t size, Table& table);

    /// Each writes the message with its id first.
    std::vector<uint8_t> WriteQuery(const Query& query);
    std::vector<uint8_t> WriteRowUpdate(const RowUpdate& update);
    std::vector<uint8_t> WriteRowRemoval(const RowRemoval& removal);
    /// Each reads a whole message, id included.
    bool ReadQuery(const uint8_t* data, size_t size, Query& query);
    bool ReadRowUpdate(const uint8_t* data, size_t size, RowUpdate& update);
    bool ReadRowRemoval(const uint8_t* data, size_t size, RowRemoval& removal);

    /// The client half: sends requests over the peer it is attached to (reliable ordered, channel 0).
    class Client
    {
    public:
        void Attach(Peer* peer) { m_Peer = peer; }
        void Detach() { m_Peer = nullptr; }
        Peer* GetPeer() const { return m_Peer; }

        bool QueryTable(const Query& query, const SystemAddress& server) const;
        bool UpdateRow(const RowUpdate& update, const SystemAddress& server) const;
        bool RemoveRow(const RowRemoval& removal, const SystemAddress& server) const;

    private:
        bool Send(const std::vector<uint8_t>& bytes, const SystemAddress& server) const;

        Peer* m_Peer = nullptr;
    };
} // namespace NetworkKit::Table
