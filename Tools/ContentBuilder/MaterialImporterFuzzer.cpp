// Material sources are text from outside the builder. Input: the material's in-place import map, as YAML text.
// The importer must refuse what it cannot build with an error, never succeed and fail at once, and never crash.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/FieldValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool ImportMaterial(ImportRequest& request);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    static ClassCatalog s_Catalog;
    std::string reason;
    const ClassLayout* layout = s_Catalog.Find(Material::kClassID, reason);
    if (layout == nullptr)
        __builtin_trap();

    SourceFile file;
    file.displayPath = "Fuzz.yaml";
    SourceObject object;
    object.className = "Material";
    object.classID = Material::kClassID;
    object.localID = 1;
    object.layout = layout;
    object.value = MakeEmptyValue(layout->root);
    const std::vector<uint8_t> bytes(data, data + size);
    object.importInPlace = std::string(bytes.begin(), bytes.end());
    if (object.importInPlace.empty())
        object.importInPlace = "{}";
    BuildDiagnostics diagnostics;
    ImportRequest request(file, object, bytes, diagnostics);
    const bool imported = ImportMaterial(request);
    if (imported == request.Failed())
        __builtin_trap(); // success and an error never come together
    return 0;
}
