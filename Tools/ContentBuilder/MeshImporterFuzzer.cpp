// OBJ files come from outside the builder, and in-place imports from the sources. Input: the file's bytes, or,
// when they start with '{', the map of an import given in place (a shape or inline lists). The importer must
// refuse bad input with an error, and every mesh it builds must pass the engine's own after-load checks.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/ClassCatalog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool ImportMesh(ImportRequest& request);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    static ClassCatalog s_Catalog;
    std::string reason;
    const ClassLayout* layout = s_Catalog.Find(Mesh::kClassID, reason);
    if (layout == nullptr)
        __builtin_trap();

    SourceFile file;
    file.displayPath = "Fuzz.yaml";
    SourceObject object;
    object.className = "Mesh";
    object.classID = Mesh::kClassID;
    object.localID = 1;
    object.layout = layout;
    object.value = MakeEmptyValue(layout->root);
    const std::vector<uint8_t> bytes(data, data + size);
    if (size > 0 && data[0] == '{')
        object.importInPlace.assign(bytes.begin(), bytes.end());
    else
        object.importPath = "fuzz.obj";
    BuildDiagnostics diagnostics;
    ImportRequest request(file, object, bytes, diagnostics);
    const bool imported = ImportMesh(request);
    if (imported == request.Failed())
        __builtin_trap(); // success and an error never come together
    return 0;
}
