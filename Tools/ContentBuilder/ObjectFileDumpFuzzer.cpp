// Rate floor 300/s: every input is dumped, built from the dump and dumped again, each pass over the whole file.
// Dumps the input as an object file. Whatever dumps must build, and the built file must dump to the same text.

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The engine's classes, and a stand-in for every class of the table that has no code yet.
    ObjectTest::StartClassRegistry();
    static ClassCatalog s_Catalog;

    BuildDiagnostics diagnostics;
    const std::vector<uint8_t> bytes(data, data + size);
    std::string dumped;
    if (!DumpObjectFile(bytes, "file", s_Catalog, diagnostics, dumped))
        return 0;
    std::vector<uint8_t> built;
    if (!BuildSingleObjectFileFromText(dumped, "dumped", s_Catalog, diagnostics, built))
        std::abort(); // what the dump describes can be built
    std::string again;
    if (!DumpObjectFile(built, "file", s_Catalog, diagnostics, again) || again != dumped)
        std::abort(); // and is the same objects
    return 0;
}
