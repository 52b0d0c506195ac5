/*
 * Walks an object's fields through its own Transfer template, either to turn them into bytes and
 * back or to list their layout. The writer and the reader share one dispatch in BytePass, which
 * hands each field down to the concrete pass, so both follow the same rules for counts and
 * padding. The describing pass instead keeps a stack of open fields, from which it builds paths
 * and decides which field a version or flag belongs to.
 */
#pragma once
// Test helpers: small stand-ins for the transfer passes, enough to walk a class's Transfer template the way the
// real passes do. ByteWriteTransfer and ByteReadTransfer produce and consume the stored bytes (little-endian
// values, 32-bit counts, strings and byte arrays padded to 4, Align padding to 4); DescribeTransfer records each
// field's path, type name, meta flags and version.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace TransferStandIn
{
    template <class T> constexpr bool kIsVector = false;
    template <class T, class A> constexpr bool kIsVector<std::vector<T, A>> = true;

    // Enums give "int" while int32_t gives "SInt32". A type not listed here must have a static
    // GetTypeString, so a field of type int16_t, for example, does not compile.
    template <class T> const char* TypeName()
    {
        if constexpr (std::is_enum_v<T>)
            return "int";
        else if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, double>)
            return "double";
        else if constexpr (std::is_same_v<T, uint8_t>)
            return "UInt8";
        else if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_same_v<T, uint32_t>)
            return "UInt32";
        else if constexpr (std::is_same_v<T, int32_t>)
            return "SInt32";
        else if constexpr (std::is_same_v<T, std::string>)
            return "string";
        else if constexpr (kIsVector<T>)
            return "vector";
        else
            return T::GetTypeString();
    }

    template <class T> constexpr bool kIsBasic = std::is_arithmetic_v<T> || std::is_enum_v<T>;

    /// What both byte passes do with a field: basic values go to the pass's TransferBasic, strings and vectors
    /// to its TransferSTLStyleArray (padded after 1-byte elements), structures walk their own fields.
    template <class Pass> class BytePass
    {
    public:
        // Versions and meta flags, including the flags argument of Transfer, leave no trace in the
        // bytes; padding after a basic value needs an explicit Align.
        void SetVersion(int) {}
        void AddMetaFlag(uint32_t) {}

        template <class T> void Transfer(T& value, const char*, uint32_t = 0)
        {
            // Structures must receive the concrete pass, not this base, since IsReading and
            // TransferBasic exist only there.
            Pass& pass = static_cast<Pass&>(*this);
            if constexpr (kIsBasic<T>)
            {
                pass.TransferBasic(value);
            }
            else if constexpr (std::is_same_v<T, std::string> || kIsVector<T>)
            {
                pass.TransferSTLStyleArray(value, 0);
                // The string "abcde" takes 4 bytes of count, 5 of text and 3 of padding, 12 in all
                // when it starts aligned.
                if constexpr (sizeof(typename T::value_type) == 1)
                    pass.Align();
            }
            else
            {
                value.Transfer(pass);
            }
        }
    };
} // namespace TransferStandIn

class ByteWriteTransfer : public TransferStandIn::BytePass<ByteWriteTransfer>
{
public:
    std::vector<uint8_t> m_Bytes;

    static constexpr bool IsReading() { return false; }
    void Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }

    template <class T> void TransferBasic(const T& value)
    {
        // Copies the value as it lies in memory, so the little-endian result relies on a
        // little-endian host.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), p, p + sizeof(T));
    }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        int32_t count = static_cast<int32_t>(data.size());
        Transfer(count, "size");
        // Elements go back through Transfer, so each string in a vector is padded by itself: {"a",
        // "bc"} takes 4 + 8 + 8 = 20 bytes.
        for (auto& element : data)
            Transfer(element, "data");
    }
};

class ByteReadTransfer : public TransferStandIn::BytePass<ByteReadTransfer>
{
public:
    explicit ByteReadTransfer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    static constexpr bool IsReading() { return true; }
    // Rounds up to a multiple of 4: 5 becomes 8, 8 stays. This can step past the end without
    // counting as a failure; only a later read fails.
    void Align() { m_Position = (m_Position + 3) & ~size_t(3); }
    /// True when a read went past the end; such reads give zeros.
    bool HasFailed() const { return m_Failed; }
    size_t GetPosition() const { return m_Position; }

    template <class T> void TransferBasic(T& value) { ReadBytes(&value, sizeof(T)); }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        // The check below runs before the resize, so a count of 100 with 10 bytes left allocates
        // nothing. It counts one byte per element: five 4-byte values pass with 10 bytes left, and
        // the third then fails in ReadBytes.
        int32_t count = 0;
        Transfer(count, "size");
        data.clear();
        // A count the remaining bytes cannot hold is corrupt.
        if (count < 0 || size_t(count) > m_Bytes.size() - std::min(m_Position, m_Bytes.size()))
        {
            // The container stays empty and the position stays just behind the count.
            m_Failed = true;
            return;
        }
        data.resize(size_t(count));
        for (auto& element : data)
            Transfer(element, "data");
    }

private:
    void ReadBytes(void* out, size_t size)
    {
        if (m_Position + size > m_Bytes.size())
        {
            m_Failed = true;
            std::memset(out, 0, size);
            // Moving to the end makes later reads fail too; otherwise a 1-byte read after a failed
            // 4-byte one could pick up leftover bytes as if they were its own.
            m_Position = m_Bytes.size();
            return;
        }
        std::memcpy(out, m_Bytes.data() + m_Position, size);
        m_Position += size;
    }

    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
    bool m_Failed = false;
};

struct DescribedField
{
    std::string path;
    std::string typeName;
    uint32_t metaFlags;
    int version;

    bool operator==(const DescribedField& o) const
    {
        return path == o.path && typeName == o.typeName && metaFlags == o.metaFlags && version == o.version;
    }
};

inline std::ostream& operator<<(std::ostream& out, const DescribedField& field)
{
    // The stream keeps std::hex until told otherwise, so without std::dec version 10 would print
    // as "a".
    return out << field.path << " (" << field.typeName << ", flags 0x" << std::hex << field.metaFlags << std::dec
               << ", version " << field.version << ")";
}

/// Records every field below the root; a container's element appears once, as "<container>.data".
class DescribeTransfer
{
public:
    // Parents come before their children, in the order the fields are transferred.
    std::vector<DescribedField> m_Fields;

    static constexpr bool IsReading() { return false; }
    void SetVersion(int version)
    {
        // Applies to the innermost open field, which is the structure whose Transfer is running,
        // and not to the member it transferred last. With nothing open the call is ignored.
        if (!m_Open.empty())
            m_Fields[m_Open.back()].version = version;
    }
    void AddMetaFlag(uint32_t flags)
    {
        if (!m_Open.empty())
            m_Fields[m_Open.back()].metaFlags |= flags;
    }
    void Align() {}

    template <class T> void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        const std::string path = m_Path.empty() ? name : m_Path.back() + "." + name;
        // The field must be recorded before Enter, which takes the last entry as the one to open.
        // Its version is 1 unless SetVersion changes it.
        m_Fields.push_back({path, TransferStandIn::TypeName<T>(), metaFlags, 1});
        // Basic values and strings are leaves: unlike in the byte passes, a string's characters
        // are not visited.
        if constexpr (TransferStandIn::kIsBasic<T> || std::is_same_v<T, std::string>)
        {
        }
        else if constexpr (TransferStandIn::kIsVector<T>)
        {
            Enter(path);
            TransferSTLStyleArray(value, 0);
            Leave();
        }
        else
        {
            Enter(path);
            value.Transfer(*this);
            Leave();
        }
    }

    template <class Container> void TransferSTLStyleArray(Container&, uint32_t)
    {
        // A default-made element stands for the contents, so an empty vector describes the same as
        // a full one.
        typename Container::value_type element{};
        Transfer(element, "data");
    }

private:
    void Enter(const std::string& path)
    {
        // An index stays valid when m_Fields grows and reallocates while children are added; a
        // pointer would not.
        m_Open.push_back(m_Fields.size() - 1);
        m_Path.push_back(path);
    }
    void Leave()
    {
        m_Open.pop_back();
        m_Path.pop_back();
    }

    // Both stacks are pushed and popped together, so their tops refer to the same field.
    std::vector<size_t> m_Open;
    std::vector<std::string> m_Path;
};

template <class T> std::vector<uint8_t> WriteBytes(T& value)
{
    ByteWriteTransfer writer;
    // The root's name does not reach the bytes.
    writer.Transfer(value, "Base");
    return writer.m_Bytes;
}

template <class T> std::vector<DescribedField> Describe(T& value)
{
    DescribeTransfer describe;
    // The root is itself the first entry, with path "Base", and the other paths start with
    // "Base.".
    describe.Transfer(value, "Base");
    return describe.m_Fields;
}
