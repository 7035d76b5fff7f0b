// The debug log: line format, the file target and how it is selected.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/config/debug_logger.h"
#include "frontend/util/gui_services.h"
#include "tests/frontend/hook_capture.h"
#include "tests/support/test_support.h"

namespace {


// Splits "YYYY-MM-DD HH:MM:SS (ms): message"; false when the line has another form.
bool splitLine(const std::string& line, long long& ms, std::string& message) {
  int y, mo, d, h, mi, s, used = 0;
  // %n is not counted in sscanf's result, so 7 means every field matched. used stays 0 unless
  // scanning got through ": ". The check on index 19 requires the date and time fields to be full
  // width, because %2d also accepts one digit.
  if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d (%lld): %n", &y, &mo, &d, &h, &mi, &s, &ms,
                  &used) != 7 || used == 0 || line.size() < 20 || line[19] != ' ')
    return false;
  // The message is everything after the ": " consumed by the pattern.
  message = line.substr(static_cast<size_t>(used));
  return true;
}

// The number in parentheses is the milliseconds since the previous line. After a 120 ms sleep it
// must be at least 100, and the 5000 limit leaves room for a slow scheduler.
TEST(DebugLogger, LineHasDateTimeAndMillisecondsSincePreviousLine) {
  DebugLogger logger;
  logger.output("first");
  long long ms = -1;
  std::string message;
  ASSERT_TRUE(splitLine(logger.lastLine(), ms, message)) << logger.lastLine();
  EXPECT_EQ(message, "first");
  usleep(120 * 1000);
  logger.output("second");
  ASSERT_TRUE(splitLine(logger.lastLine(), ms, message)) << logger.lastLine();
  EXPECT_EQ(message, "second");
  EXPECT_GE(ms, 100);
  EXPECT_LT(ms, 5000);
}

// With outputTarget left at its default, output must create nothing in logFolder.
TEST(DebugLogger, TargetOneWritesNoFile) {
  testsupport::TempDir dir;
  DebugLogger logger;
  logger.logFolder = dir.path();
  logger.output("dropped");
  EXPECT_TRUE(testsupport::listDir(dir.path()).empty());
}

// A qro_log.txt left by an earlier run is replaced, not appended to. Each line ends in CR LF. The
// file is read once while the logger is still alive and once after it is destroyed.
TEST(DebugLogger, TargetTwoWritesCrLfLinesToANewFile) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("qro_log.txt"), "old contents of an earlier run\r\n");
  {
    DebugLogger logger;
    logger.logFolder = dir.path();
    logger.outputTarget = LOG_TARGET_FILE;
    logger.output("one");
    logger.output("two");
    // Written at once, so the log survives a crash.
    std::string now = testsupport::readFile(dir.file("qro_log.txt"));
    EXPECT_NE(now.find("): two\r\n"), std::string::npos);
  }
  std::string text = testsupport::readFile(dir.file("qro_log.txt"));
  EXPECT_EQ(text.find("old contents"), std::string::npos);
  size_t firstEnd = text.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  long long ms;
  std::string message;
  ASSERT_TRUE(splitLine(text.substr(0, firstEnd), ms, message)) << text;
  EXPECT_EQ(message, "one");
  // firstEnd + 2 skips the first line's CR LF, so rest holds exactly the second line and its
  // terminator.
  std::string rest = text.substr(firstEnd + 2);
  ASSERT_GE(rest.size(), 2u);
  EXPECT_EQ(rest.substr(rest.size() - 2), "\r\n");
  ASSERT_TRUE(splitLine(rest.substr(0, rest.size() - 2), ms, message)) << text;
  EXPECT_EQ(message, "two");
}

// The log folder does not exist yet, so the first line is lost and one message box appears. Once
// the folder exists, the next output opens the file without a second box. The lost line is not
// kept for later.
TEST(DebugLogger, UnopenableFileShowsAMessageAndIsTriedAgain) {
  testsupport::TempDir dir;
  MessageBoxCapture boxes;
  DebugLogger logger;
  logger.logFolder = dir.file("not-yet");
  logger.outputTarget = LOG_TARGET_FILE;
  logger.output("lost");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Cannot open log file: qro_log.txt");
  ASSERT_EQ(mkdir(dir.file("not-yet").c_str(), 0700), 0);
  logger.output("kept");
  EXPECT_EQ(boxes.texts.size(), 1u);
  std::string text = testsupport::readFile(dir.file("not-yet/qro_log.txt"));
  EXPECT_NE(text.find("): kept\r\n"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
}

// --debug-log is taken out of args and selects the file target on the global logger, and debugLog
// reaches that logger. The logger is closed before the file is read.
TEST(DebugLogger, SwitchOrEnvironmentSelectsTheFileTarget) {
  testsupport::TempDir dir;
  DebugLogger& logger = debugLogger();
  std::vector<std::string> args = {"a.jpg", "--debug-log", "b.jpg"};
  EXPECT_TRUE(configureDebugLogger(args, dir.path()));
  EXPECT_EQ(args, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(logger.outputTarget, LOG_TARGET_FILE);
  debugLog("through the hook");
  logger.close();
  EXPECT_NE(testsupport::readFile(dir.file("qro_log.txt")).find("): through the hook\r\n"),
            std::string::npos);

  logger.outputTarget = LOG_TARGET_NONE;
  std::vector<std::string> none = {"a.jpg"};
  EXPECT_FALSE(configureDebugLogger(none, dir.path()));
  EXPECT_EQ(logger.outputTarget, LOG_TARGET_NONE);
  // ORVANEPRO_DEBUG_LOG set to 2 selects the file target too, with no switch on the command line.
  ASSERT_EQ(setenv("ORVANEPRO_DEBUG_LOG", "2", 1), 0);
  EXPECT_TRUE(configureDebugLogger(none, dir.path()));
  unsetenv("ORVANEPRO_DEBUG_LOG");
  EXPECT_EQ(logger.outputTarget, LOG_TARGET_FILE);
  // The logger is global, so its target and handler are reset here to keep this test's state out
  // of others.
  logger.outputTarget = LOG_TARGET_NONE;
  setDebugLogHandler(nullptr);
}

}  // namespace
