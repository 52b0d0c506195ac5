/*
 * Turns the table service's messages into bytes and back, and sends a client's three requests over
 * its peer. Each writer has a reader that takes the same fields in the same order, so a change to
 * one must be made to the other. Readers fill a local object and move it out after the last check,
 * so a refused message leaves the caller's object as it was. Writers clip column, cell and
 * byte-block counts to what the readers accept instead of failing. A client request runs from its
 * public method through a writer to the one Send, which needs an attached peer.
 */
#include "Runtime/Network/NetworkKit/NetworkKitTable.h"

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"

#include <cstring>

namespace NetworkKit::Table
{
    namespace
    {
        // Copies the bytes out, since the result has to outlive the local stream each message
        // writer fills. The fields written here are whole bytes, so no half-filled byte ends a
        // message.
        std::vector<uint8_t> Bytes(const BitStream& stream)
        {
            return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        }

        // A type past the last enumerator is refused before the cast, so the switches in
        // WriteValue and ReadValue meet known types. The test relies on Bytes staying the highest
        // value, with no gaps below it.
        bool ReadType(BitStream& in, CellType& type)
        {
            uint8_t value = 0;
            if (!in.ReadUInt8(value) || value > static_cast<uint8_t>(CellType::Bytes))
                return false;
            type = static_cast<CellType>(value);
            return true;
        }

        // Writes the one member the type selects and ignores the others. The type and a table's
        // presence byte are the caller's to write before this.
        void WriteValue(BitStream& out, CellType type, const CellValue& value)
        {
            switch (type)
            {
                case CellType::Numeric:
                {
                    // The double goes out as its raw bit pattern, so it comes back exactly,
                    // negative zero included; 1.0 is sent as 3F F0 and six zero bytes.
                    uint64_t bits = 0;
                    std::memcpy(&bits, &value.number, sizeof(bits));
                    out.WriteUInt64(bits);
                    break;
                }
                case CellType::Text:
                    out.WriteString(value.text);
                    break;
                case CellType::Bytes:
                {
                    // A block over 65536 bytes is cut to that size, because ReadValue refuses a
                    // longer one and would fail the whole message.
                    const size_t size = value.bytes.size() < kMaxBytesCell ? value.bytes.size() : kMaxBytesCell;
                    out.WriteUInt32(static_cast<uint32_t>(size));
                    out.WriteBytes(value.bytes.data(), size);
                    break;
                }
            }
        }

        bool ReadValue(BitStream& in, CellType type, CellValue& value)
        {
            // Clears what an earlier read left, then marks the value present: a row update carries
            // no presence byte, so a value that is read at all counts as present.
            value = CellValue();
            value.present = true;
            switch (type)
            {
                case CellType::Numeric:
                {
                    uint64_t bits = 0;
                    if (!in.ReadUInt64(bits))
                        return false;
                    std::memcpy(&value.number, &bits, sizeof(bits));
                    return true;
                }
                case CellType::Text:
                    return in.ReadString(value.text);
                case CellType::Bytes:
                {
                    uint32_t size = 0;
                    // The length comes from the sender, so it is held to the cap and to the bits
                    // left before resize allocates. With 1 byte left, a length of 65536 passes the
                    // cap but needs 524288 bits and is refused.
                    if (!in.ReadUInt32(size) || size > kMaxBytesCell || size * 8ull > in.GetNumberOfUnreadBits())
                        return false;
                    value.bytes.resize(size);
                    return in.ReadBytes(value.bytes.data(), size);
                }
            }
            return false;
        }

        void WriteVersion(BitStream& out, const Version& version)
        {
            out.WriteBytes(version.data(), version.size());
        }
        bool ReadVersion(BitStream& in, Version& version)
        {
            return in.ReadBytes(version.data(), version.size());
        }

        // Uses up the first byte even when it does not match; an empty message fails just like one
        // with another id.
        bool ReadID(BitStream& in, uint8_t expected)
        {
            uint8_t id = 0;
            return in.ReadUInt8(id) && id == expected;
        }
    } // namespace

    void WriteTable(BitStream& out, const Table& table)
    {
        out.WriteString(table.name);
        // The clipped count governs the column list and the cells of each row alike; a different
        // count in either place would put the reader out of step.
        const size_t columns = table.columns.size() < kMaxColumns ? table.columns.size() : kMaxColumns;
        out.WriteUInt16(static_cast<uint16_t>(columns));
        for (size_t c = 0; c < columns; ++c)
        {
            out.WriteString(table.columns[c].name);
            out.WriteUInt8(static_cast<uint8_t>(table.columns[c].type));
        }
        out.WriteUInt32(static_cast<uint32_t>(table.rows.size()));
        for (const Row& row : table.rows)
        {
            out.WriteUInt32(row.rowID);
            for (size_t c = 0; c < columns; ++c)
            {
                // A row may hold fewer cells than the table has columns: the missing ones go out
                // as absent, a single 0 byte, and surplus cells are left out.
                const bool present = c < row.cells.size() && row.cells[c].present;
                out.WriteUInt8(present ? 1 : 0);
                if (present)
                    WriteValue(out, table.columns[c].type, row.cells[c]);
            }
        }
    }

    bool ReadTable(BitStream& in, Table& table)
    {
        Table read;
        uint16_t columnCount = 0;
        if (!in.ReadString(read.name) || !in.ReadUInt16(columnCount) || columnCount > kMaxColumns)
            return false;
        read.columns.resize(columnCount);
        for (Column& column : read.columns)
        {
            if (!in.ReadString(column.name) || !ReadType(in, column.type))
                return false;
        }
        uint32_t rowCount = 0;
        if (!in.ReadUInt32(rowCount))
            return false;
        // A row takes at least its ID and a presence byte per column: a count the rest cannot hold is refused
        // before anything is allocated for it.
        const uint64_t smallestRow = 4 + static_cast<uint64_t>(columnCount);
        // Worked out in 64 bits, the product cannot wrap: even 0xFFFFFFFF rows of 64 columns give
        // about 2.3e12 bits. With one column a row takes at least 5 bytes, so two rows need 80
        // bits left.
        if (rowCount * smallestRow * 8 > in.GetNumberOfUnreadBits())
            return false;
        read.rows.resize(rowCount);
        for (Row& row : read.rows)
        {
            if (!in.ReadUInt32(row.rowID))
                return false;
            // An absent cell keeps the default value made here, with present clear, so each row
            // ends up with one cell per column.
            row.cells.resize(columnCount);
            for (size_t c = 0; c < columnCount; ++c)
            {
                uint8_t present = 0;
                // A byte such as 2 is refused rather than taken as true, because WriteTable emits
                // only 0 or 1 and the table would not write back to the same bytes.
                if (!in.ReadUInt8(present) || present > 1)
                    return false;
                if (present == 1 && !ReadValue(in, read.columns[c].type, row.cells[c]))
                    return false;
            }
        }
        if (in.GetNumberOfUnreadBits() != 0)
            return false;
        table = std::move(read);
        return true;
    }

    bool ReadTable(const uint8_t* data, size_t size, Table& table)
    {
        BitStream in(data, size);
        return ReadTable(in, table);
    }

    std::vector<uint8_t> WriteQuery(const Query& query)
    {
        BitStream out;
        out.WriteUInt8(MessageID::kQuery);
        out.WriteString(query.table);
        WriteVersion(out, query.version);
        out.WriteString(query.password);
        const size_t columns = query.columns.size() < kMaxColumns ? query.columns.size() : kMaxColumns;
        out.WriteUInt8(static_cast<uint8_t>(columns));
        for (size_t c = 0; c < columns; ++c)
            out.WriteString(query.columns[c]);
        // Row IDs past the 65535th are dropped, as the count has 16 bits. A count of 0 asks for
        // all rows, so an empty list widens the query instead of emptying it.
        const size_t rows = query.rowIDs.size() < 0xFFFF ? query.rowIDs.size() : 0xFFFF;
        out.WriteUInt16(static_cast<uint16_t>(rows));
        for (size_t r = 0; r < rows; ++r)
            out.WriteUInt32(query.rowIDs[r]);
        return Bytes(out);
    }

    bool ReadQuery(const uint8_t* data, size_t size, Query& query)
    {
        BitStream in(data, size);
        Query read;
        uint8_t columns = 0;
        if (!ReadID(in, MessageID::kQuery) || !in.ReadString(read.table) || !ReadVersion(in, read.version) ||
            !in.ReadString(read.password) || !in.ReadUInt8(columns) || columns > kMaxColumns)
            return false;
        read.columns.resize(columns);
        for (std::string& column : read.columns)
        {
            if (!in.ReadString(column))
                return false;
        }
        uint16_t rows = 0;
        // Demands exactly the bits the IDs take, which rules out a short list and trailing bytes
        // at once: 2 rows need 64 bits left, no more and no less. The reads below therefore cannot
        // fail, and their results go unchecked.
        if (!in.ReadUInt16(rows) || rows * 32ull != in.GetNumberOfUnreadBits())
            return false;
        read.rowIDs.resize(rows);
        for (uint32_t& rowID : read.rowIDs)
            in.ReadUInt32(rowID);
        query = std::move(read);
        return true;
    }

    std::vector<uint8_t> WriteRowUpdate(const RowUpdate& update)
    {
        BitStream out;
        out.WriteUInt8(MessageID::kUpdateRow);
        out.WriteString(update.table);
        WriteVersion(out, update.version);
        out.WriteString(update.password);
        out.WriteUInt8(update.mode);
        out.WriteUInt8(update.hasRowID ? 1 : 0);
        // The flag written before this tells ReadRowUpdate whether the next 4 bytes are a row ID
        // or the cell list begins.
        if (update.hasRowID)
            out.WriteUInt32(update.rowID);
        const size_t cells = update.cells.size() < kMaxColumns ? update.cells.size() : kMaxColumns;
        out.WriteUInt8(static_cast<uint8_t>(cells));
        for (size_t c = 0; c < cells; ++c)
        {
            out.WriteString(update.cells[c].column);
            // The type travels with each cell because an update has no column list to take it
            // from.
            out.WriteUInt8(static_cast<uint8_t>(update.cells[c].type));
            WriteValue(out, update.cells[c].type, update.cells[c].value);
        }
        return Bytes(out);
    }

    bool ReadRowUpdate(const uint8_t* data, size_t size, RowUpdate& update)
    {
        BitStream in(data, size);
        RowUpdate read;
        uint8_t hasRowID = 0;
        if (!ReadID(in, MessageID::kUpdateRow) || !in.ReadString(read.table) || !ReadVersion(in, read.version) ||
            !in.ReadString(read.password) || !in.ReadUInt8(read.mode) || !in.ReadUInt8(hasRowID) || hasRowID > 1)
            return false;
        read.hasRowID = hasRowID == 1;
        if (read.hasRowID && !in.ReadUInt32(read.rowID))
            return false;
        uint8_t cells = 0;
        if (!in.ReadUInt8(cells) || cells > kMaxColumns)
            return false;
        read.cells.resize(cells);
        for (Cell& cell : read.cells)
        {
            // The order matters: the type decides how ReadValue takes the bytes after it, and the
            // chain stops at the first failure.
            if (!in.ReadString(cell.column) || !ReadType(in, cell.type) || !ReadValue(in, cell.type, cell.value))
                return false;
        }
        if (in.GetNumberOfUnreadBits() != 0)
            return false;
        update = std::move(read);
        return true;
    }

    std::vector<uint8_t> WriteRowRemoval(const RowRemoval& removal)
    {
        BitStream out;
        out.WriteUInt8(MessageID::kRemoveRow);
        out.WriteString(removal.table);
        out.WriteString(removal.password);
        out.WriteUInt32(removal.rowID);
        return Bytes(out);
    }

    bool ReadRowRemoval(const uint8_t* data, size_t size, RowRemoval& removal)
    {
        BitStream in(data, size);
        RowRemoval read;
        if (!ReadID(in, MessageID::kRemoveRow) || !in.ReadString(read.table) || !in.ReadString(read.password) ||
            !in.ReadUInt32(read.rowID) || in.GetNumberOfUnreadBits() != 0)
            return false;
        removal = std::move(read);
        return true;
    }

    bool Client::Send(const std::vector<uint8_t>& bytes, const SystemAddress& server) const
    {
        // A detached client reports failure, though its request has been serialized by then. The
        // client holds a plain pointer, so the peer must outlive the attachment.
        if (m_Peer == nullptr)
            return false;
        return m_Peer->Send(bytes.data(), bytes.size(), Priority::High, Reliability::ReliableOrdered, 0, server, false);
    }

    bool Client::QueryTable(const Query& query, const SystemAddress& server) const
    {
        return Send(WriteQuery(query), server);
    }

    bool Client::UpdateRow(const RowUpdate& update, const SystemAddress& server) const
    {
        return Send(WriteRowUpdate(update), server);
    }

    bool Client::RemoveRow(const RowRemoval& removal, const SystemAddress& server) const
    {
        return Send(WriteRowRemoval(removal), server);
    }
} // namespace NetworkKit::Table
