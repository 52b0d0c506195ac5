/*
 * Checks how CommitOutputs takes a real temporary folder from one build's files to the next: what
 * it writes, leaves alone or removes, and what remains after a failure. Output makes the in-memory
 * files to commit, a predicate on the name marks other entries as stale, and the folder is then
 * read back and compared with the expected state. In the failure test the first commit must
 * succeed, because it lays down the bytes that have to survive the second.
 */
#include "Tools/ContentBuilder/OutputCommit.h"

#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{

    OutputFile Output(const std::string& path, const std::string& text)
    {
        return {path, std::vector<uint8_t>(text.begin(), text.end())};
    }

    std::string ReadText(const TemporaryFolder& folder, const std::string& name)
    {
        const std::vector<uint8_t> bytes = ContentTest::ReadBytes(folder / name);
        return std::string(bytes.begin(), bytes.end());
    }

    bool NothingIsStale(const std::string&)
    {
        return false;
    }

    TEST(OutputCommitTest, AFileThatCannotBeWrittenLeavesThePreviousBuildAndNoTemporaries)
    {
        TemporaryFolder folder;
        std::string error;
        CommitReport report;
        ASSERT_TRUE(CommitOutputs(folder.Path(), {Output("mainData", "old")}, NothingIsStale, error, report)) << error;
        // "Managed" is a file now, so nothing can be written below it; mainData's new bytes were already complete.
        folder.Write("Managed", "in the way");

        EXPECT_FALSE(CommitOutputs(folder.Path(), {Output("mainData", "new"), Output("Managed/Game.dll", "assembly")},
                                   NothingIsStale, error, report));
        // The message must carry the whole output name, not just the folder that blocked it.
        EXPECT_NE(error.find("Managed/Game.dll"), std::string::npos) << error;
        // One failed file holds back the whole set, so a good file beside it must not replace the
        // old one.
        EXPECT_EQ(ReadText(folder, "mainData"), "old");
        // The list is exact, so a temporary left by the failed commit would show up as an extra
        // entry.
        EXPECT_EQ(folder.Files(), (std::vector<std::string>{"Managed", "mainData"}));
    }

    TEST(OutputCommitTest, OnlyChangedFilesAreWrittenAndOnlyStaleOrLeftoverEntriesRemoved)
    {
        TemporaryFolder folder;
        folder.Write("same", "same bytes");
        folder.Write("changed", "before");
        folder.Write("level3", "a scene an earlier build made");
        folder.Write("notes.txt", "not the builder's");
        folder.Write("mainData.fenra-tmp", "left by a build that was stopped");

        std::string error;
        CommitReport report;
        // Matches level3 but neither notes.txt nor mainData.fenra-tmp, so the leftover's removal
        // has to come from CommitOutputs itself.
        const auto isScene = [](const std::string& name) { return name.starts_with("level"); };
        ASSERT_TRUE(CommitOutputs(folder.Path(), {Output("same", "same bytes"), Output("changed", "after")}, isScene,
                                  error, report))
            << error;
        EXPECT_EQ(report.written, std::vector<std::string>{"changed"});
        EXPECT_EQ(report.unchanged, std::vector<std::string>{"same"});
        // The order of removal is not part of the check, so the names are sorted before they are
        // compared.
        std::sort(report.removed.begin(), report.removed.end());
        EXPECT_EQ(report.removed, (std::vector<std::string>{"level3", "mainData.fenra-tmp"}));
        EXPECT_EQ(folder.Files(), (std::vector<std::string>{"changed", "notes.txt", "same"}));
        EXPECT_EQ(ReadText(folder, "changed"), "after");
    }
} // namespace
