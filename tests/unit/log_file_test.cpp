/*
 * Checks TLogFile, which appends time-stamped lines to numbered files per day inside a folder per
 * month under log, and the process-wide ProcessLog with its LogMessage and DebugLog calls. The
 * fixture gives each log a clock that returns now_, so a test moves time by changing now_, and
 * reads files back byte for byte. A line goes whole into the first file of the day that has room
 * and is not held by another writer. A file left short by a line that does not fit is padded with
 * zeros. No folder or file appears until a line is written.
 */
#include "extras/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ansi_codepage.h"
#include "platform/file_stream.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using velumbra::testing::TestFolder;
namespace fs = std::filesystem;

constexpr LocalDateTime kMorning{2025, 3, 7, 10, 20, 30, 456};
constexpr char kStamp[] = "[10:20:30:456]";  // kMorning's stamp
// The stamp is 14 characters and the line ends in CR LF, so every line is its message plus 16
// bytes.
constexpr std::size_t kStampAndLineEnd = 14 + 2;

class LogFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<TLogFile> MakeLog(std::string tag = "Demo") {
    // The clock lambda reads now_ through `this` at each call, so a test can change the time
    // between PutLog calls.
    return std::make_unique<TLogFile>(std::move(tag), platform::PathToUtf8(folder_.path()),
                                      [this] { return now_; });
  }

  fs::path LogPath(const std::string& month, const std::string& date, int n,
                   const std::string& tag = "Demo") const {
    // Files sit at log/<month>/[tag]<date>(n).log under the folder, and MorningFile(n) is file n
    // of kMorning's day.
    return folder_.path() / "log" / month /
           platform::PathFromUtf8("[" + tag + "]" + date + "(" + std::to_string(n) + ").log");
  }
  fs::path MorningFile(int n) const { return LogPath("2025-03", "2025-03-07", n); }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  // A line of exactly `bytes` bytes once stamped and ended.
  static std::string MessageForLine(std::size_t bytes) {
    // `bytes` must be at least 16: MessageForLine(100) gives 84 'm' characters.
    return std::string(bytes - kStampAndLineEnd, 'm');
  }
  static std::string Line(const std::string& message) { return kStamp + message + "\r\n"; }

  TestFolder folder_;
  LocalDateTime now_ = kMorning;
};

TEST_F(LogFileTest, LinesAreStampedAndAppendedToTheDaysFirstFile) {
  auto log = MakeLog();
  log->PutLog("first");
  now_.millisecond = 7;
  log->PutLog("second line");
  EXPECT_EQ(ReadFile(MorningFile(1)), Line("first") + "[10:20:30:007]second line\r\n");
  EXPECT_FALSE(fs::exists(MorningFile(2)));
}

TEST_F(LogFileTest, NonAsciiMessagesAreWrittenInTheAnsiCodePage) {
  auto log = MakeLog();
  log->PutLog("程序启动");
  EXPECT_EQ(ReadFile(MorningFile(1)), platform::Utf8ToAnsi(Line("程序启动")));
}

// Room is what is left below MaxFileSize; a line that does not fit strictly below it pads the
// file with zeros to the maximum and goes whole into the next number.
TEST_F(LogFileTest, LineThatReachesTheMaximumPadsTheFileAndStartsTheNext) {
  struct Case {
    int line_minus_room;
    bool fits;
  };
  // With a 256-byte maximum and a 100-byte first line, the room is 156. A 155-byte line fits; a
  // 156-byte line does not, because the file must stay strictly below the maximum.
  for (const Case c : {Case{-1, true}, Case{0, false}, Case{1, false}, Case{40, false}}) {
    SCOPED_TRACE(c.line_minus_room);
    TestFolder case_folder;
    auto log = std::make_unique<TLogFile>("Demo", platform::PathToUtf8(case_folder.path()),
                                          [] { return kMorning; });
    log->SetMaxFileSize(256);
    const std::string first = MessageForLine(100);
    const std::string second = MessageForLine(156 + c.line_minus_room);
    log->PutLog(first);
    log->PutLog(second);
    log.reset();

    const fs::path folder = case_folder.path() / "log" / "2025-03";
    const std::string one = ReadFile(folder / "[Demo]2025-03-07(1).log");
    const fs::path two = folder / "[Demo]2025-03-07(2).log";
    if (c.fits) {
      EXPECT_EQ(one, Line(first) + Line(second));
      EXPECT_FALSE(fs::exists(two));
    } else {
      // The first file is padded with 156 zero bytes, bringing it to exactly 256.
      EXPECT_EQ(one, Line(first) + std::string(156, '\0'));
      EXPECT_EQ(ReadFile(two), Line(second));
    }
  }
}

// A line longer than the maximum is never split: it fills a fresh file alone. The file is then
// over the maximum (negative room): it counts as full and is left as it is, without padding.
TEST_F(LogFileTest, OverlongLineGoesWholeIntoAFreshFileWhichThenCountsAsFull) {
  auto log = MakeLog();
  log->SetMaxFileSize(256);
  const std::string huge = MessageForLine(300);
  log->PutLog(huge);
  log->PutLog("after");
  // The empty first file has room 256, too little for the 300-byte line, so it becomes 256 zeros
  // and the line fills file 2 alone. "after" then finds file 2 over the maximum and moves to file
  // 3, leaving file 2 unpadded.
  EXPECT_EQ(ReadFile(MorningFile(1)), std::string(256, '\0'));
  EXPECT_EQ(ReadFile(MorningFile(2)), Line(huge));
  EXPECT_EQ(ReadFile(MorningFile(3)), Line("after"));
}

TEST_F(LogFileTest, LoweredMaximumMovesOnWithoutPaddingTheOverfullFile) {
  auto log = MakeLog();
  const std::string long_message = MessageForLine(300);
  log->PutLog(long_message);
  // The 300-byte line went into file 1 under the default maximum. Lowering the limit afterwards
  // leaves file 1 overfull, so the next line moves on without padding it.
  log->SetMaxFileSize(256);
  log->PutLog("next");
  EXPECT_EQ(ReadFile(MorningFile(1)), Line(long_message));
  EXPECT_EQ(ReadFile(MorningFile(2)), Line("next"));
}

TEST_F(LogFileTest, LaterRunOnTheSameDayAppendsToTheFirstFileThatIsNotFull) {
  // File 1 is exactly at the maximum and file 2 is beyond it, so both count as full and the new
  // run appends to file 3.
  WriteFile(MorningFile(1), std::string(256, 'x'));
  WriteFile(MorningFile(2), std::string(300, 'y'));
  WriteFile(MorningFile(3), "earlier run\r\n");
  auto log = MakeLog();
  log->SetMaxFileSize(256);
  log->PutLog("again");
  EXPECT_EQ(ReadFile(MorningFile(1)), std::string(256, 'x'));
  EXPECT_EQ(ReadFile(MorningFile(2)), std::string(300, 'y'));
  EXPECT_EQ(ReadFile(MorningFile(3)), "earlier run\r\n" + Line("again"));
}

TEST_F(LogFileTest, FileHeldByAnotherWriterIsSkipped) {
  fs::create_directories(MorningFile(1).parent_path());
  // Another stream holds file 1 open for writing and shares only reading, so the log cannot open
  // it and moves on to file 2.
  platform::FileStream other(platform::PathToUtf8(MorningFile(1)), platform::FileAccess::kWrite,
                             platform::FileCreation::kOpenAlways, platform::kShareRead);
  auto log = MakeLog();
  log->PutLog("second instance");
  // The size of file 1 staying 0 shows that nothing was written into it.
  EXPECT_EQ(other.Size(), 0);
  EXPECT_EQ(ReadFile(MorningFile(2)), Line("second instance"));
}

TEST_F(LogFileTest, NewDayStartsAtNumberOneInItsMonthsFolder) {
  // Late on the last day of a month: the next change of time crosses into the next month's folder.
  now_ = LocalDateTime{2025, 3, 31, 23, 59, 59, 999};
  auto log = MakeLog();
  log->SetMaxFileSize(256);
  log->PutLog(MessageForLine(200));
  log->PutLog(MessageForLine(100));  // does not fit: day 31 continues in (2)
  ASSERT_TRUE(fs::exists(LogPath("2025-03", "2025-03-31", 2)));

  // The new day starts again at number 1, in the new month's folder.
  now_ = LocalDateTime{2025, 4, 1, 0, 0, 0, 1};
  log->PutLog("april");
  EXPECT_EQ(ReadFile(LogPath("2025-04", "2025-04-01", 1)), "[00:00:00:001]april\r\n");
  // Changing only the day moves to that day's file 1, so the previous day keeps a single file.
  now_.day = 2;
  log->PutLog("next day");
  EXPECT_EQ(ReadFile(LogPath("2025-04", "2025-04-02", 1)), "[00:00:00:001]next day\r\n");
  EXPECT_FALSE(fs::exists(LogPath("2025-04", "2025-04-01", 2)));
}

TEST_F(LogFileTest, MaxFileSizeAcceptsOnlyItsRange) {
  auto log = MakeLog();
  // The default maximum is 1 MiB, and the accepted range runs from 256 to 100 MiB, both ends
  // included.
  EXPECT_EQ(log->MaxFileSize(), 1048576);
  for (const std::int32_t accepted : {256, 104857600, 5000}) {
    log->SetMaxFileSize(accepted);
    EXPECT_EQ(log->MaxFileSize(), accepted);
  }
  for (const std::int32_t refused : {255, 104857601, 0, -1}) {
    try {
      log->SetMaxFileSize(refused);
      ADD_FAILURE() << refused << " accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), "Set MaxFileSize(" + std::to_string(refused) + ") is Error!");
    }
    // A refused value throws std::invalid_argument and leaves the last accepted limit, 5000, in
    // place.
    EXPECT_EQ(log->MaxFileSize(), 5000);
  }
}

TEST_F(LogFileTest, FormattedLinesAndFormatErrors) {
  auto log = MakeLog();
  // Arguments are formatted printf-style. A type mismatch or a missing argument logs the format
  // text followed by an error description instead of throwing.
  log->PutLog("%s=%d", "size", 12);
  log->PutLog("%d items", "three");
  log->PutLog("%s and %s", "one");
  const std::string expected =
      Line("size=12") +
      Line("%d items::Format错误:Format '%d items' invalid or incompatible with argument") +
      Line("%s and %s::Format错误:No argument for format '%s and %s'");
  // The expected text is built in UTF-8 and then converted, because the file holds text in the
  // ANSI code page.
  EXPECT_EQ(ReadFile(MorningFile(1)), platform::Utf8ToAnsi(expected));
}

TEST_F(LogFileTest, NothingWrittenMeansNoLogFolder) {
  {
    auto log = MakeLog();
    log->SetMaxFileSize(256);
    log->SetTag("Other");
    // Changing settings alone opens nothing: FileStream() stays null until the first line is
    // written.
    EXPECT_EQ(log->FileStream(), nullptr);
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "log"));
}

TEST_F(LogFileTest, UnusableLogFolderDropsTheLineAndRetriesLater) {
  // A plain file named log blocks the folder, so the first line is dropped without throwing. Once
  // that file is removed, the next PutLog creates the folder and the log file.
  WriteFile(folder_.path() / "log", "a file where the folder should be");
  auto log = MakeLog();
  EXPECT_NO_THROW(log->PutLog("dropped"));
  EXPECT_EQ(log->FileStream(), nullptr);
  fs::remove(folder_.path() / "log");
  log->PutLog("kept");
  EXPECT_EQ(ReadFile(MorningFile(1)), Line("kept"));
}

TEST_F(LogFileTest, ConcurrentWritersNeverInterleaveLines) {
  auto log = MakeLog();
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 50;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&log, t] {
      // Each thread tags its lines with its number and a two-digit count, so the parser below can
      // check the order within each thread.
      for (int i = 0; i < kLinesEach; ++i) log->PutLog("thread %d line %02d", t, i);
    });
  }
  for (std::thread& writer : writers) writer.join();
  log.reset();

  std::vector<int> seen(kThreads, 0);
  const std::string content = ReadFile(MorningFile(1));
  for (std::size_t start = 0; start < content.size();) {
    const std::size_t end = content.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = content.substr(start, end - start);
    // The thread digit comes right after the stamp and the 7 characters of "thread ".
    const int t = line[std::string(kStamp).size() + 7] - '0';
    // Every line must be whole and each thread's counts must arrive in order, so both interleaved
    // and lost lines fail.
    ASSERT_EQ(line, kStamp + ("thread " + std::to_string(t) + " line ") +
                        (seen[t] < 10 ? "0" : "") + std::to_string(seen[t]));
    ++seen[t];
    start = end + 2;
  }
  EXPECT_EQ(seen, std::vector<int>(kThreads, kLinesEach));
}

// The process-wide writer and the two log calls, with ProcessLog pointed at a test folder.
class ProcessLogTest : public LogFileTest {
 protected:
  void SetUp() override {
    // ProcessLog and LogSwitch are process-wide. SetUp swaps in a log tagged Proc under the test
    // folder and turns the switch off, and TearDown restores both for later tests.
    saved_log_ = std::exchange(ProcessLog, MakeLog("Proc"));
    saved_switch_ = LogSwitch.exchange(false);
  }
  void TearDown() override {
    ProcessLog = std::move(saved_log_);
    LogSwitch = saved_switch_;
  }
  std::string ProcessFile() const { return ReadFile(LogPath("2025-03", "2025-03-07", 1, "Proc")); }

  std::unique_ptr<TLogFile> saved_log_;
  bool saved_switch_ = false;
};

TEST_F(ProcessLogTest, DisabledCallsWriteNothing) {
  // With the switch off and the second argument false, neither call writes, so no log folder
  // appears.
  LogMessage("程序启动", false);
  DebugLog("");
  EXPECT_FALSE(fs::exists(folder_.path() / "log"));
}

TEST_F(ProcessLogTest, EnabledCallsGoToTheProcessLog) {
  // LogMessage with true writes even while LogSwitch is off; DebugLog, which wrote nothing while
  // the switch was off, writes once it is on.
  LogMessage("one", true);
  LogSwitch = true;
  DebugLog("two");
  auto other = MakeLog("Elsewhere");
  other->putLog("three", 0xFF);  // through ProcessLog, not through `other`
  EXPECT_EQ(ProcessFile(), Line("one") + Line("two") + Line("three"));
  EXPECT_FALSE(fs::exists(MorningFile(1)));
}

TEST_F(ProcessLogTest, NoProcessLogMeansNothingToDo) {
  ProcessLog.reset();
  // With no process log, the call does nothing and does not throw.
  EXPECT_NO_THROW(LogMessage("lost", true));
}

TEST(ProcessLogTagTest, IsTheExecutableNameWithoutExtension) {
  // This test runs outside the fixture, so it sees the ProcessLog the test program itself set up,
  // tagged with the executable's stem.
  ASSERT_NE(ProcessLog, nullptr);
  const auto executable = platform::PathFromUtf8(platform::ExecutablePath());
  EXPECT_EQ(ProcessLog->Tag(), platform::PathToUtf8(executable.stem()));
  EXPECT_EQ(ProcessLog->Tag().find('.'), std::string::npos);  // "velumbra_unit_tests"
}

}  // namespace
}  // namespace velumbra
