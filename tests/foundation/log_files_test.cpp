/*
 * Exercises the log file helpers and the shared message buffer inside a temporary directory. The
 * fixture points the user root at that directory before each test, so log paths resolve there.
 * Afterwards it closes the registered logs, resets the root and clears the message buffer, because
 * this state lives outside the fixture and would carry over into the next test. A variadic helper
 * turns ordinary calls into the va_list calls that the formatters take.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/LogFiles.h"
#include "platform/Roots.h"
#include "support/TestSupport.h"

namespace {

// The attribute lets the compiler check the arguments from the third on against the format in the
// second. It sits on a separate declaration because GCC rejects it after the parameter list of a
// definition.
const char* Message(const char* prefix, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* Message(const char* prefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A null prefix picks the overload without one. The result is held in a local because va_end
    // has to run before the return.
    const char* result = prefix ? WriteToMessage(prefix, format, args) : WriteToMessage(format, args);
    va_end(args);
    return result;
}

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { tvk::platform::SetUserRoot(m_root.path().string()); }
    void TearDown() override
    {
        // Runs before m_root is destroyed, so no registered log is still open when the directory
        // goes.
        for (size_t i = 0; i < size_t(tvk::LogFileId::Count); ++i) tvk::CloseLogFile(tvk::LogFileId(i));
        tvk::platform::SetUserRoot("");
        tvk::ClearMessage();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_root.path() / name); }

    tvk::test::TempDir m_root;
};

}  // namespace

TEST_F(LogFilesTest, RemoveAllLogFilesDeletesTheLogsAndTheirNumberedCopies)
{
    const char* logs[] = {"!.log", "!mem.log", "!mem_int.log", "!mem_ext.log"};
    for (const char* log : logs) {
        m_root.write(log, "text");
        for (int copy = 1; copy <= 5; ++copy) m_root.write(std::string(log) + "_" + std::to_string(copy), "old");
    }
    m_root.write("!.log_6", "not a copy the game makes");
    m_root.write("profile.sav", "kept");

    // An open, registered log is closed before its file goes.
    FILE* open_log = std::fopen(tvk::LogFilePath(tvk::LogFileId::Memory).c_str(), "a");
    ASSERT_NE(open_log, nullptr);
    // From here on the registry owns the handle: the test never calls fclose itself and only
    // expects the slot to be null after the removal.
    tvk::SetLogFileHandle(tvk::LogFileId::Memory, open_log);

    RemoveAllLogFiles();

    for (const char* log : logs) {
        EXPECT_FALSE(Exists(log)) << log;
        for (int copy = 1; copy <= 5; ++copy) EXPECT_FALSE(Exists(std::string(log) + "_" + std::to_string(copy)));
    }
    EXPECT_TRUE(Exists("!.log_6"));
    EXPECT_TRUE(Exists("profile.sav"));
    EXPECT_EQ(tvk::GetLogFileHandle(tvk::LogFileId::Memory), nullptr);

    RemoveAllLogFiles();  // nothing left to delete: missing files are ignored
}

TEST_F(LogFilesTest, LogPathsLiveInTheUserRoot)
{
    EXPECT_EQ(tvk::LogFilePath(tvk::LogFileId::Main), tvk::platform::UserRoot() + "/!.log");
    EXPECT_EQ(tvk::LogFilePath(tvk::LogFileId::MemoryExternal, 3), tvk::platform::UserRoot() + "/!mem_ext.log_3");
}

TEST_F(LogFilesTest, WriteToMessageFormatsOneLineIntoTheSharedBuffer)
{
    EXPECT_STREQ(GetMessageA(), "");
    const char* message = Message("[AI] ", "%d bots, %s", 3, "ready");
    EXPECT_STREQ(message, "[AI] 3 bots, ready\n");
    // Compares addresses, not text: the returned pointer is the shared buffer itself.
    EXPECT_EQ(GetMessageA(), message);
    EXPECT_STREQ(Message(nullptr, "plain %x", 255), "plain ff\n");

    // Too long for the buffer: cut, but still one terminated line.
    const std::string long_text(2 * tvk::kMessageBufferSize, 'x');
    const char* cut = Message("p:", "%s", long_text.c_str());
    EXPECT_EQ(std::strlen(cut), tvk::kMessageBufferSize - 1);
    EXPECT_EQ(std::strncmp(cut, "p:xxx", 5), 0);
    // The terminator takes the last byte of the buffer, so the newline has to be at size - 2, in
    // place of the text that was cut.
    EXPECT_EQ(cut[tvk::kMessageBufferSize - 2], '\n');
}
