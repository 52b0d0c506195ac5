#pragma once
// DataFolderBuilder: the player's data folder made from a tree of text sources.
//
// The source tree (every "*.yaml" below its root; names are paths below the root):
// - "ProjectSettings.yaml": the global managers. Each one left out is written with its class's defaults.
// - the scenes: the files that the BuildSettings manager's "levels" lists, in build order.
// - every other file: assets, written into the shared-assets file of the first scene that uses them (directly or
//   through other assets; what only the managers use goes with the first scene). Unused assets are left out.
//
// The built-in resources come from a folder of their own, the same for every project: its list
// "BuiltinResources.yaml" (whose ids are the fixed path IDs the engine looks the objects up by) with the files it
// imports, named below that folder. The project's sources know the list as "BuiltinResources.yaml", so they may
// reference its objects ("BuiltinResources.yaml:10202") and use its shaders by name; no source of the project may
// take that name.
//
// The data folder:
// - "mainData": the global managers at path IDs 1 to 17 in manager-slot order (a slot whose class this build does
//   not have stays empty), then the first scene from path ID 18: its level managers in slot order, then its other
//   objects in source order;
// - "level%d" (0 for the second scene, and so on): a further scene from path ID 1, level managers first;
// - "sharedassets%d.assets" for every scene (0 for the first): its PreloadData at path ID 1 listing the file's
//   assets, then the assets from path ID 2, by source name and then source order;
// - "fenra default resources"; and the "Managed" folder with the assemblies given;
// - "Slide": every file below the source tree's "Slide" folder, copied as it is (the splash screen's pictures,
//   which the game reads as files); a file removed from the sources is removed here too;
// - beside any of those files whose objects stream their bytes (audio clips of stream mode 2), its streaming
//   resource image ("<file>.streamingResourceImage"), rebuilt, kept and removed with its file.
// References between files become external references by the names the engine opens them under.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/OutputCommit.h"

#include <string>
#include <vector>

namespace DataFolderNames
{
    constexpr const char* kProjectSettingsSource = "ProjectSettings.yaml";
    /// The list of the built-in resources folder, and the name the project's sources reference it by.
    constexpr const char* kBuiltinResourcesList = "BuiltinResources.yaml";
    constexpr const char* kMainData = "mainData";
    constexpr const char* kDefaultResources = "fenra default resources";
    /// The logical path the engine maps onto the built-in resources file.
    constexpr const char* kDefaultResourcesReference = "library/fenra default resources";
    constexpr const char* kManaged = "Managed";
    /// The folder copied file by file from the sources into the data folder.
    constexpr const char* kSlides = "Slide";

    std::string LevelFile(int index);
    std::string SharedAssetsFile(int index);
    /// A name of the form of LevelFile or SharedAssetsFile.
    bool IsSceneFileName(const std::string& name);
} // namespace DataFolderNames

struct DataFolderOptions
{
    std::string sourceRoot;
    std::string dataFolder;
    /// The built-in resources folder; empty builds the data folder without built-in resources (an empty
    /// "fenra default resources").
    std::string builtinFolder;
    /// Files copied into the data folder's "Managed" folder.
    std::vector<std::string> assemblies;
    /// Not empty: a probe build. The assembly joins the others and every scene gets one more object, "Game Probe",
    /// carrying its script class GameProbe, which reports each scene's outcome on standard output. Tests only.
    std::string probeAssembly;
};

/// Every object file of the data folder, built in memory from the source tree and the built-in resources folder
/// (empty: none). False when any source has an error.
bool BuildDataFolderFiles(const std::string& sourceRoot, const std::string& builtinFolder, ClassCatalog& catalog,
                          BuildDiagnostics& diagnostics, std::vector<OutputFile>& files);

/// Builds the files and writes what changed into the data folder; nothing is written when any source has an error.
/// Scene files of an earlier build that this one no longer makes are removed.
bool BuildDataFolder(const DataFolderOptions& options, ClassCatalog& catalog, BuildDiagnostics& diagnostics,
                     CommitReport& report);
