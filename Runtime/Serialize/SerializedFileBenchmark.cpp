// Reading a 50 MB object file of many objects, against a raw read of the same file plus a copy of its bytes.
// Every iteration times both over the same file; the reported time and bytes/s are the object file's, and
// "vs_raw" = raw time / object-file time measured in the same run (1 would be as fast as copying the bytes), and
// "objects_per_s" the objects read.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/FileReadBenchmarkSupport.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // The class IDs are stored with the objects, and ReadAllObjects uses them to choose the struct
    // to read into, so both sides must agree on them.
    constexpr int16_t kMeshClassID = 43;
    constexpr int16_t kRecordClassID = 1;
    constexpr int kMeshCount = 10000;
    constexpr int kRecordsPerMesh = 16;
    constexpr int kObjectCount = kMeshCount * (1 + kRecordsPerMesh);

    /// A large object: mostly arrays of plain values.
    struct MeshLike
    {
        std::string m_Name;
        std::vector<Vector3f> m_Vertices;
        std::vector<uint16_t> m_Indices;
        Vector3f m_Center;
        float m_Scale = 1;
        bool m_Readable = true;
        static const char* GetTypeString() { return "MeshLike"; }
        // The same function writes and reads, so the order of these calls is the stored layout,
        // and a field added here changes both directions together.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Name, "m_Name");
            transfer.Transfer(m_Vertices, "m_Vertices");
            transfer.Transfer(m_Indices, "m_Indices");
            // The indices are 16 bits wide, so an odd count would end halfway through a 4-byte
            // unit; the padding has to fall in the same place on writing and reading.
            transfer.Align();
            transfer.Transfer(m_Center, "m_Center");
            transfer.Transfer(m_Scale, "m_Scale");
            transfer.Transfer(m_Readable, "m_Readable");
            transfer.Align();
        }
    };

    /// A small object: scalar fields, a short name and a list of references.
    struct RecordLike
    {
        std::string m_Name;
        uint32_t m_Layer = 0;
        float m_Mass = 0;
        Vector3f m_Position;
        std::vector<std::pair<int32_t, int32_t>> m_Links;
        uint16_t m_Tag = 0;
        uint8_t m_Active = 0;
        static const char* GetTypeString() { return "RecordLike"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Name, "m_Name");
            transfer.Transfer(m_Layer, "m_Layer");
            transfer.Transfer(m_Mass, "m_Mass");
            transfer.Transfer(m_Position, "m_Position");
            transfer.Transfer(m_Links, "m_Links");
            transfer.Transfer(m_Tag, "m_Tag");
            transfer.Transfer(m_Active, "m_Active");
            transfer.Align();
        }
    };

    /// The benchmark file, written once per process and removed at exit.
    class BenchmarkFile
    {
    public:
        BenchmarkFile()
        {
            // The process ID in the name keeps two benchmark runs at the same time from
            // overwriting or removing each other's file.
            m_Path = (std::filesystem::temp_directory_path() / ("fenra-read-benchmark-" + std::to_string(::getpid())))
                         .string();
            SerializedFileWriter writer;
            int32_t pathID = 1;
            // One mesh serves for all 10000 mesh objects, with only its name changing. Its 300
            // vertices take 3600 bytes and its 300 indices 600, so about 42 MB of the file are
            // plain array data.
            MeshLike mesh;
            mesh.m_Vertices.resize(300);
            mesh.m_Indices.resize(300);
            for (int i = 0; i < 300; i++)
            {
                mesh.m_Vertices[i] = Vector3f(float(i), float(-i), 0.5f * float(i));
                mesh.m_Indices[i] = static_cast<uint16_t>(i * 7);
            }
            RecordLike record;
            record.m_Links = {{4, 100}, {65, 102}};
            for (int i = 0; i < kMeshCount; i++)
            {
                mesh.m_Name = "mesh " + std::to_string(i);
                // The callback holds the mesh by reference and the next round renames it, so this
                // counts on AddObject running the callback before it returns. Path IDs run from 1
                // to 170000, well below the format's limit of 2^28.
                writer.AddObject(pathID++, kMeshClassID, [&](BinaryWriteTransfer& t) { mesh.Transfer(t); });
                for (int j = 0; j < kRecordsPerMesh; j++)
                {
                    record.m_Name = "object " + std::to_string(j);
                    record.m_Layer = static_cast<uint32_t>(j);
                    writer.AddObject(pathID++, kRecordClassID, [&](BinaryWriteTransfer& t) { record.Transfer(t); });
                }
            }
            writer.WriteToFile(m_Path);
            m_Size = std::filesystem::file_size(m_Path);
        }
        ~BenchmarkFile() { std::remove(m_Path.c_str()); }

        const std::string& Path() const { return m_Path; }
        uint64_t Size() const { return m_Size; }

    private:
        std::string m_Path;
        uint64_t m_Size = 0;
    };

    const BenchmarkFile& File()
    {
        // Built on the first call, which BM_ReadSerializedFile makes before its timed loop, so
        // writing the file is not measured. The static is destroyed at process exit, which removes
        // the file.
        static const BenchmarkFile s_File;
        return s_File;
    }

    /// Opens the file the way the engine opens object files and reads every object.
    size_t ReadAllObjects(const std::string& path)
    {
        SerializedFile file;
        if (!file.InitFromFile(path, {}, 16384, 2, 0))
            return 0;
        // Both are reused from object to object, so their vectors and strings can keep their
        // storage between reads.
        MeshLike mesh;
        RecordLike record;
        size_t checksum = 0;
        for (const ObjectTableEntry& entry : file.GetObjectTable())
        {
            if (entry.classID == kMeshClassID)
            {
                // ReadStoredObject looks the entry up again by path ID, so one lookup per object
                // is part of the measured time.
                file.ReadStoredObject(entry.pathID, 0, "MeshLike", entry.classID,
                                      [&](BinaryReadTransfer& t) { mesh.Transfer(t); });
                checksum += mesh.m_Vertices.size();
            }
            else
            {
                file.ReadStoredObject(entry.pathID, 0, "RecordLike", entry.classID,
                                      [&](BinaryReadTransfer& t) { record.Transfer(t); });
                checksum += record.m_Links.size();
            }
        }
        // A complete read gives 10000 x 300 vertices + 160000 x 2 links = 3320000. Returning the
        // sum gives the caller a value that depends on the reads; 0 stands for a file that did not
        // open.
        return checksum;
    }

    using Clock = std::chrono::steady_clock;

    void BM_ReadSerializedFile(benchmark::State& state)
    {
        const BenchmarkFile& file = File();
        // Both buffers are allocated ahead of the loop, so that allocating them does not count
        // towards the raw time.
        std::vector<char> buffer(file.Size());
        std::vector<char> copy(file.Size());
        double rawSeconds = 0;
        double readSeconds = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(FileReadBenchmark::ReadRawAndCopy(file.Path(), buffer, copy));
            const Clock::time_point middle = Clock::now();
            benchmark::DoNotOptimize(ReadAllObjects(file.Path()));
            const Clock::time_point end = Clock::now();
            const double readTime = std::chrono::duration<double>(end - middle).count();
            rawSeconds += std::chrono::duration<double>(middle - start).count();
            readSeconds += readTime;
            // The wall time of an iteration also contains the raw read, so the object-file time is
            // handed over by itself; UseManualTime below makes the library go by this value.
            state.SetIterationTime(readTime);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
        state.counters["objects"] = kObjectCount;
        // Guards the two divisions. With 0.02 s for the raw read and 0.05 s for the object file,
        // vs_raw is 0.4.
        if (readSeconds > 0)
        {
            state.counters["objects_per_s"] = static_cast<double>(state.iterations() * kObjectCount) / readSeconds;
            state.counters["vs_raw"] = rawSeconds / readSeconds;
        }
    }
    BENCHMARK(BM_ReadSerializedFile)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
