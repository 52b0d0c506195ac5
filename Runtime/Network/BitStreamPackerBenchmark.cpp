// The state packer writing a transform's ten floats against a previous state that changed in every value, and a
// memcpy of the same values into a buffer, in one run: compare the two times.

#include "Runtime/Network/BitStreamPacker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
    constexpr int kPackerBenchViews = 500;

    void PackerDeltaTransforms(benchmark::State& state)
    {
        // Forty bytes are the ten 4-byte floats of one transform: three for position, four for
        // rotation, three for scale.
        std::vector<std::vector<uint8_t>> previous(kPackerBenchViews, std::vector<uint8_t>(40, 0));
        NetworkKit::BitStream stream;
        std::vector<uint8_t> next;
        float step = 1.0f;
        for (auto _ : state)
        {
            for (std::vector<uint8_t>& record : previous)
            {
                stream.Reset();
                next.clear();
                // Reserving up front keeps vector growth out of the measured appends.
                next.reserve(record.size());
                Vector3f position(step, 2, 3);
                Quaternionf rotation(0, 0, 0, 1);
                Vector3f scale(1, 1, step);
                BitStreamPacker packer(stream, &next, record.data(), record.size(), false);
                packer.SerializeVector3(position, 0.00001f);
                packer.SerializeQuaternion(rotation, 0.0001f);
                packer.SerializeVector3(scale, 0.00001f);
                // The state just written becomes this view's previous state for the next pass,
                // without a copy; next takes over the old storage, which clear() empties but keeps
                // allocated.
                record.swap(next);
                benchmark::DoNotOptimize(stream.GetData());
            }
            // Moves position.x and scale.z by 1, far above their 0.00001 delta.
            step += 1.0f;
        }
        // Counts transforms rather than passes: 1000 iterations report 500000 items.
        state.SetItemsProcessed(state.iterations() * kPackerBenchViews);
    }

    void MemcpyTransforms(benchmark::State& state)
    {
        std::vector<std::vector<uint8_t>> records(kPackerBenchViews, std::vector<uint8_t>(40, 0));
        float step = 1.0f;
        for (auto _ : state)
        {
            for (std::vector<uint8_t>& record : records)
            {
                // The same ten floats in the packer's call order, but with no comparison and no
                // bit stream.
                const float values[10] = {step, 2, 3, 0, 0, 0, 1, 1, 1, step};
                std::memcpy(record.data(), values, sizeof(values));
                // Makes the copied bytes count as used, so the optimiser cannot drop the memcpy.
                benchmark::DoNotOptimize(record.data());
            }
            step += 1.0f;
        }
        state.SetItemsProcessed(state.iterations() * kPackerBenchViews);
    }
} // namespace

BENCHMARK(PackerDeltaTransforms);
BENCHMARK(MemcpyTransforms);
