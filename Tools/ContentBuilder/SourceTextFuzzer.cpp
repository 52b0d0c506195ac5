// Rate floor 100/s: every input is built, dumped and built again, each pass over the whole text.
// Builds the input as a single-file source. Whatever builds must dump, flat and in the hand-written forms, and
// each dump must build the same bytes.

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
    std::vector<uint8_t> bytes;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!BuildSingleObjectFileFromText(text, "input", s_Catalog, diagnostics, bytes))
        return 0;
    std::string dumped;
    if (!DumpObjectFile(bytes, "built", s_Catalog, diagnostics, dumped))
        std::abort(); // every file the builder makes can be described
    std::vector<uint8_t> rebuilt;
    if (!BuildSingleObjectFileFromText(dumped, "dumped", s_Catalog, diagnostics, rebuilt) || rebuilt != bytes)
        std::abort(); // the dump is the same file
    // So is the dump in the forms a person writes.
    std::string handWritten;
    if (!DumpObjectFile(bytes, "built", s_Catalog, diagnostics, handWritten, DumpForm::HandWritten))
        std::abort();
    rebuilt.clear();
    if (!BuildSingleObjectFileFromText(handWritten, "written", s_Catalog, diagnostics, rebuilt) || rebuilt != bytes)
        std::abort();
    return 0;
}
