#pragma once
// What `fenra_build --describe` prints: the classes a source may name, and for one class each field with its
// type, its default and the names it takes, the short forms it takes, and what its importer reads.

#include "Tools/ContentBuilder/ClassCatalog.h"

#include <string>

/// One line a class the builder can make: "Light (108), a component".
std::string DescribeClassList(ClassCatalog& catalog);

/// The fields of one class (or script class, with the script runtime over the catalog's assemblies). False, with
/// the reason, for a name the builder knows no class of.
bool DescribeClass(ClassCatalog& catalog, const std::string& name, std::string& text, std::string& error);
