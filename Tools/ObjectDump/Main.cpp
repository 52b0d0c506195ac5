// fenra_dump: an object file printed as the source text the content builder reads.
//   fenra_dump <object file> [<output.yaml>]
// Without an output path the text goes to standard output. "fenra_build --file" turns the text back into the
// same bytes. Exit status 0 on success, 1 when the file cannot be read or described, 2 for a wrong command line.

#include "Runtime/Utilities/Log.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "Tools/ContentBuilder/OutputCommit.h"
#include "Tools/ContentBuilder/ToolEngine.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    void PrintEngineMessage(const std::string& message, const std::string&, LogType type)
    {
        if (type != LogType::Log && type != LogType::Console)
            std::fprintf(stderr, "engine: %s\n", message.c_str());
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: fenra_dump <object file> [<output.yaml>]\n");
        return 2;
    }
    StartToolEngine();
    SetLogCallback(PrintEngineMessage, true);

    const std::string path = argv[1];
    ClassCatalog catalog;
    BuildDiagnostics diagnostics;
    std::vector<uint8_t> bytes;
    std::string text;
    bool dumped = false;
    if (!ReadWholeFile(path, bytes))
        diagnostics.Error(path, 0, std::string(), "cannot read the file");
    else
        dumped = DumpObjectFile(bytes, path, catalog, diagnostics, text);
    std::fputs(diagnostics.FormatAll().c_str(), stderr);
    if (!dumped)
        return 1;

    if (argc == 2)
    {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const std::filesystem::path target(argv[2]);
    OutputFile output;
    output.path = target.filename().string();
    output.bytes.assign(text.begin(), text.end());
    std::string error;
    CommitReport report;
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    if (!CommitOutputs(
            folder, {output}, [](const std::string&) { return false; }, error, report))
    {
        std::fprintf(stderr, "%s: error: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
