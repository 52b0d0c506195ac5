#pragma once
// Writing a build's files into its output folder, all or nothing, and only what changed.
//
// A file whose bytes equal what the folder already holds is not touched (its timestamp stays). The others are
// written to temporary names first; only when every one of them is complete are they renamed into place, so a
// failed write leaves the previous build as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct OutputFile
{
    /// Relative to the output folder, '/'-separated ("mainData", "Managed/FenraEngine.dll").
    std::string path;
    std::vector<uint8_t> bytes;
};

struct CommitReport
{
    /// Output files a build encoded from their sources; the others it carried over from the previous build.
    std::vector<std::string> rebuilt;
    std::vector<std::string> written;
    std::vector<std::string> unchanged;
    std::vector<std::string> removed;
};

/// Commits `outputs` into `folder` (created when missing). Afterwards every direct entry of the folder that the
/// outputs do not name and `isStale` picks is removed (files left by an earlier build that no longer exist).
/// False, with the reason, when a file cannot be written; nothing is renamed then.
bool CommitOutputs(const std::string& folder, const std::vector<OutputFile>& outputs,
                   const std::function<bool(const std::string& name)>& isStale, std::string& error,
                   CommitReport& report);

/// Replaces `folder` with a new folder in one step. The new folder is made beside it (named after it, with a
/// suffix): the outputs whose bytes differ from the previous folder's are written there, and every other entry of
/// the previous folder is linked in (not rewritten): the unchanged outputs, the files of `carriedOver` (outputs
/// this build did not make again; each must exist in the previous folder), and whatever is not the builder's,
/// except the entries `isStale` picks (asked of entries at any depth, by their '/'-separated path below the
/// folder; a folder it picks is dropped with its contents). When every output is unchanged and nothing is stale the
/// folder is left alone. False, with the reason, when any step fails: the previous folder is then untouched and the new
/// one removed.
bool CommitFolder(const std::string& folder, const std::vector<OutputFile>& outputs,
                  const std::vector<std::string>& carriedOver,
                  const std::function<bool(const std::string& name)>& isStale, std::string& error,
                  CommitReport& report);

/// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
