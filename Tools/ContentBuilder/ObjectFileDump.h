#pragma once
// The dump: an object file printed in the single-file source form, read through the engine's own file reader and
// decoded generically through each class's type tree. Building the printed text gives the same bytes again.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"

#include <cstdint>
#include <string>
#include <vector>

enum class DumpForm
{
    /// Every object at the top level with its own fields, rotations as quaternions and enums as numbers: the
    /// form that tools reading a dump expect.
    Flat,
    /// As a person writes a scene: components inside their game object, rotations as Euler angles and enums by
    /// name, wherever these build back into the same bytes.
    HandWritten,
};

/// Prints the object file `bytes`. False, with the reasons, when the engine rejects the file or an object does not
/// follow its class's layout (its class unknown to this build, a stored size its class does not read).
bool DumpObjectFile(const std::vector<uint8_t>& bytes, const std::string& displayPath, ClassCatalog& catalog,
                    BuildDiagnostics& diagnostics, std::string& text, DumpForm form = DumpForm::Flat);
