// Heightmap pictures come from outside the builder. Input: the file's bytes. The importer must refuse what is not
// a square greyscale PNG of a heightmap's side with an error, never succeed and fail at once, and never crash.
// An input whose first byte is odd is imported in place with a detail map as well: every file it names reads
// the rest of the bytes.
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
    const bool inPlace = size > 0 && (data[0] & 1) != 0;
    const std::vector<uint8_t> rest(inPlace ? data + 1 : data, data + size);
    static const std::string kInPlace = "{heightmap: fuzz.png, details: [fuzz.png]}";
    const std::vector<uint8_t> bytes = inPlace ? std::vector<uint8_t>(kInPlace.begin(), kInPlace.end()) : rest;
    if (inPlace)
        object.importInPlace = kInPlace;
    else
        object.importPath = "fuzz.png";
    BuildDiagnostics diagnostics;
    ImportRequest request(file, object, bytes, diagnostics,
                          [&rest](const std::string&, std::vector<uint8_t>& out, std::string&)
                          {
                              out = rest;
                              return true;
                          });
    const bool imported = ImportTerrainData(request);
    if (imported == request.Failed())
        __builtin_trap(); // success and an error never come together
    return 0;
}
