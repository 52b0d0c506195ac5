/*
 * Gives the serialization tests their common data and checks. Sample and the types inside it
 * describe their fields through one Transfer template, which WriteValue and ReadValue run against
 * a byte buffer. RuleResolver supplies predictable file references while it is alive, and
 * FilledSample picks IDs that fit its rule. TypeTreeDescribes checks a type tree on its own, by
 * walking written bytes with nothing but the tree to go by.
 */
#pragma once
// Shared by the serialization tests: the log recorder and temporary folder, a reference resolver with a fixed rule, and
// small structures that exercise every kind of field.

#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Log.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace SerializeTest
{
    using LogRecorder = ScopedLogRecorder;

    /// File references by a fixed rule: (file ID f, path ID p) is instance ID 1000 * f + 2 * p, so every pair is
    /// told apart and converts back. Instance IDs from 1 up are file backed; negative ones were made at run time.
    class RuleResolver : public FileReferenceResolver
    {
    public:
        // Registers itself for the whole program, and the destructor sets the resolver to null. A
        // test therefore needs just one such local variable, declared before the first pass that
        // converts references.
        RuleResolver() { SetFileReferenceResolver(this); }
        ~RuleResolver() override { SetFileReferenceResolver(nullptr); }

        int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) override
        {
            // Path IDs stop at 499 so that 2 * p stays below 1000 and can't spill into the next
            // file: path 500 of file 1 would be 2000, which belongs to file 2. Anything out of
            // range gives the null ID 0.
            return fileID < 0 || fileID > 9 || pathID <= 0 || pathID >= 500 ? 0 : 1000 * fileID + 2 * pathID;
        }
        void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            // The reverse of the rule: 3010 gives file 3 and path 5. IDs of 0 or below become file
            // 0, path 0. An odd ID loses its last bit, so only even ones convert back.
            fileID = instanceID > 0 ? instanceID / 1000 : 0;
            pathID = instanceID > 0 ? (instanceID % 1000) / 2 : 0;
        }
        bool IsFileBacked(int32_t instanceID) override { return instanceID > 0; }
    };

    /// A reference as the passes see one.
    struct Ref
    {
        int32_t instanceID = 0;

        static const char* GetTypeString() { return "PPtr<Sample>"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // Passes the field itself, so a pass that changes the ID changes it right here, with
            // no separate store afterwards.
            transfer.TransferReference(instanceID);
        }
        bool operator==(const Ref&) const = default;
    };

    struct Point
    {
        float x = 0;
        float y = 0;

        static const char* GetTypeString() { return "Point"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.AddMetaFlag(TransferMetaFlag::CompactValue);
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
        }
        bool operator==(const Point&) const = default;
    };

    enum class Mode : int32_t
    {
        Off = 0,
        On = 7,
    };

    /// One field of every kind.
    struct Sample
    {
        float m_Float = 0;
        int32_t m_Int = 0;
        bool m_Flag = false;
        uint8_t m_Byte = 0;
        std::string m_Name;
        std::vector<float> m_Floats;
        std::vector<bool> m_Bools;
        std::vector<std::string> m_Tags;
        std::map<int32_t, std::string> m_Table;
        Point m_Point;
        std::vector<Point> m_Points;
        Ref m_Ref;
        std::vector<Ref> m_Refs;
        Mode m_Mode = Mode::Off;
        double m_Double = 0;
        uint64_t m_Big = 0;
        int16_t m_Short = 0;
        uint16_t m_UShort = 0;
        char m_Char = 0;
        std::vector<uint8_t> m_Blob;

        static const char* GetTypeString() { return "Sample"; }
        // The one description for every pass. The order of the calls fixes the layout of the
        // bytes, so moving a field changes what is written and what the reader expects.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Float, "m_Float", 0x800);
            transfer.Transfer(m_Int, "m_Int");
            transfer.Transfer(m_Flag, "m_Flag");
            transfer.Transfer(m_Byte, "m_Byte");
            // The float, the int, the flag and the byte take 4 + 4 + 1 + 1 = 10 bytes; aligning
            // moves on to 12, where the name starts.
            transfer.Align();
            transfer.Transfer(m_Name, "m_Name");
            transfer.Transfer(m_Floats, "m_Floats");
            transfer.Transfer(m_Bools, "m_Bools");
            transfer.Transfer(m_Tags, "m_Tags");
            transfer.Transfer(m_Table, "m_Table");
            transfer.Transfer(m_Point, "m_Point");
            transfer.Transfer(m_Points, "m_Points");
            transfer.Transfer(m_Ref, "m_Ref", 0x40);
            transfer.Transfer(m_Refs, "m_Refs", 0x80);
            transfer.Transfer(m_Mode, "m_Mode");
            transfer.Transfer(m_Double, "m_Double");
            transfer.Transfer(m_Big, "m_Big");
            transfer.Transfer(m_Short, "m_Short");
            transfer.Transfer(m_UShort, "m_UShort");
            transfer.Transfer(m_Char, "m_Char");
            // The two shorts and the char take 5 bytes, so padding is needed before the size of
            // the blob.
            transfer.Align();
            // When writing, this is the size to store; when reading, the call below replaces it
            // with the stored size. The resize must come before data() is taken, because it may
            // move the buffer and the bytes need room to land in.
            uint32_t blobSize = static_cast<uint32_t>(m_Blob.size());
            transfer.TransferTypeless(blobSize, "m_Blob");
            if (transfer.IsReading())
                m_Blob.resize(blobSize);
            transfer.TransferTypelessData(blobSize, m_Blob.data());
        }
        bool operator==(const Sample&) const = default;
    };

    // Seeds give samples that differ in several fields. Small seeds keep the references within the
    // rule of RuleResolver: for seed 1, m_Ref is 1004, or file 1 path 2, and the first of m_Refs
    // is 6, or file 0 path 3. The empty tag, the null reference and the blob of 5 bytes cover edge
    // cases.
    inline Sample FilledSample(int seed)
    {
        Sample s;
        s.m_Float = 1.5f + seed;
        s.m_Int = -7 * seed - 1;
        s.m_Flag = true;
        s.m_Byte = static_cast<uint8_t>(200 + seed);
        s.m_Name = "sample " + std::to_string(seed);
        s.m_Floats = {0.25f, -2.0f, static_cast<float>(seed)};
        s.m_Bools = {true, false, true};
        s.m_Tags = {"a", "", "three"};
        s.m_Table = {{1, "one"}, {-4, "minus four"}};
        s.m_Point = {3.0f, -4.0f};
        s.m_Points = {{1, 2}, {5, 6}};
        s.m_Ref.instanceID = 1000 + 2 * (seed + 1);
        s.m_Refs = {{2 * (seed + 2)}, {0}};
        s.m_Mode = Mode::On;
        s.m_Double = 2.75;
        s.m_Big = 0x0123456789ABCDEFull;
        s.m_Short = -300;
        s.m_UShort = 60000;
        s.m_Char = 'q';
        s.m_Blob = {9, 8, 7, 6, 5};
        return s;
    }

    // Takes the value by non-const reference because the same Transfer also serves reading, which
    // changes the fields.
    template <class T> std::vector<uint8_t> WriteValue(T& value, uint32_t flags = 0)
    {
        std::vector<uint8_t> bytes;
        WriteToMemory(bytes, flags, [&](BinaryWriteTransfer& transfer) { value.Transfer(transfer); });
        return bytes;
    }

    // The flags have to match those used for writing, as they decide how references are stored.
    template <class T> bool ReadValue(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
    {
        return ReadFromMemory(bytes, flags, [&](BinaryReadTransfer& transfer) { value.Transfer(transfer); });
    }

    /// Bytes 0, 1, 2, ... 255, 0, 1, ...: every position tells where it came from.
    inline std::vector<uint8_t> CountingBytes(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; i++)
            bytes[i] = static_cast<uint8_t>(i);
        return bytes;
    }

    /// Walks `bytes` as `tree` describes them: leaves take their byte size, arrays their stored count of elements,
    /// and AlignBytes moves to the next multiple of 4. False when the walk leaves the bytes.
    inline bool WalkByTypeTree(const TypeTree& node, const std::vector<uint8_t>& bytes, size_t& position)
    {
        if (node.m_IsArray != 0)
        {
            // An array has two children, the size and the element. If position is already past the
            // end, the subtraction wraps to a huge number and passes the first test; the last
            // comparison catches that case.
            if (node.m_Children.size() != 2 || bytes.size() - position < 4 || position > bytes.size())
                return false;
            int32_t count = 0;
            std::memcpy(&count, bytes.data() + position, 4);
            position += 4;
            if (count < 0)
                return false;
            // The count was read above, so only the element child is walked, once per stored
            // element.
            for (int32_t i = 0; i < count; i++)
            {
                if (!WalkByTypeTree(node.m_Children.back(), bytes, position))
                    return false;
            }
        }
        else if (node.m_Children.empty())
        {
            // A negative byte size can't be stepped over, and casting it would give a huge number,
            // so it fails first.
            if (node.m_ByteSize < 0 || bytes.size() < position + static_cast<size_t>(node.m_ByteSize))
                return false;
            position += static_cast<size_t>(node.m_ByteSize);
        }
        else
        {
            for (const TypeTree& child : node.m_Children)
            {
                if (!WalkByTypeTree(child, bytes, position))
                    return false;
            }
        }
        // Applied after the contents of a node, counted from the start of the bytes: position 10
        // moves to 12, while 12 stays.
        if ((node.m_MetaFlag & TransferMetaFlag::AlignBytes) != 0)
            position = (position + 3) & ~size_t(3);
        // Padding may step past the end even when the contents fitted, so the position is checked
        // once more.
        return position <= bytes.size();
    }

    /// The tree describes the bytes exactly: walking them by the tree ends at their end.
    inline bool TypeTreeDescribes(const TypeTree& tree, const std::vector<uint8_t>& bytes)
    {
        size_t position = 0;
        // Bytes left over fail as well, which catches a field that was written but is absent from
        // the tree.
        return WalkByTypeTree(tree, bytes, position) && position == bytes.size();
    }

    // Begins with the quote that closes the file name, so a test puts the start of the message and
    // the name in front of it.
    inline const char* const kCorruptionTail =
        "' is corrupted! Remove it and launch fenra again!\n[Position out of bounds!]";
} // namespace SerializeTest
