// Heightmap pictures come from outside the builder. Input: the file's bytes. The importer must refuse what is not
// a square greyscale PNG of a heightmap's side with an error, never succeed and fail at once, and never crash.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/ClassCatalog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool ImportTerrainData(ImportRequest& request);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    static ClassCatalog s_Catalog;
    std::string reason;
    const ClassLayout* layout = s_Catalog.Find(TerrainData::kClassID, reason);
    if (layout == nullptr)
        __builtin_trap();

    SourceFile file;
    file.displayPath = "Fuzz.yaml";
    SourceObject object;
    object.className = "TerrainData";
    object.classID = TerrainData::kClassID;
    object.localID = 1;
    object.layout = layout;
    object.value = MakeEmptyValue(layout->root);
    const std::vector<uint8_t> bytes(data, data + size);
    object.importPath = "fuzz.png";
    BuildDiagnostics diagnostics;
    ImportRequest request(file, object, bytes, diagnostics);
    const bool imported = ImportTerrainData(request);
    if (imported == request.Failed())
        __builtin_trap(); // success and an error never come together
    return 0;
}
