// The debug log: line format, the file target and how it is selected.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "frontend/process/debug_logger.h"
#include "frontend/util/gui_services.h"
#include "tests/support/test_support.h"

namespace {

struct BoxCapture {
  std::vector<std::string> texts;
  MessageBoxHandler previous;
  BoxCapture() {
    previous = setMessageBoxHandler(
        [this](const std::string& t, const std::string&, MsgBoxIcon) { texts.push_back(t); });
  }
  ~BoxCapture() { setMessageBoxHandler(previous); }
};

TEST(DebugLogger, LineHasDateTimeAndMillisecondsSincePreviousLine) {
  cDebugLogger logger;
  logger.output("first");
  const std::regex format(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \((\d+)\): (.*))");
  std::smatch m;
  std::string first = logger.lastLine();
  ASSERT_TRUE(std::regex_match(first, m, format)) << first;
  EXPECT_EQ(m[2], "first");
  usleep(120 * 1000);
  logger.output("second");
  std::string second = logger.lastLine();
  ASSERT_TRUE(std::regex_match(second, m, format)) << second;
  EXPECT_GE(std::stoll(m[1]), 100);
  EXPECT_LT(std::stoll(m[1]), 5000);
}

TEST(DebugLogger, TargetOneWritesNoFile) {
  testsupport::TempDir dir;
  cDebugLogger logger;
  logger.logFolder = dir.path();
  logger.output("dropped");
  EXPECT_TRUE(testsupport::listDir(dir.path()).empty());
}

TEST(DebugLogger, TargetTwoWritesCrLfLinesToANewFile) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("qro_log.txt"), "old contents of an earlier run\r\n");
  {
    cDebugLogger logger;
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
  std::regex lines(R"([^\r\n]+ \(\d+\): one\r\n[^\r\n]+ \(\d+\): two\r\n)");
  EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST(DebugLogger, UnopenableFileShowsAMessageAndIsTriedAgain) {
  testsupport::TempDir dir;
  BoxCapture boxes;
  cDebugLogger logger;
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

TEST(DebugLogger, SwitchOrEnvironmentSelectsTheFileTarget) {
  testsupport::TempDir dir;
  cDebugLogger& logger = debugLogger();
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
  ASSERT_EQ(setenv("ORVANEPRO_DEBUG_LOG", "2", 1), 0);
  EXPECT_TRUE(configureDebugLogger(none, dir.path()));
  unsetenv("ORVANEPRO_DEBUG_LOG");
  EXPECT_EQ(logger.outputTarget, LOG_TARGET_FILE);
  logger.outputTarget = LOG_TARGET_NONE;
  setDebugLogHandler(nullptr);
}

}  // namespace
