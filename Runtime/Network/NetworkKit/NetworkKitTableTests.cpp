// The kit's table messages: what a server writes reads back the same, and bytes a remote system could send that
// do not hold a whole message are refused without reading past them.

#include "Runtime/Network/NetworkKit/NetworkKitTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using NetworkKit::BitStream;
    using namespace NetworkKit::Table;
    using TableData = NetworkKit::Table::Table;

    // The helpers set present, because WriteTable sends an absent cell without its value and the
    // comparison covers the flag too.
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

    CellValue Block(std::vector<uint8_t> value)
    {
        CellValue cell;
        cell.present = true;
        cell.bytes = std::move(value);
        return cell;
    }

    // The second row puts an absent text cell beside a present but empty byte block, two states
    // that must not merge on the way back. The zero byte in the first block shows that bytes are
    // not cut like a C string.
    TableData TwoRows()
    {
        TableData table;
        table.name = "fenra-test";
        table.columns = {{"Port", CellType::Numeric}, {"Game name", CellType::Text}, {"IP", CellType::Bytes}};
        table.rows.push_back({7, {Number(25000), Text("Room 1"), Block({'1', '0', 0})}});
        table.rows.push_back({9, {Number(-1.5), CellValue(), Block({})}});
        return table;
    }

    std::vector<uint8_t> Serialized(const TableData& table)
    {
        BitStream out;
        WriteTable(out, table);
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    }
} // namespace

TEST(NetworkKitTableTest, ATableReadsBackWithItsAbsentCellsAndItsLayoutIsFixed)
{
    const std::vector<uint8_t> bytes = Serialized(TwoRows());
    TableData read;
    ASSERT_TRUE(ReadTable(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, TwoRows());
    EXPECT_FALSE(read.rows[1].cells[1].present);

    TableData empty;
    empty.name = "t";
    empty.columns = {{"N", CellType::Numeric}};
    // Traced: 0, 1, 't' is the name behind its length; 0, 1 the column count; 0, 1, 'N', 0 the
    // column with type Numeric; the last four zeros the row count.
    const std::vector<uint8_t> golden = {0, 1, 't', 0, 1, 0, 1, 'N', 0, 0, 0, 0, 0};
    EXPECT_EQ(Serialized(empty), golden) << "name, column count, columns (name, type), row count";
}

TEST(NetworkKitTableTest, BytesThatHoldNoWholeTableAreRefused)
{
    const std::vector<uint8_t> whole = Serialized(TwoRows());
    // Each shorter prefix must fail, from no bytes at all up to a single missing byte.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        TableData read;
        EXPECT_FALSE(ReadTable(whole.data(), cut, read)) << "cut at " << cut;
    }

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The hand-written cases open with an empty name, 0, 0. The oversized row count has 5 bytes
    // after it, room for one row of this single column and not for 0x7FFFFFFF. The block length 00
    // 01 00 00 is 65536, just within the cap, so the check against the one byte left must catch
    // it, while FF FF FF FF already fails the cap.
    const std::vector<Case> cases = {
        {"a trailing byte",
         [&]
         {
             std::vector<uint8_t> b = whole;
             b.push_back(0);
             return b;
         }()},
        {"a column type past bytes", {0, 0, 0, 1, 0, 1, 'N', 3, 0, 0, 0, 0}},
        {"more columns than a table has", {0, 0, 0, 65, 0, 0, 0, 0}},
        {"a row count the rest cannot hold", {0, 0, 0, 1, 0, 1, 'N', 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0}},
        {"a presence byte other than 0 or 1", {0, 0, 0, 1, 0, 1, 'N', 0, 0, 0, 0, 1, 0, 0, 0, 1, 2}},
        {"a byte block longer than the rest",
         {0, 0, 0, 1, 0, 1, 'B', 2, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0x00, 0x01, 0x00, 0x00, 'x'}},
        {"a byte block with a negative length",
         {0, 0, 0, 1, 0, 1, 'B', 2, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        TableData read;
        // A marker that would be lost if the reader filled the caller's table as it went along.
        read.name = "kept";
        EXPECT_FALSE(ReadTable(c.bytes.data(), c.bytes.size(), read)) << c.what;
        EXPECT_EQ(read.name, "kept") << c.what << ": a refused read leaves the table alone";
    }
}

TEST(NetworkKitTableTest, RequestsReadBackAndRefuseOtherIdsAndTrailingBytes)
{
    Query query{"fenra-test", {2, 0, 0}, "", {}, {3, 4}};
    std::vector<uint8_t> bytes = WriteQuery(query);
    Query readQuery;
    ASSERT_TRUE(ReadQuery(bytes.data(), bytes.size(), readQuery));
    EXPECT_EQ(readQuery.table, "fenra-test");
    EXPECT_EQ(readQuery.version, (Version{2, 0, 0}));
    EXPECT_EQ(readQuery.rowIDs, (std::vector<uint32_t>{3, 4}));
    // Two row IDs need 64 bits; the added byte leaves 72, so the exact match in ReadQuery fails.
    bytes.push_back(0);
    EXPECT_FALSE(ReadQuery(bytes.data(), bytes.size(), readQuery));

    RowUpdate update;
    update.table = "fenra-test";
    update.version = {2, 0, 0};
    update.mode = 1;
    update.hasRowID = true;
    update.rowID = 12;
    // Each cell's type must agree with the helper that filled it, since WriteRowUpdate sends only
    // the member the type selects.
    update.cells = {{"Game name", CellType::Text, Text("Room 1")}, {"IP address", CellType::Bytes, Block({1, 2})}};
    bytes = WriteRowUpdate(update);
    RowUpdate readUpdate;
    ASSERT_TRUE(ReadRowUpdate(bytes.data(), bytes.size(), readUpdate));
    EXPECT_EQ(readUpdate.cells, update.cells);
    EXPECT_TRUE(readUpdate.hasRowID);
    EXPECT_EQ(readUpdate.rowID, 12u);
    EXPECT_FALSE(ReadQuery(bytes.data(), bytes.size(), readQuery)) << "an update is no query";
    // The missing byte belongs to the last cell: its block announces 2 bytes and 1 is left.
    EXPECT_FALSE(ReadRowUpdate(bytes.data(), bytes.size() - 1, readUpdate));

    bytes = WriteRowRemoval({"fenra-test", "", 12});
    RowRemoval removal;
    ASSERT_TRUE(ReadRowRemoval(bytes.data(), bytes.size(), removal));
    EXPECT_EQ(removal.rowID, 12u);
    // The row ID ends the message, so the cut leaves 3 of its 4 bytes.
    EXPECT_FALSE(ReadRowRemoval(bytes.data(), bytes.size() - 1, removal));
}
