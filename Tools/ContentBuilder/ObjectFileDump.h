#pragma once
// The dump: an object file printed in the single-file source form, read through the engine's own file reader and
// decoded generically through each class's type tree. Building the printed text gives the same bytes again.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"

#include <cstdint>
#include <string>
#include <vector>

/// Prints the object file `bytes`. False, with the reasons, when the engine rejects the file or an object does not
/// follow its class's layout (its class unknown to this build, a stored size its class does not read).
bool DumpObjectFile(const std::vector<uint8_t>& bytes, const std::string& displayPath, ClassCatalog& catalog,
                    BuildDiagnostics& diagnostics, std::string& text);
