/*
 * Exercises File against real files in a temporary folder. The fixture makes that folder the base
 * directory, so a relative name given to File and the absolute path given to the standard streams
 * reach the same file. Content is prepared and checked through those streams, which keeps the
 * checks independent of the code under test. The wait between open attempts is replaced by a
 * recorder, so the retry tests run without delay, and a log recorder shows which failures are
 * reported and which stay silent.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Utilities/FileInternal.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
    // A missing file gives an empty string, just like an empty one, so tests that care about
    // existence check it separately.
    std::string Contents(const std::string& path)
    {
        std::ifstream stream(path, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes it,
    // so the file is complete on return. The path is not resolved against the base directory;
    // callers pass m_Folder / name.
    void Put(const std::string& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary) << contents;
    }

    // The buffer starts at count bytes and shrinks to what Read reports, so a short read gives a
    // shorter string and a failed one gives "". Asking for 10 bytes at offset 4 of "abcdef" gives
    // "ef".
    std::string ReadAt(File& file, int64_t offset, size_t count)
    {
        std::string buffer(count, '\0');
        buffer.resize(file.Read(offset, buffer.data(), count));
        return buffer;
    }

    // Records the waits between open attempts instead of sleeping, and can make a file appear after some of them.
    struct RetryRecorder
    {
        // Static because the hook is a plain function pointer and cannot carry an object with it.
        inline static std::vector<double> s_Sleeps;
        // The number of the wait during which the file appears. With 0 it never does, since the
        // count is at least 1 when compared.
        inline static int s_CreateAfterSleep = 0;
        inline static std::string s_PathToCreate;

        // The wait is recorded before the comparison, so the current one counts: with
        // s_CreateAfterSleep at 2 the file is written during the second wait, just before the
        // third attempt.
        static void Sleep(double seconds)
        {
            s_Sleeps.push_back(seconds);
            if (static_cast<int>(s_Sleeps.size()) == s_CreateAfterSleep)
                Put(s_PathToCreate, "late");
        }
    };

    // Each test gets a new fixture, but the base directory, the sleep hook and the recorder's
    // statics belong to the whole process. SetUp therefore resets them, and TearDown takes the
    // hook and the folder out again before the members are destroyed.
    class FileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            RetryRecorder::s_Sleeps.clear();
            RetryRecorder::s_CreateAfterSleep = 0;
            FileInternal::SetRetrySleep(RetryRecorder::Sleep);
            SetBaseDirectory(m_Folder.Path());
        }
        void TearDown() override
        {
            FileInternal::SetRetrySleep(nullptr);
            SetBaseDirectory("");
        }

        TemporaryFolder m_Folder;
        ScopedLogRecorder m_Log;
    };
} // namespace

TEST_F(FileTest, OpenModesReadWriteTruncateAndAppend)
{
    struct Case
    {
        FileMode mode;
        // nullptr means no file is there before the open.
        const char* existing;
        bool opens;
        int64_t positionAfterOpen;
        // The content after closing. For Read nothing is written, so it equals the existing text;
        // nullptr marks the cases that do not open.
        const char* afterWritingXY;
    };
    // ReadWrite starts at 0 without truncating, so "XY" replaces the first two bytes of "abc" and
    // leaves "XYc". Append starts at 3 and gives "abcXY".
    const Case cases[] = {
        {FileMode::Read, "abc", true, 0, "abc"},      {FileMode::Read, nullptr, false, 0, nullptr},
        {FileMode::Write, "abc", true, 0, "XY"},      {FileMode::Write, nullptr, true, 0, "XY"},
        {FileMode::ReadWrite, "abc", true, 0, "XYc"}, {FileMode::ReadWrite, nullptr, false, 0, nullptr},
        {FileMode::Append, "abc", true, 3, "abcXY"},  {FileMode::Append, nullptr, true, 0, "XY"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // Each case has its own name, so no case finds a file left by an earlier one.
        const std::string name = "mode" + std::to_string(index++);
        SCOPED_TRACE(name + (c.existing ? " existing" : " missing"));
        if (c.existing != nullptr)
            Put(m_Folder / name, c.existing);

        File file;
        ASSERT_EQ(file.Open(name, c.mode, FileOpenFlags::Silent), c.opens);
        if (!c.opens)
        {
            EXPECT_FALSE(IsFileCreated(name)) << "a failed open creates nothing";
            continue;
        }
        EXPECT_EQ(file.GetPath(), name);
        EXPECT_EQ(file.GetPosition(), c.positionAfterOpen);
        if (c.mode == FileMode::Read)
            EXPECT_EQ(ReadAt(file, 0, 16), "abc");
        else
            EXPECT_TRUE(file.Write("XY", 2));
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetPath(), "") << "closing forgets the path";
        // Checked only after Close, because written bytes may sit in the stream's buffer until
        // then.
        EXPECT_EQ(Contents(m_Folder / name), c.afterWritingXY);
    }
    EXPECT_TRUE(m_Log.Entries().empty()) << "silent opens log nothing";
}

TEST_F(FileTest, OpenFailureRetriesAndLogsUnlessSilent)
{
    struct Case
    {
        uint32_t flags;
        size_t expectedSleeps;
        bool logs;
    };
    const Case cases[] = {
        {FileOpenFlags::None, 0, true},
        {FileOpenFlags::Silent, 0, false},
        {FileOpenFlags::Retry, 4, true},
        {FileOpenFlags::Retry | FileOpenFlags::Silent, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // All cases share one test and so one recorder and one log; both must be emptied to count
        // for a single case.
        RetryRecorder::s_Sleeps.clear();
        m_Log.Clear();

        File file;
        EXPECT_FALSE(file.Open("missing/file.bin", FileMode::Read, c.flags));
        EXPECT_FALSE(file.IsOpen());
        // Five attempts have four waits of 0.2 s between them.
        EXPECT_EQ(RetryRecorder::s_Sleeps, std::vector<double>(c.expectedSleeps, 0.2));

        const std::vector<RecordedLogEntry> entries = m_Log.Entries();
        if (!c.logs)
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        // Exactly one message is expected even with Retry: the five attempts are reported once,
        // not each. The check must stop the test, because entries[0] is read next.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Failed to open file at path: missing/file.bin") << "the path as given";
        EXPECT_EQ(entries[0].file, "Runtime/Utilities/File");
        // The line is compared exactly, so a change in the line reported with this failure shows
        // up here.
        EXPECT_EQ(entries[0].line, 281);
        EXPECT_EQ(entries[0].mode, LogMode::Error);
    }
}

TEST_F(FileTest, RetryOpensAFileThatAppearsBetweenAttempts)
{
    // Attempts one and two fail, the second wait creates the file and the third attempt opens it.
    // The two failed attempts must leave no message.
    RetryRecorder::s_CreateAfterSleep = 2;
    RetryRecorder::s_PathToCreate = m_Folder / "late.bin";

    File file;
    ASSERT_TRUE(file.Open("late.bin", FileMode::Read, FileOpenFlags::Retry));
    EXPECT_EQ(RetryRecorder::s_Sleeps.size(), 2u) << "the third attempt finds it";
    EXPECT_EQ(ReadAt(file, 0, 8), "late");
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(FileTest, OpenClosesWhatWasOpenEvenWhenItFails)
{
    File file;
    ASSERT_TRUE(file.Open("first.bin", FileMode::Write));
    ASSERT_TRUE(file.Write("kept", 4));
    EXPECT_FALSE(file.Open("missing.bin", FileMode::Read, FileOpenFlags::Silent));
    EXPECT_FALSE(file.IsOpen());
    // The path is that of the latest attempt, although the attempt failed and no stream is open.
    EXPECT_EQ(file.GetPath(), "missing.bin");
    // The object is still alive here, so its destructor cannot have saved the bytes; the failing
    // Open must have closed the first stream.
    EXPECT_EQ(Contents(m_Folder / "first.bin"), "kept") << "the earlier stream was closed and flushed";
}

// The inner scope ends without a Close, so only the destructor can bring the buffered bytes to the
// file before it is checked.
TEST_F(FileTest, DestroyingAnOpenFileKeepsWhatWasWritten)
{
    {
        File file;
        ASSERT_TRUE(file.Open("unclosed.bin", FileMode::Write));
        ASSERT_TRUE(file.Write("buffered", 8));
    }
    EXPECT_EQ(Contents(m_Folder / "unclosed.bin"), "buffered");
}

TEST_F(FileTest, ReadsUpToTheEndAndKeepsThePositionThere)
{
    Put(m_Folder / "data.bin", "abcdef");
    File file;
    ASSERT_TRUE(file.Open("data.bin", FileMode::Read));

    EXPECT_EQ(ReadAt(file, 0, 2), "ab");
    EXPECT_EQ(file.GetPosition(), 2);
    EXPECT_EQ(ReadAt(file, 2, 2), "cd") << "reading on from where the last read ended";
    // Offset 4 of 6 leaves two bytes for a request of 10, and the position moves by the two bytes
    // read, not by the count asked for.
    EXPECT_EQ(ReadAt(file, 4, 10), "ef") << "fewer bytes than asked at the end";
    EXPECT_EQ(file.GetPosition(), 6);
    EXPECT_EQ(ReadAt(file, 6, 4), "");
    EXPECT_EQ(file.GetPosition(), 6) << "the end of the file is not an error";
    EXPECT_EQ(ReadAt(file, 1, 3), "bcd") << "an offset away from the position seeks";
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(FileTest, SeekReadAndWriteFailuresAnswerFalseOrZeroWithoutLogging)
{
    Put(m_Folder / "data.bin", "abcdef");
    char buffer[4];

    File reader;
    ASSERT_TRUE(reader.Open("data.bin", FileMode::Read));
    EXPECT_EQ(reader.Read(-5, buffer, 4), 0u) << "a seek before the start fails";
    EXPECT_EQ(reader.GetPosition(), -1);
    EXPECT_EQ(ReadAt(reader, 0, 3), "abc") << "an unknown position makes the next read seek again";
    EXPECT_FALSE(reader.Write("X", 1)) << "the stream is read-only";
    EXPECT_EQ(reader.GetPosition(), -1);
    // Offset 0 is valid, so here the write fails rather than the seek; the position becomes
    // unknown all the same.
    EXPECT_FALSE(reader.WriteAt(0, "X", 1));
    EXPECT_EQ(reader.GetPosition(), -1);
    // Failed writes must not spoil the stream for later reads.
    EXPECT_EQ(ReadAt(reader, 0, 6), "abcdef");

    File writer;
    ASSERT_TRUE(writer.Open("out.bin", FileMode::Write));
    EXPECT_FALSE(writer.WriteAt(-1, "X", 1));
    EXPECT_EQ(writer.GetPosition(), -1);
    EXPECT_EQ(writer.Read(0, buffer, 4), 0u) << "the stream is write-only";
    EXPECT_EQ(writer.GetPosition(), -1);
    // The position is unknown after the failed read, so this write has to seek first and then
    // counts from its own offset: 0 + 2 = 2.
    EXPECT_TRUE(writer.WriteAt(0, "ok", 2));
    EXPECT_EQ(writer.GetPosition(), 2);
    writer.Close();
    EXPECT_EQ(Contents(m_Folder / "out.bin"), "ok");

    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(FileTest, AccessWithoutAnOpenStreamIsLogged)
{
    File file;
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    // Lock answers false here but leaves no message, which is why only three entries are expected
    // below for four failing calls.
    EXPECT_FALSE(file.Lock(FileLockOperation::Shared, false));
    EXPECT_TRUE(file.Close()) << "closing a closed file is fine";

    // Write and WriteAt log the same text, so only the line tells which of them reported.
    struct Expected
    {
        const char* message;
        int32_t line;
    };
    const Expected expected[] = {
        {"Reading failed because the file was not opened", 376},
        {"Writing failed because the file was not opened", 407},
        {"Writing failed because the file was not opened", 449},
    };
    const std::vector<RecordedLogEntry> entries = m_Log.Entries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].message, expected[i].message);
        EXPECT_EQ(entries[i].file, "Runtime/Utilities/File");
        EXPECT_EQ(entries[i].line, expected[i].line);
    }
}

// The content goes from "abcdef" to "abXYef" after the first write and to "ZbXYef" after the
// second. Directions change without any seek by the caller, so File itself must make the
// positioning call that standard streams need in between.
TEST_F(FileTest, ReadingAndWritingMixOnOneStream)
{
    Put(m_Folder / "mixed.bin", "abcdef");
    File file;
    ASSERT_TRUE(file.Open("mixed.bin", FileMode::ReadWrite));
    EXPECT_EQ(ReadAt(file, 0, 2), "ab");
    EXPECT_TRUE(file.Write("XY", 2)) << "writes where the read ended";
    EXPECT_EQ(file.GetPosition(), 4);
    // The offset equals the position, so it is the change from writing to reading alone that calls
    // for repositioning.
    EXPECT_EQ(ReadAt(file, 4, 2), "ef");
    EXPECT_TRUE(file.WriteAt(0, "Z", 1));
    EXPECT_EQ(ReadAt(file, 1, 5), "bXYef");
    file.Close();
    EXPECT_EQ(Contents(m_Folder / "mixed.bin"), "ZbXYef");
}

TEST_F(FileTest, PositionsBeyondFourGigabytes)
{
    // This is 5368709123, above 2^32, so an offset cut to 32 bits would land elsewhere. The
    // int64_t is needed because 5 << 30 does not fit a 32-bit int.
    const int64_t farOffset = (int64_t{5} << 30) + 3;
    File file;
    ASSERT_TRUE(file.Open("sparse.bin", FileMode::Write));
    // Only three bytes are written; the gap before them reads as zeros and takes little room where
    // the file system supports sparse files.
    ASSERT_TRUE(file.WriteAt(farOffset, "far", 3));
    EXPECT_EQ(file.GetPosition(), farOffset + 3);
    file.Close();

    EXPECT_EQ(GetFileLength("sparse.bin"), farOffset + 3);
    ASSERT_TRUE(file.Open("sparse.bin", FileMode::Read));
    EXPECT_EQ(ReadAt(file, farOffset, 8), "far");
    EXPECT_EQ(file.GetPosition(), farOffset + 3);
    file.Close();
    EXPECT_TRUE(DeleteFileOrDirectory("sparse.bin"));
}

// Both objects live in one process, yet their locks must conflict: a lock belongs to the opening,
// not to the process.
TEST_F(FileTest, AdvisoryLocksBetweenTwoOpenings)
{
    Put(m_Folder / "locked.bin", "x");
    File holder;
    File other;
    ASSERT_TRUE(holder.Open("locked.bin", FileMode::Read));
    ASSERT_TRUE(other.Open("locked.bin", FileMode::Read));

    EXPECT_TRUE(holder.Lock(FileLockOperation::Exclusive, false));
    EXPECT_FALSE(other.Lock(FileLockOperation::Shared, false)) << "refused at once, not waited for";
    EXPECT_TRUE(holder.Lock(FileLockOperation::Unlock, false));

    EXPECT_TRUE(other.Lock(FileLockOperation::Shared, false));
    // Passing block is harmless here because a shared lock has nothing to wait for while the other
    // holder is also shared.
    EXPECT_TRUE(holder.Lock(FileLockOperation::Shared, true)) << "shared locks coexist";
    EXPECT_TRUE(holder.Lock(FileLockOperation::Unlock, false));
    // holder has released its lock, but other still has its shared one, and that refuses an
    // exclusive lock.
    EXPECT_FALSE(holder.Lock(FileLockOperation::Exclusive, false));
    EXPECT_FALSE(holder.Lock(5, false)) << "an unknown operation";
}

TEST_F(FileTest, WholeFileFunctions)
{
    // The length is given because the text contains zero bytes; without it the string would end
    // after "a".
    const std::string binary("a\0b\0c", 5);
    Put(m_Folder / "whole.bin", binary);

    EXPECT_EQ(GetFileLength("whole.bin"), 5);
    EXPECT_EQ(GetFileLength("missing.bin"), 0);

    std::string text = "untouched";
    EXPECT_FALSE(ReadStringFromFile(&text, "missing.bin"));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(ReadStringFromFile(&text, "whole.bin"));
    EXPECT_EQ(text, binary);
    Put(m_Folder / "empty.bin", "");
    // An empty file is a success with an empty string, unlike a missing file, which answers false
    // and leaves the string alone.
    EXPECT_TRUE(ReadStringFromFile(&text, "empty.bin"));
    EXPECT_EQ(text, "");

    char buffer[5] = {};
    EXPECT_TRUE(ReadFromFile("whole.bin", buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), binary.substr(0, 3));
    EXPECT_FALSE(ReadFromFile("whole.bin", buffer, 6)) << "the file is shorter";
    EXPECT_FALSE(ReadFromFile("missing.bin", buffer, 1));
    EXPECT_TRUE(m_Log.Entries().empty()) << "the readers log nothing";

    EXPECT_TRUE(WriteBytesToFile("new", 3, "whole.bin"));
    EXPECT_EQ(Contents(m_Folder / "whole.bin"), "new") << "written over, not appended";
    EXPECT_FALSE(WriteBytesToFile("new", 3, "no/such/folder.bin"));
    const std::vector<RecordedLogEntry> entries = m_Log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Failed to open file at path: no/such/folder.bin");
}

TEST_F(FileTest, ReadStringFromAFolderFailsWithoutTakingItsReportedSize)
{
    // A folder opens as a stream whose end lies near 2^63: the string must not be sized up front.
    ASSERT_TRUE(CreateDirectory("folder"));
    // Starts non-empty to show that this failure clears the string: the folder does open, and only
    // the reading falls short.
    std::string text = "before";
    EXPECT_FALSE(ReadStringFromFile(&text, "folder"));
    EXPECT_EQ(text, "") << "a short read empties the string";
}
