// fenra_build: the content builder.
//   fenra_build <source folder> <data folder> [--builtin <folder>] [--assembly <file>]...
//       the player's data folder from a source tree, with the built-in resources of the folder given (by default
//       "BuiltinResources" beside this program)
//   fenra_build --file <source.yaml> <object file> [--assembly <file>]...   one object file from a single-file source
//   fenra_build --lint <level, scene or folder>... [--assembly <file>]...   checks level descriptions (and the
//       stages of hand-written scenes), writing nothing
//   fenra_build --probe <assembly> <source folder> <data folder> [...]   the data folder with one more object in
//       every scene, carrying the script class GameProbe of the assembly (tests only: it reports each scene's
//       outcome on standard output)
//   fenra_build --describe [<class>] [--assembly <file>]...   the classes a source may name, or one class's fields
//       with their types, defaults and names, its short forms and what its importer takes (a script class too)
// Script components are laid out by their scripts, which the script runtime finds in the assemblies; in the
// single-file form their scripts may lie in object files beside the output.
// Messages go to standard error as "file:line: error: object, field: message"; the exit status is 0 on success,
// 1 when a source has an error (nothing is written then) and 2 for a wrong command line.

#include "Runtime/Utilities/Log.h"
#include "Tools/ContentBuilder/ClassDescription.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/LevelLint.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ToolEngine.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Laying out script components starts the Mono runtime, which keeps its metadata, JIT and thread tables until the
// process ends and frees none of them at exit; only allocations made inside the runtime library are exempt from
// leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

namespace
{
    void PrintEngineMessage(const std::string& message, const std::string&, LogType type)
    {
        if (type != LogType::Log && type != LogType::Console)
            std::fprintf(stderr, "engine: %s\n", message.c_str());
    }

    int Usage()
    {
        std::fprintf(stderr, "usage: fenra_build <source folder> <data folder> [--builtin <folder>] "
                             "[--assembly <file>]...\n"
                             "       fenra_build --file <source.yaml> <object file> [--assembly <file>]...\n"
                             "       fenra_build --lint <level, scene or folder>... [--assembly <file>]...\n"
                             "       fenra_build --probe <assembly> <source folder> <data folder> [--builtin <folder>] "
                             "[--assembly <file>]...\n"
                             "       fenra_build --describe [<class>] [--assembly <file>]...\n");
        return 2;
    }

    /// The built-in resources installed beside this program.
    std::string InstalledBuiltinFolder()
    {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return "BuiltinResources";
        return (program.parent_path() / "BuiltinResources").string();
    }

    int Finish(const BuildDiagnostics& diagnostics, bool succeeded)
    {
        std::fputs(diagnostics.FormatAll().c_str(), stderr);
        return succeeded ? 0 : 1;
    }

    int BuildOneFile(const std::string& sourcePath, const std::string& outputPath,
                     const std::vector<std::string>& assemblies)
    {
        ClassCatalog catalog;
        catalog.SetScriptAssemblies(assemblies);
        const std::filesystem::path outputFolder = std::filesystem::path(outputPath).parent_path();
        catalog.SetObjectFileFolder(outputFolder.empty() ? std::string(".") : outputFolder.string());
        BuildDiagnostics diagnostics;
        std::vector<uint8_t> text;
        if (!ReadWholeFile(sourcePath, text))
        {
            diagnostics.Error(sourcePath, 0, std::string(), "cannot read the file");
            return Finish(diagnostics, false);
        }
        const std::filesystem::path target(outputPath);
        OutputFile output;
        output.path = target.filename().string();
        if (!BuildSingleObjectFileFromText(std::string(text.begin(), text.end()), sourcePath, catalog, diagnostics,
                                           output.bytes))
            return Finish(diagnostics, false);
        std::string error;
        CommitReport report;
        const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
        if (!CommitOutputs(
                folder, {output}, [](const std::string&) { return false; }, error, report))
        {
            diagnostics.Error(outputPath, 0, std::string(), error);
            return Finish(diagnostics, false);
        }
        return Finish(diagnostics, true);
    }
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    StartToolEngine();
    SetLogCallback(PrintEngineMessage, true);

    DataFolderOptions options;
    std::vector<std::string> positional;
    bool singleFile = false;
    bool lint = false;
    bool describe = false;
    for (size_t i = 0; i < arguments.size(); i++)
    {
        if (arguments[i] == "--assembly" && i + 1 < arguments.size())
            options.assemblies.push_back(arguments[++i]);
        else if (arguments[i] == "--probe" && i == 0 && i + 1 < arguments.size())
            options.probeAssembly = arguments[++i];
        else if (arguments[i] == "--builtin" && i + 1 < arguments.size())
            options.builtinFolder = arguments[++i];
        else if (arguments[i] == "--file" && i == 0)
            singleFile = true;
        else if (arguments[i] == "--lint" && i == 0)
            lint = true;
        else if (arguments[i] == "--describe" && i == 0)
            describe = true;
        else if (arguments[i].starts_with("--"))
            return Usage();
        else
            positional.push_back(arguments[i]);
    }
    if (lint)
    {
        if (positional.empty())
            return Usage();
        ClassCatalog catalog;
        catalog.SetScriptAssemblies(options.assemblies);
        BuildDiagnostics diagnostics;
        return Finish(diagnostics, LintLevels(positional, catalog, diagnostics));
    }
    if (describe)
    {
        if (positional.size() > 1)
            return Usage();
        ClassCatalog catalog;
        catalog.SetScriptAssemblies(options.assemblies);
        std::string text;
        std::string error;
        if (positional.empty())
            text = DescribeClassList(catalog);
        else if (!DescribeClass(catalog, positional[0], text, error))
        {
            std::fprintf(stderr, "fenra_build: %s\n", error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (positional.size() != 2)
        return Usage();
    if (singleFile)
        return BuildOneFile(positional[0], positional[1], options.assemblies);
    options.sourceRoot = positional[0];
    options.dataFolder = positional[1];
    if (options.builtinFolder.empty())
        options.builtinFolder = InstalledBuiltinFolder();

    ClassCatalog catalog;
    BuildDiagnostics diagnostics;
    CommitReport report;
    const bool built = BuildDataFolder(options, catalog, diagnostics, report);
    if (built)
        std::printf("fenra_build: %zu files written, %zu unchanged, %zu removed\n", report.written.size(),
                    report.unchanged.size(), report.removed.size());
    return Finish(diagnostics, built);
}
