// Sound files come from outside the builder. Input: the file's bytes. The importer must refuse what the audio kit
// cannot read with an error, never succeed and fail at once, and never crash.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/ClassCatalog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool ImportAudioClip(ImportRequest& request);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    static ClassCatalog s_Catalog;
    std::string reason;
    const ClassLayout* layout = s_Catalog.Find(AudioClip::kClassID, reason);
    if (layout == nullptr)
        __builtin_trap();

    SourceFile file;
    file.displayPath = "Fuzz.yaml";
    SourceObject object;
    object.className = "AudioClip";
    object.classID = AudioClip::kClassID;
    object.localID = 1;
    object.layout = layout;
    object.value = MakeEmptyValue(layout->root);
    const std::vector<uint8_t> bytes(data, data + size);
    object.importPath = "fuzz.sound";
    BuildDiagnostics diagnostics;
    ImportRequest request(file, object, bytes, diagnostics);
    const bool imported = ImportAudioClip(request);
    if (imported == request.Failed())
        __builtin_trap(); // success and an error never come together
    return 0;
}
