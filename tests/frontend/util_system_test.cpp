// Opening files with the desktop's program, the busy pointer guard and the
// modifier keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "frontend/util/gui_services.h"
#include "frontend/util/hour_glass.h"
#include "frontend/util/keyboard_utils.h"
#include "frontend/util/utilities.h"
#include "tests/support/test_support.h"

namespace {

// A stand-in for xdg-open that writes its arguments, one per line, to a file.
class Opener : public ::testing::Test {
 protected:
  // The script's name contains a space. The script writes to args.tmp and then renames it to args,
  // so received() only ever sees a complete file.
  void SetUp() override {
    script_ = dir_.file("open me");
    testsupport::writeFile(script_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                        dir_.file("args.tmp") + "\"\nmv \"" + dir_.file("args.tmp") + "\" \"" +
                                        dir_.file("args") + "\"\n");
    chmod(script_.c_str(), 0755);
    // Every openFileOrLocation call in this fixture runs the script instead of the desktop's
    // program.
    setOpenerProgram(script_);
    // Log lines and message boxes are collected for the checks. The previous handlers are kept so
    // TearDown can put them back.
    oldLog_ = setDebugLogHandler([this](const std::string& line) { log.push_back(line); });
    oldBox_ = setMessageBoxHandler([this](const std::string& text, const std::string& title, MsgBoxIcon) {
      boxes.push_back(title + "|" + text);
    });
  }
  void TearDown() override {
    setOpenerProgram("");
    setDebugLogHandler(oldLog_);
    setMessageBoxHandler(oldBox_);
  }
  // The arguments the stand-in received (it runs detached, so wait for it).
  std::string received() {
    // Polls up to 500 times, 10 ms apart (about five seconds), then reports "<nothing>" if args
    // never appeared.
    for (int i = 0; i < 500 && !testsupport::pathExists(dir_.file("args")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testsupport::pathExists(dir_.file("args")) ? testsupport::readFile(dir_.file("args")) : "<nothing>";
  }
  testsupport::TempDir dir_;
  std::string script_;
  std::vector<std::string> log, boxes;
  DebugLogHandler oldLog_;
  MessageBoxHandler oldBox_;
};

TEST_F(Opener, TargetArrivesIntact) {
  // Quotes, ';', $( ) and backticks arriving byte for byte as a single argument show that no shell
  // interprets the target.
  const std::string target = "/img/say \"hi\"; $(rm -rf x) `y` 'z'.tif";
  // A result above 32 means success; a failed start gives 32 or less, as MissingOpenerFails
  // checks.
  EXPECT_GT(openFileOrLocation(target, ""), 32);
  EXPECT_EQ(received(), target + "\n");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Executing: " + target + " with params: .");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Opener, EmptyTargetOpensTheWebPage) {
  EXPECT_GT(openFileOrLocation("", "x"), 32);
  // An empty target is replaced by the web page address, and the params text is still logged.
  EXPECT_EQ(received(), "https://orvane.org\n");
  EXPECT_EQ(log.back(), "Executing: https://orvane.org with params: x.");
}

TEST_F(Opener, RelativeNameStartingWithDashIsNoOption) {
  EXPECT_GT(openFileOrLocation("--help", ""), 32);
  // A relative name starting with '-' is prefixed with "./" so the opener cannot take it for an
  // option.
  EXPECT_EQ(received(), "./--help\n");
}

TEST_F(Opener, MissingOpenerFails) {
  setOpenerProgram(dir_.file("missing"));
  EXPECT_LE(openFileOrLocation("/a.tif", ""), 32);
  ASSERT_EQ(boxes.size(), 1u);
  // boxes holds title + "|" + text, so rfind(…, 0) == 0 checks that the title starts with this
  // prefix.
  EXPECT_EQ(boxes[0].rfind("OpenFileOrLocation Error # ", 0), 0u);
  EXPECT_NE(boxes[0].find("Cannot open file or location\r\n"), std::string::npos);
}

TEST(HourGlass, RestoresThePointerOnEveryWayOut) {
  std::vector<bool> calls;
  // The handler records each busy flag HourGlass sends: true when it starts, false when the
  // pointer is restored.
  CursorHandler old = setCursorHandler([&](bool busy) { calls.push_back(busy); });
  try {
    HourGlass busy;
    EXPECT_EQ(calls, std::vector<bool>{true});
    // Leaving the block by an exception must still send false while the stack unwinds.
    throw std::runtime_error("failure in a busy operation");
  } catch (const std::runtime_error&) {
  }
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back());
  calls.clear();
  {
    HourGlass busy;
    // restore() sends false early; the check after the block looks only at the last call, so a
    // second false on destruction is allowed.
    busy.restore();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  }
  EXPECT_FALSE(calls.back());
  setCursorHandler(old);
}

TEST(Keyboard, ProviderDecides) {
  // With the default provider, both keys read as up.
  EXPECT_FALSE(isShiftKeyDown());
  EXPECT_FALSE(isControlKeyDown());
  KeyStateProvider old = setKeyStateProvider([](ModifierKey k) { return k == ModifierKey::Shift; });
  EXPECT_TRUE(isShiftKeyDown());
  EXPECT_FALSE(isControlKeyDown());
  setKeyStateProvider(old);
  EXPECT_FALSE(isShiftKeyDown());
}

TEST(AppDataFolder, CreatedWhenMissing) {
  testsupport::TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string oldValue = old ? old : "";
  // The configured folder has a trailing '/' and two levels that do not exist yet. It is expected
  // back without the '/' and created on disk.
  setenv("XDG_CONFIG_HOME", (dir.path() + "/deep/er/").c_str(), 1);
  EXPECT_EQ(getAppDataFolder(), dir.path() + "/deep/er");
  EXPECT_TRUE(testsupport::pathExists(dir.path() + "/deep/er"));
  // Puts the variable back as it was, unsetting it if it was unset before.
  if (old) setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
