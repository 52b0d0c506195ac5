// One 48 kHz stereo block through each effect unit; the gain unit on the same block is the baseline to divide
// by. And a mix of 32 3D voices with all six units on the master group and the listener inside a reverb, against
// the same mix without them.

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioKit/AudioKitUnits.h"
#include "tests/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace AudioKit;

namespace
{
    constexpr uint32_t kFrames = 1024;
    constexpr int32_t kRate = 48000;

    void UnitBlock(benchmark::State& state)
    {
        std::unique_ptr<EffectUnit> unit = MakeEffectUnit(static_cast<int32_t>(state.range(0)));
        const std::vector<float> input = AudioFixtures::Sine(kFrames, 2, kRate, 440.0f);
        std::vector<float> block = input;
        for (auto _ : state)
        {
            unit->Process(block.data(), kFrames, kRate);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
            // Keep the signal from decaying to denormals or silence across iterations.
            if (block[0] == 0.0f)
                block = input;
        }
        state.SetItemsProcessed(state.iterations() * kFrames);
    }

    void MixWithUnits(benchmark::State& state)
    {
        System* system = nullptr;
        System::Create(&system);
        system->SetOutput(OutputType::kLoopback);
        system->SetSoftwareFormat(kRate);
        system->Init(64, 0, nullptr);
        const std::vector<uint8_t> wav = AudioFixtures::Wav(AudioFixtures::Sine(kRate, 1, kRate, 440.0f), 1, kRate, 16);
        CreateSoundExInfo info;
        info.length = static_cast<uint32_t>(wav.size());
        Sound sound;
        system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                            Mode::kOpenMemory | Mode::k3D | Mode::kLoopNormal, &info, &sound);
        for (int i = 0; i < 32; ++i)
        {
            Channel channel;
            system->PlaySound(-1, sound, false, &channel);
            const Vector position{std::cos(i * 0.7f) * (2.0f + i), 0.0f, std::sin(i * 0.7f) * (2.0f + i)};
            channel.Set3DAttributes(&position, nullptr);
        }
        if (state.range(0) != 0)
        {
            ChannelGroup master;
            system->GetMasterChannelGroup(&master);
            for (const int32_t type : {DSPType::kLowPass, DSPType::kHighPass, DSPType::kEcho, DSPType::kDistortion,
                                       DSPType::kChorus, DSPType::kReverb})
            {
                DSP unit;
                system->CreateDSPByType(type, &unit);
                master.AddDSP(unit);
            }
            Reverb zone;
            system->CreateReverb(&zone);
            const Vector here{0.0f, 0.0f, 0.0f};
            zone.Set3DAttributes(&here, 10.0f, 15.0f);
        }
        std::vector<float> out(2 * kFrames);
        for (auto _ : state)
        {
            system->RenderLoopback(out.data(), kFrames);
            benchmark::DoNotOptimize(out.data());
        }
        // A block is kFrames / kRate seconds of sound; its share of one core is the time per block over that.
        state.counters["blockSeconds"] = static_cast<double>(kFrames) / kRate;
        system->Release();
    }
} // namespace

BENCHMARK(UnitBlock)->Name("UnitBlockGainBaseline")->Arg(DSPType::kGain);
BENCHMARK(UnitBlock)->Name("UnitBlockLowPass")->Arg(DSPType::kLowPass);
BENCHMARK(UnitBlock)->Name("UnitBlockHighPass")->Arg(DSPType::kHighPass);
BENCHMARK(UnitBlock)->Name("UnitBlockEcho")->Arg(DSPType::kEcho);
BENCHMARK(UnitBlock)->Name("UnitBlockDistortion")->Arg(DSPType::kDistortion);
BENCHMARK(UnitBlock)->Name("UnitBlockChorus")->Arg(DSPType::kChorus);
BENCHMARK(UnitBlock)->Name("UnitBlockReverb")->Arg(DSPType::kReverb);
BENCHMARK(MixWithUnits)->Name("Mix32VoicesBaseline")->Arg(0);
BENCHMARK(MixWithUnits)->Name("Mix32VoicesSixUnitsOneReverb")->Arg(1);
