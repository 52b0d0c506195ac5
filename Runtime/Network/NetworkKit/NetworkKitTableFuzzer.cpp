// The kit's table messages over any bytes, as a master server or a table client could send them: a table read is
// written back to the same bytes, and every request that reads writes back to the same bytes.

#include "Runtime/Network/NetworkKit/NetworkKitTable.h"

#include <cstdlib>
#include <cstring>

using namespace NetworkKit;

namespace
{
    void CheckSame(const std::vector<uint8_t>& back, const uint8_t* data, size_t size)
    {
        if (back.size() != size || (size > 0 && std::memcmp(back.data(), data, size) != 0))
            std::abort();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Table::Table table;
    if (Table::ReadTable(data, size, table))
    {
        BitStream out;
        Table::WriteTable(out, table);
        CheckSame(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed()), data, size);
    }
    Table::Query query;
    if (Table::ReadQuery(data, size, query))
        CheckSame(Table::WriteQuery(query), data, size);
    Table::RowUpdate update;
    if (Table::ReadRowUpdate(data, size, update))
        CheckSame(Table::WriteRowUpdate(update), data, size);
    Table::RowRemoval removal;
    if (Table::ReadRowRemoval(data, size, removal))
        CheckSame(Table::WriteRowRemoval(removal), data, size);
    return 0;
}
