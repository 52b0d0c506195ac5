#pragma once
// Building object files from sources: the steps every build shares (checking a reference's target class,
// encoding an object and proving that the engine reads it back), and the build of one object file from a source
// in the single-file form, the inverse of the dump.

#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <string>
#include <vector>

/// Empty when a reference typed by `reference` may point at an object of `targetClassID` (laid out by
/// `targetLayout`, which tells the script a script component runs); otherwise why not.
std::string CheckReferenceTarget(const FieldLayout& reference, int32_t targetClassID, int32_t targetID,
                                 const ClassLayout* targetLayout);

/// The companion file beside an object file that holds the bytes its objects stream ("<file>" + suffix); the
/// engine looks for it when it opens the file.
constexpr const char* kStreamingImageSuffix = ".streamingResourceImage";

/// Reports, as an error on the object, a terrain's alpha texture in `file` whose size is not the terrain's alpha
/// map resolution, and a placed tree whose prototype index names none of its tree prototypes. The object's
/// references must still name local IDs.
void ReportTerrainAlphaTextures(const SourceFile& file, const SourceObject& object, BuildDiagnostics& diagnostics);

/// Encodes an object whose references are resolved and adds it to the writer under `pathID`. The engine's own
/// read pass must consume exactly the bytes (an error otherwise); a value that the class stores differently
/// when it reads it is reported as a warning on its field.
///
/// The object's streamed bytes (SourceObject::streamedField) are appended to `streamingImage`, each object's on a
/// 16-byte boundary, and the object holds their size and offset ("ri_size", "ri_offset") in place of the field.
/// Without an image they stay in the field.
bool EncodeSourceObject(const SourceFile& file, const SourceObject& object, int32_t pathID, ClassCatalog& catalog,
                        BuildDiagnostics& diagnostics, SerializedFileWriter& writer,
                        std::vector<uint8_t>* streamingImage = nullptr);

/// Builds the object file a single-file source describes: ids are path IDs, a reference names an id of the file or
/// "path:id" of an external file (appended to the listed externals when it is not among them).
bool BuildSingleObjectFile(SourceFile& source, ClassCatalog& catalog, BuildDiagnostics& diagnostics,
                           std::vector<uint8_t>& bytes);
/// Parses `text` in the single-file form, then builds it.
bool BuildSingleObjectFileFromText(const std::string& text, const std::string& displayPath, ClassCatalog& catalog,
                                   BuildDiagnostics& diagnostics, std::vector<uint8_t>& bytes);
