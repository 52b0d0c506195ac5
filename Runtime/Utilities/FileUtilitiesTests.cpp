/*
 * Exercises the path and folder functions on a real temporary folder that serves as the base
 * directory. Relative names go to the functions under test, while the absolute m_Folder paths go
 * to the standard stream and POSIX calls that prepare or inspect the same entries. The lock test
 * also needs File as the holder that the probe runs into. Base directory and folder queries are
 * process-wide, so they are put back after each test.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "Runtime/Utilities/File.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The stream is a temporary that closes at the end of the statement, so the content is on file
    // when the next call looks for it.
    void PutFile(const std::string& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary) << contents;
    }

    // Uses lstat so that a link counts as existing even when its target is gone; a link left
    // behind by a deletion would be noticed.
    bool Exists(const std::string& path)
    {
        struct stat status;
        return lstat(path.c_str(), &status) == 0;
    }

    class FileUtilitiesTest : public ::testing::Test
    {
    protected:
        void SetUp() override { SetBaseDirectory(m_Folder.Path()); }
        void TearDown() override
        {
            SetBaseDirectory("");
            // A default object holds three null pointers, which brings back the state before any
            // platform layer installed its queries.
            SetApplicationFolderQueries(ApplicationFolderQueries());
        }

        TemporaryFolder m_Folder;
    };
} // namespace

TEST_F(FileUtilitiesTest, RelativePathsResolveAgainstTheBaseDirectory)
{
    struct Case
    {
        const char* base;
        const char* path;
        const char* expected;
    };
    // The cases cover the joining rules: an absolute path ignores the base, a trailing slash on
    // the base is not doubled, an empty path gives the base itself and an empty base leaves the
    // path relative.
    const Case cases[] = {
        {"/data", "/etc/absolute", "/etc/absolute"},
        {"/data", "mainData", "/data/mainData"},
        {"/data/", "mainData", "/data/mainData"},
        {"/data", "", "/data"},
        {"", "mainData", "mainData"},
    };
    for (const Case& c : cases)
    {
        SetBaseDirectory(c.base);
        EXPECT_EQ(GetBaseDirectory(), c.base);
        EXPECT_EQ(MakeAbsolutePath(c.path), c.expected) << "base \"" << c.base << "\", path \"" << c.path << "\"";
    }
}

TEST_F(FileUtilitiesTest, TellsFilesFromFolders)
{
    PutFile(m_Folder / "file.bin", "x");
    // Made with mkdir directly, so this test does not depend on CreateDirectory.
    ASSERT_EQ(mkdir((m_Folder / "folder").c_str(), 0755), 0);

    EXPECT_TRUE(IsFileCreated("file.bin"));
    EXPECT_FALSE(IsDirectoryCreated("file.bin"));
    EXPECT_TRUE(IsDirectoryCreated("folder"));
    EXPECT_FALSE(IsFileCreated("folder"));
    EXPECT_FALSE(IsFileCreated("missing"));
    EXPECT_FALSE(IsDirectoryCreated("missing"));
    EXPECT_TRUE(IsFileCreated(m_Folder / "file.bin")) << "absolute paths work as well";
}

TEST_F(FileUtilitiesTest, CreateDirectory)
{
    PutFile(m_Folder / "file.bin", "x");
    EXPECT_FALSE(CreateDirectory("file.bin")) << "a file stands there";
    EXPECT_TRUE(IsFileCreated("file.bin"));

    EXPECT_TRUE(CreateDirectory("new"));
    EXPECT_TRUE(IsDirectoryCreated("new"));
    struct stat status;
    ASSERT_EQ(stat((m_Folder / "new").c_str(), &status), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once. The system
    // removes its bits from the requested mode: a mask of 022 leaves 0755, one of 077 leaves 0700.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0755 & ~mask);

    EXPECT_TRUE(CreateDirectory("new")) << "an existing folder is fine";
    EXPECT_FALSE(CreateDirectory("missing/child")) << "the parent must exist";
    EXPECT_FALSE(IsDirectoryCreated("missing"));
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveCreatesMissingParentsInOrder)
{
    // Part of the path exists beforehand, so the recursion has to stop at "first" and build only
    // the two levels below it.
    ASSERT_TRUE(CreateDirectory("first"));
    EXPECT_TRUE(CreateDirectoryRecursive("first/second/third"));
    EXPECT_TRUE(IsDirectoryCreated("first/second"));
    EXPECT_TRUE(IsDirectoryCreated("first/second/third"));

    EXPECT_TRUE(CreateDirectoryRecursive(m_Folder / "x/y/z")) << "absolute paths";
    EXPECT_TRUE(IsDirectoryCreated("x/y/z"));
    EXPECT_TRUE(CreateDirectoryRecursive("x/y/z")) << "everything exists already";

    PutFile(m_Folder / "file.bin", "x");
    // The recursion reaches "file.bin", whose parent exists, but CreateDirectory refuses a name
    // taken by a file, and that false ends the outer call too.
    EXPECT_FALSE(CreateDirectoryRecursive("file.bin/below"));

    // Without a base the bare name has no parent that can be opened and no slash to cut at.
    SetBaseDirectory("");
    EXPECT_FALSE(CreateDirectoryRecursive("noslash-and-no-parent")) << "nothing left to create it under";
}

TEST_F(FileUtilitiesTest, DeleteFileOrDirectoryRemovesTreesButNotLinkTargets)
{
    const std::string outside = m_Folder / "outside";
    ASSERT_TRUE(CreateDirectoryRecursive("outside"));
    PutFile(outside + "/precious.txt", "keep me");

    ASSERT_TRUE(CreateDirectoryRecursive("tree/a/b"));
    PutFile(m_Folder / "tree/top.txt", "1");
    PutFile(m_Folder / "tree/a/b/deep.txt", "2");
    // The link points at a folder outside the tree, so a deletion that followed it would remove
    // precious.txt.
    ASSERT_EQ(symlink(outside.c_str(), (m_Folder / "tree/a/link").c_str()), 0);

    EXPECT_TRUE(DeleteFileOrDirectory("tree"));
    EXPECT_FALSE(Exists(m_Folder / "tree"));
    EXPECT_TRUE(IsFileCreated("outside/precious.txt")) << "the link was removed, not followed";

    EXPECT_TRUE(DeleteFileOrDirectory("outside/precious.txt"));
    EXPECT_FALSE(Exists(outside + "/precious.txt"));
    // Nothing to delete counts as a failure, not as success.
    EXPECT_FALSE(DeleteFileOrDirectory("missing"));
}

TEST_F(FileUtilitiesTest, GetFolderContentsSkipsIgnoredNamesAndJoinsWithTheFolderAsGiven)
{
    ASSERT_TRUE(CreateDirectoryRecursive("data/sub"));
    // Four of these names are to be left out. "tmp" is kept although "scratch.TMP" is not: the
    // word alone, without a dot before it, is an ordinary name.
    for (const char* name : {"a.txt", ".hidden", "CVS", "backup~", "scratch.TMP", "tmp"})
        PutFile(m_Folder / "data/" + name, "x");

    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContents("data", contents));
    EXPECT_EQ(contents, (std::set<std::string>{"data/a.txt", "data/sub", "data/tmp"}));

    std::set<std::string> withSlash{"already/there"};
    // The trailing slash must not be doubled in the joined paths, and the set is not cleared
    // first.
    EXPECT_TRUE(GetFolderContents("data/", withSlash));
    EXPECT_EQ(withSlash, (std::set<std::string>{"already/there", "data/a.txt", "data/sub", "data/tmp"}))
        << "entries are added to what the set held";

    std::set<std::string> none;
    EXPECT_FALSE(GetFolderContents("missing", none));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileUtilitiesTest, IsPathLockedSeesExclusiveLocksAtAnyDepth)
{
    ASSERT_TRUE(CreateDirectoryRecursive("cache/entry/deeper"));
    PutFile(m_Folder / "cache/entry/deeper/bundle.bin", "x");
    PutFile(m_Folder / "cache/free.bin", "y");

    EXPECT_FALSE(IsPathLocked("cache"));
    EXPECT_FALSE(IsPathLocked("cache/free.bin"));
    EXPECT_FALSE(IsPathLocked("missing"));

    // The holder is in the same process as the probe, but IsPathLocked opens the file anew, so the
    // two locks still conflict.
    File holder;
    ASSERT_TRUE(holder.Open("cache/entry/deeper/bundle.bin", FileMode::Read));
    ASSERT_TRUE(holder.Lock(FileLockOperation::Exclusive, false));
    EXPECT_TRUE(IsPathLocked("cache/entry/deeper/bundle.bin"));
    // The locked file lies two folders further down, so the answer has to come up through each
    // level of the recursion.
    EXPECT_TRUE(IsPathLocked("cache"));
    EXPECT_FALSE(IsPathLocked("cache/free.bin"));

    // The same opening changes its exclusive lock into a shared one, with no unlock between.
    ASSERT_TRUE(holder.Lock(FileLockOperation::Shared, false));
    EXPECT_TRUE(IsPathLocked("cache")) << "a shared lock also refuses the exclusive probe";

    ASSERT_TRUE(holder.Lock(FileLockOperation::Unlock, false));
    EXPECT_FALSE(IsPathLocked("cache"));
    EXPECT_TRUE(holder.Lock(FileLockOperation::Exclusive, false)) << "the probe released what it took";
}

TEST_F(FileUtilitiesTest, ApplicationFoldersComeFromThePlatformAndAreCreated)
{
    // The missing bundle path is joined as an empty string, which leaves the relative "Data"; the
    // other two answer empty and create nothing.
    EXPECT_EQ(GetApplicationDataPath(), "Data") << "no bundle path known yet";
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(GetTemporaryCachePath(), "");

    // Static because the queries are plain function pointers: a lambda converts to one only when
    // it captures nothing, and statics can be used without capture.
    static std::string s_Documents;
    static std::string s_Caches;
    s_Documents = m_Folder / "share/app";
    PutFile(m_Folder / "blocker", "a file where the caches folder's parent should be");
    // The parent is a regular file, so no folder can be created below it and the query's answer
    // must be turned into an empty path.
    s_Caches = m_Folder / "blocker/cache";

    ApplicationFolderQueries queries;
    queries.bundlePath = [] { return std::string("/opt/game"); };
    queries.documentsFolder = [] { return s_Documents; };
    queries.cachesFolder = [] { return s_Caches; };
    SetApplicationFolderQueries(queries);

    EXPECT_EQ(GetApplicationDataPath(), "/opt/game/Data");
    EXPECT_EQ(GetPersistentDataPath(), s_Documents);
    // Neither "share" nor "app" existed before, so the getter must have created the parent as
    // well.
    EXPECT_TRUE(IsDirectoryCreated(s_Documents)) << "created on first use";
    EXPECT_EQ(GetTemporaryCachePath(), "") << "a folder that cannot be created is reported as none";
}
