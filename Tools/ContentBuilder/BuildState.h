#pragma once
// BuildState: what a data folder was built from, kept in the folder itself (kFileName) so that it is replaced in
// the same step as the files it describes. A rebuild compares it with the sources by content hash: when nothing
// changed nothing is parsed, and otherwise an output file whose inputs are all unchanged is carried over instead
// of being built again.
//
// The file is text, one record a line ("<kind> <fields...> <path>", the path last so it may hold spaces). A file
// that does not read as a whole (another version, damage) is ignored and the next build is a full one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BuildStateInput
{
    std::string hash;
    /// Outside files the source's importers read, path below the source root -> content hash.
    std::map<std::string, std::string> imports;
};

struct BuildStateOutput
{
    /// The hash of the file's bytes.
    std::string hash;
    uint64_t size = 0;
    /// The hash of everything the file was built from.
    std::string key;
};

struct BuildState
{
    static constexpr const char* kFileName = ".fenra-build-state";

    /// Who built the folder: the builder's own identity (see BuilderIdentity).
    std::string builder;
    /// Source files by path below the source root.
    std::map<std::string, BuildStateInput> sources;
    /// Output files by path below the data folder.
    std::map<std::string, BuildStateOutput> outputs;

    /// False when the text is not a whole state of this version (the state is then empty).
    bool Parse(const std::string& text);
    /// The text; empty when a path cannot be recorded (a line break in it), so that no state is kept.
    std::string Format() const;
};

/// Identifies the running builder: a rebuilt builder may build the same sources differently.
const std::string& BuilderIdentity();
