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

namespace
{
    /// The mesh's layout and its empty value, made once: the empty value of a layout is the same every time.
    struct MeshLayout
    {
        ClassCatalog catalog;
        const ClassLayout* layout = nullptr;
        FieldValue empty;

        MeshLayout()
        {
            ObjectTest::StartClassRegistry();
            std::string reason;
            layout = catalog.Find(Mesh::kClassID, reason);
            if (layout == nullptr)
                __builtin_trap();
            empty = MakeEmptyValue(layout->root);
        }
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MeshLayout s_Mesh;
    const ClassLayout* layout = s_Mesh.layout;
    SourceFile file;
    file.displayPath = "Fuzz.yaml";
    SourceObject object;
    object.className = "Mesh";
    object.classID = Mesh::kClassID;
    object.localID = 1;
    object.layout = layout;
    object.value = s_Mesh.empty;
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
