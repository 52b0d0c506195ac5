// Reads the input as the stored fields of one of a fixed set of scripts, then checks that what was read writes
// and reads back unchanged. The script runtime starts once, over the managed tests' data folder.

#include "Runtime/Mono/ScriptFieldTransferFuzzSupport.h"

#include <cstdlib>

#ifndef FENRA_MANAGED_TEST_DATA
#define FENRA_MANAGED_TEST_DATA ""
#endif

namespace
{
    struct Scripts
    {
        /// One script component per class, read into again and again; and a second one for the rewrite.
        MonoBehaviour* behaviours[ScriptFieldFuzz::kScriptClassCount] = {};
        MonoBehaviour* copies[ScriptFieldFuzz::kScriptClassCount] = {};
        std::vector<uint8_t> engineFields[ScriptFieldFuzz::kScriptClassCount];
    };

    const Scripts& Start()
    {
        static const Scripts s_Scripts = []
        {
            Scripts scripts;
            MonoManager* manager = ScriptFieldFuzz::StartFieldScripts(FENRA_MANAGED_TEST_DATA);
            if (manager == nullptr)
                std::abort();
            for (size_t i = 0; i < ScriptFieldFuzz::kScriptClassCount; ++i)
            {
                scripts.behaviours[i] = ScriptFieldFuzz::MakeFieldScript(*manager, ScriptFieldFuzz::kScriptClasses[i]);
                scripts.copies[i] = ScriptFieldFuzz::MakeFieldScript(*manager, ScriptFieldFuzz::kScriptClasses[i]);
                if (scripts.behaviours[i] == nullptr || scripts.copies[i] == nullptr)
                    std::abort();
                std::vector<uint8_t> bytes;
                WriteObjectToMemory(*scripts.behaviours[i], bytes, 0);
                scripts.engineFields[i].assign(bytes.begin(), bytes.begin() + ScriptFieldFuzz::kEngineFieldBytes);
            }
            // The curves of the scripts' fields are engine memory their handles' finalizers would give back, and
            // no finalizer runs before the process ends.
            std::atexit(
                []
                {
                    for (MonoBehaviour* behaviour : Start().behaviours)
                        ScriptFieldFuzz::ReleaseCurves(behaviour->GetInstance());
                    for (MonoBehaviour* behaviour : Start().copies)
                        ScriptFieldFuzz::ReleaseCurves(behaviour->GetInstance());
                });
            return scripts;
        }();
        return s_Scripts;
    }

    bool Read(MonoBehaviour& behaviour, const std::vector<uint8_t>& bytes)
    {
        return ReadFromMemory(bytes, 0, [&](BinaryReadTransfer& transfer) { behaviour.TransferRead(transfer); });
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Scripts& scripts = Start();
    if (size == 0)
        return 0;
    const size_t index = data[0] % ScriptFieldFuzz::kScriptClassCount;
    std::vector<uint8_t> bytes = scripts.engineFields[index];
    bytes.insert(bytes.end(), data + 1, data + size);
    MonoBehaviour& behaviour = *scripts.behaviours[index];
    Read(behaviour, bytes);

    std::vector<uint8_t> first;
    WriteObjectToMemory(behaviour, first, 0);
    MonoBehaviour& copy = *scripts.copies[index];
    if (!Read(copy, first))
        std::abort(); // the read of freshly written fields must consume them exactly
    std::vector<uint8_t> second;
    WriteObjectToMemory(copy, second, 0);
    if (second != first)
        std::abort();
    return 0;
}
