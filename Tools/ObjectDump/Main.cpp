// fenra_dump: an object file printed as the source text the content builder reads.
//   fenra_dump <object file> [<output.yaml>] [--flat] [--assembly <file>]...
// Without an output path the text goes to standard output. The text is written as a person writes a scene
// (components inside their game object, Euler angles, enum names) wherever that builds back into the same bytes;
// --flat prints every object at the top level with its stored numbers instead. Script components are printed by their
// scripts' fields, which the script runtime learns from the assemblies; their scripts may lie in object files beside
// the dumped one. "fenra_build --file" turns the text back into the same bytes. Exit status 0 on success, 1 when the
// file cannot be read or described, 2 for a wrong command line.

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
    std::vector<std::string> positional;
    std::vector<std::string> assemblies;
    bool unknownOption = false;
    DumpForm form = DumpForm::HandWritten;
    for (int i = 1; i < argc; i++)
    {
        const std::string argument = argv[i];
        if (argument == "--assembly" && i + 1 < argc)
            assemblies.push_back(argv[++i]);
        else if (argument == "--flat")
            form = DumpForm::Flat;
        else if (argument.starts_with("--"))
            unknownOption = true;
        else
            positional.push_back(argument);
    }
    if (unknownOption || (positional.size() != 1 && positional.size() != 2))
    {
        std::fprintf(stderr, "usage: fenra_dump <object file> [<output.yaml>] [--flat] [--assembly <file>]...\n");
        return 2;
    }
    StartToolEngine();
    SetLogCallback(PrintEngineMessage, true);

    const std::string path = positional[0];
    ClassCatalog catalog;
    catalog.SetScriptAssemblies(assemblies);
    BuildDiagnostics diagnostics;
    std::vector<uint8_t> bytes;
    std::string text;
    bool dumped = false;
    if (!ReadWholeFile(path, bytes))
        diagnostics.Error(path, 0, std::string(), "cannot read the file");
    else
        dumped = DumpObjectFile(bytes, path, catalog, diagnostics, text, form);
    std::fputs(diagnostics.FormatAll().c_str(), stderr);
    if (!dumped)
        return 1;

    if (positional.size() == 1)
    {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    const std::filesystem::path target(positional[1]);
    OutputFile output;
    output.path = target.filename().string();
    output.bytes.assign(text.begin(), text.end());
    std::string error;
    CommitReport report;
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    if (!CommitOutputs(
            folder, {output}, [](const std::string&) { return false; }, error, report))
    {
        std::fprintf(stderr, "%s: error: %s\n", positional[1].c_str(), error.c_str());
        return 1;
    }
    return 0;
}
