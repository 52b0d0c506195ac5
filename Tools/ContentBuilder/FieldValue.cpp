/*
 * Converts between stored bytes and trees of FieldValue, led by a FieldLayout. Decoder checks each
 * read against the end of the data, and Encoder writes the same format back. Both measure
 * alignment from the start of the buffer. Given a Probe, the encoder also reports which field
 * wrote a certain byte, which is how an offset is traced back to a field path and source line. The
 * items of a structure value run parallel to the fields of its layout, and all the walks here rely
 * on that.
 */
#include "Tools/ContentBuilder/FieldValue.h"

#include <limits>

namespace
{
    constexpr size_t kAlignment = 4;

    // Rounds up to the next multiple of four: 5 becomes 8, while 0 and 8 stay as they are.
    size_t AlignUp(size_t position)
    {
        return (position + kAlignment - 1) / kAlignment * kAlignment;
    }

    // Reads from memory it does not own, so the data must outlive it. m_Position stays at or below
    // m_Size, and the bounds checks depend on that.
    class Decoder
    {
    public:
        Decoder(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

        // Reads one field at the current position and recurses for lists and structures. On false
        // the value may be partly filled, and the position is of no further use.
        bool Decode(const FieldLayout& layout, FieldValue& value)
        {
            switch (layout.shape)
            {
                case FieldShape::Value:
                    // The bits are stored without extending a sign: a two-byte -1 arrives as
                    // 65535. Whoever reads them must apply the layout's kind and size.
                    if (!ReadNumber(layout.byteSize, value.bits))
                        return Fail("the data ends inside '" + layout.name + "'");
                    break;
                case FieldShape::Reference:
                {
                    uint64_t fileID = 0;
                    uint64_t pathID = 0;
                    if (!ReadNumber(4, fileID) || !ReadNumber(4, pathID))
                        return Fail("the data ends inside '" + layout.name + "'");
                    // Passing through uint32_t keeps the 32-bit pattern, so stored bytes FF FF FF
                    // FF become -1.
                    value.fileID = static_cast<int32_t>(static_cast<uint32_t>(fileID));
                    value.pathID = static_cast<int32_t>(static_cast<uint32_t>(pathID));
                    break;
                }
                case FieldShape::Text:
                case FieldShape::Bytes:
                {
                    uint64_t count = 0;
                    if (!ReadCount(layout, 1, count))
                        return false;
                    // The length comes from the count and not from a terminator, so zero bytes
                    // inside a text or byte block are kept.
                    value.text.assign(reinterpret_cast<const char*>(m_Data + m_Position), static_cast<size_t>(count));
                    m_Position += static_cast<size_t>(count);
                    if (layout.alignAfterElements && !Align(layout))
                        return false;
                    break;
                }
                case FieldShape::List:
                {
                    const FieldLayout& element = layout.Element();
                    uint64_t count = 0;
                    if (!ReadCount(layout, element.minimumBytes, count))
                        return false;
                    // ReadCount has already held the count against the bytes left, which bounds
                    // this allocation.
                    value.items.resize(static_cast<size_t>(count));
                    for (FieldValue& item : value.items)
                    {
                        if (!Decode(element, item))
                            return false;
                    }
                    if (layout.alignAfterElements && !Align(layout))
                        return false;
                    break;
                }
                case FieldShape::Structure:
                    value.items.resize(layout.fields.size());
                    for (size_t i = 0; i < layout.fields.size(); i++)
                    {
                        if (!Decode(layout.fields[i], value.items[i]))
                            return false;
                    }
                    break;
            }
            // Comes after any alignment of the elements. If both flags are set, the position is
            // already a multiple of four and this changes nothing.
            if (layout.alignAfter && !Align(layout))
                return false;
            return true;
        }

        size_t Position() const { return m_Position; }
        const std::string& Error() const { return m_Error; }

    private:
        bool ReadNumber(size_t size, uint64_t& out)
        {
            // Written as a subtraction, which cannot wrap because the position never passes the
            // size; adding size to the position might.
            if (m_Size - m_Position < size)
                return false;
            out = 0;
            // The lowest byte comes first: the bytes 34 12 give 0x1234.
            for (size_t i = 0; i < size; i++)
                out |= static_cast<uint64_t>(m_Data[m_Position + i]) << (8 * i);
            m_Position += size;
            return true;
        }

        /// A stored count that the bytes left could hold, with elements of at least `elementBytes` each (elements
        /// that take no bytes are still bounded by one byte each, so no count can make the decoder allocate freely).
        bool ReadCount(const FieldLayout& layout, uint64_t elementBytes, uint64_t& count)
        {
            uint64_t stored = 0;
            if (!ReadNumber(4, stored))
                return Fail("the data ends inside the count of '" + layout.name + "'");
            // Counts are signed in the stream, so FF FF FF FF reads as -1 and is refused below.
            const int32_t signedCount = static_cast<int32_t>(static_cast<uint32_t>(stored));
            const uint64_t perElement = elementBytes > 0 ? elementBytes : 1;
            const uint64_t left = m_Size - m_Position;
            // Dividing the bytes left avoids an overflow that multiplying the count could cause.
            // With 20 bytes left and elements of at least 8, the limit is 20 / 8 = 2, so a count
            // of 3 fails.
            if (signedCount < 0 || static_cast<uint64_t>(signedCount) > left / perElement)
                return Fail("'" + layout.name + "' claims " + std::to_string(signedCount) +
                            " elements, more than the data holds");
            count = static_cast<uint64_t>(signedCount);
            return true;
        }

        bool Align(const FieldLayout& layout)
        {
            // Padding bytes are skipped without looking at their contents, but they must be
            // present, even at the very end of the data.
            const size_t aligned = AlignUp(m_Position);
            if (aligned > m_Size)
                return Fail("the data ends inside the padding after '" + layout.name + "'");
            m_Position = aligned;
            return true;
        }

        // Keeps the first message, and returns false so that a caller can report and leave in one
        // statement.
        bool Fail(std::string message)
        {
            if (m_Error.empty())
                m_Error = std::move(message);
            return false;
        }

        const uint8_t* m_Data;
        size_t m_Size;
        size_t m_Position = 0;
        std::string m_Error;
    };

    /// Where a probed offset landed.
    struct Probe
    {
        // Set by the caller before encoding. The other members are filled by Encoder::Mark when it
        // finds the field that covers this offset.
        size_t offset = 0;
        bool found = false;
        std::string path;
        int32_t line = 0;
    };

    // Appends to a vector the caller owns. With a null probe it just writes, and builds no paths.
    class Encoder
    {
    public:
        Encoder(std::vector<uint8_t>& bytes, Probe* probe) : m_Bytes(bytes), m_Probe(probe) {}

        // The value must have the shape the layout describes: a structure needs one item for each
        // field, as items are taken by index. MakeEmptyValue and the decoder both produce such
        // values.
        bool Encode(const FieldLayout& layout, const FieldValue& value, const std::string& path)
        {
            const size_t start = m_Bytes.size();
            switch (layout.shape)
            {
                case FieldShape::Value:
                    WriteNumber(layout.byteSize, value.bits);
                    break;
                case FieldShape::Reference:
                    WriteNumber(4, static_cast<uint32_t>(value.fileID));
                    WriteNumber(4, static_cast<uint32_t>(value.pathID));
                    break;
                case FieldShape::Text:
                case FieldShape::Bytes:
                    if (!WriteCount(layout, value.text.size()))
                        return false;
                    m_Bytes.insert(m_Bytes.end(), value.text.begin(), value.text.end());
                    if (layout.alignAfterElements)
                        Pad();
                    break;
                case FieldShape::List:
                {
                    if (!WriteCount(layout, value.items.size()))
                        return false;
                    // Marked right after the count, so the list itself claims those four bytes and
                    // each element claims its own. An offset inside an element therefore leads to
                    // the element's path.
                    Mark(start, value, path);
                    for (size_t i = 0; i < value.items.size(); i++)
                    {
                        // Path strings are built just for a probe, which spares ordinary encoding
                        // a string for each element.
                        const std::string itemPath = m_Probe != nullptr ? JoinIndexPath(path, i) : std::string();
                        if (!Encode(layout.Element(), value.items[i], itemPath))
                            return false;
                    }
                    if (layout.alignAfterElements)
                        Pad();
                    break;
                }
                case FieldShape::Structure:
                    for (size_t i = 0; i < layout.fields.size(); i++)
                    {
                        const std::string fieldPath =
                            m_Probe != nullptr ? JoinFieldPath(path, layout.fields[i].name) : std::string();
                        if (!Encode(layout.fields[i], value.items[i], fieldPath))
                            return false;
                    }
                    break;
            }
            // Leaves are marked after their bytes and any padding of their elements, but before
            // the padding of the whole field. The text "abc" with element alignment claims 4 + 3 +
            // 1 = 8 bytes; padding added by alignAfter belongs to no field.
            if (layout.shape != FieldShape::List && layout.shape != FieldShape::Structure)
                Mark(start, value, path);
            if (layout.alignAfter)
                Pad();
            return true;
        }

        const std::string& Error() const { return m_Error; }

    private:
        // The reverse of ReadNumber: lowest byte first, with bits above the given size dropped.
        void WriteNumber(size_t size, uint64_t bits)
        {
            for (size_t i = 0; i < size; i++)
                m_Bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }

        bool WriteCount(const FieldLayout& layout, size_t count)
        {
            // The stored count is a signed 32-bit number, and a larger one would read back as
            // negative.
            if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            {
                m_Error = "'" + layout.name + "' has more elements than a file can count";
                return false;
            }
            WriteNumber(4, count);
            return true;
        }

        // Fills with zeros up to a multiple of four, counted from the start of the buffer as the
        // decoder does.
        void Pad() { m_Bytes.resize(AlignUp(m_Bytes.size()), 0); }

        /// Leaves and list counts claim the bytes written since `start` for the probe.
        void Mark(size_t start, const FieldValue& value, const std::string& path)
        {
            if (m_Probe == nullptr || m_Probe->found)
                return;
            // The end is left out, so a field that wrote no bytes cannot match, and neighbours do
            // not both claim the byte between them.
            if (m_Probe->offset >= start && m_Probe->offset < m_Bytes.size())
            {
                m_Probe->found = true;
                m_Probe->path = path;
                m_Probe->line = value.line;
            }
        }

        std::vector<uint8_t>& m_Bytes;
        Probe* m_Probe;
        std::string m_Error;
    };

    // Walks layout and value side by side. The value is passed as non-const, so the visitor can
    // rewrite a reference in place.
    void VisitReferences(const FieldLayout& layout, FieldValue& value, const std::string& path,
                         const std::function<void(const FieldLayout&, FieldValue&, const std::string&)>& visit)
    {
        // Skips whole branches without references, which saves walking long lists of plain data.
        if (!layout.holdsReferences)
            return;
        switch (layout.shape)
        {
            case FieldShape::Reference:
                visit(layout, value, path);
                break;
            case FieldShape::List:
                for (size_t i = 0; i < value.items.size(); i++)
                    VisitReferences(layout.Element(), value.items[i], JoinIndexPath(path, i), visit);
                break;
            case FieldShape::Structure:
                for (size_t i = 0; i < layout.fields.size(); i++)
                    VisitReferences(layout.fields[i], value.items[i], JoinFieldPath(path, layout.fields[i].name),
                                    visit);
                break;
            default:
                break;
        }
    }

} // namespace

// Gives a structure one empty item per field, down through nested structures, so that it can be
// encoded at once. Other shapes keep the defaults of FieldValue, so lists and texts start empty.
FieldValue MakeEmptyValue(const FieldLayout& layout)
{
    FieldValue value;
    if (layout.shape == FieldShape::Structure)
    {
        value.items.reserve(layout.fields.size());
        for (const FieldLayout& field : layout.fields)
            value.items.push_back(MakeEmptyValue(field));
    }
    return value;
}

bool DecodeFieldValue(const FieldLayout& layout, const uint8_t* data, size_t size, FieldValue& value,
                      std::string& error)
{
    value = FieldValue();
    Decoder decoder(data, size);
    if (!decoder.Decode(layout, value))
    {
        error = decoder.Error();
        return false;
    }
    // Bytes left over mean that the layout does not describe this data, even though each field
    // could be read. A layout that uses 5 of 8 bytes is refused here.
    if (decoder.Position() != size)
    {
        error = "the class reads " + std::to_string(decoder.Position()) + " of the " + std::to_string(size) +
                " stored bytes";
        return false;
    }
    return true;
}

bool EncodeFieldValue(const FieldLayout& layout, const FieldValue& value, std::vector<uint8_t>& bytes,
                      std::string& error)
{
    // Old contents are dropped first, as alignment is counted from the start of this vector. After
    // a failure it holds whatever was written so far.
    bytes.clear();
    Encoder encoder(bytes, nullptr);
    if (!encoder.Encode(layout, value, std::string()))
    {
        error = encoder.Error();
        return false;
    }
    return true;
}

bool FindFieldAtOffset(const FieldLayout& layout, const FieldValue& value, size_t offset, std::string& path,
                       int32_t& line)
{
    std::vector<uint8_t> bytes;
    Probe probe;
    probe.offset = offset;
    Encoder encoder(bytes, &probe);
    // Encodes the value again just to see where each field lands. The result is not needed: a
    // field found before a failure still counts, and otherwise found stays false. Offsets in
    // unclaimed padding or past the end give false, with path and line untouched.
    encoder.Encode(layout, value, std::string());
    if (!probe.found)
        return false;
    path = probe.path;
    line = probe.line;
    return true;
}

void ForEachReference(const FieldLayout& layout, FieldValue& value,
                      const std::function<void(const FieldLayout&, FieldValue&, const std::string&)>& visit)
{
    // Starts with an empty path, so the names passed to the visitor are relative to the root
    // value.
    VisitReferences(layout, value, std::string(), visit);
}

std::string JoinFieldPath(const std::string& path, const std::string& name)
{
    // An empty path means the root, whose fields get no leading dot: "m_Name" at the top, "a.b"
    // one level down.
    return path.empty() ? name : path + "." + name;
}

std::string JoinIndexPath(const std::string& path, size_t index)
{
    // Element 0 of "m_Component" becomes "m_Component[0]". Indexes count from zero, as in the
    // items vector.
    return path + "[" + std::to_string(index) + "]";
}
