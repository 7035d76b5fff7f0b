// The console's buffering: pieces are shown at most about twice a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/engine_client/console_buffer.h"

namespace {

struct Console {
  ConsoleBuffer buffer;
  long long now = 10000;
  std::vector<std::string> appended;
  int clears = 0;
  Console() {
    buffer.clock = [this] { return now; };
    buffer.onAppend = [this](const std::string& s) { appended.push_back(s); };
    buffer.onClear = [this] { ++clears; };
  }
};

// Each piece arrives 100 ms after the last; a flush happens only once more than 500 ms have passed
// since the previous one, so pieces 1 to 5 wait (100 to 500 ms) and piece 6 at 600 ms shows all
// six. The flush restarts the clock, so piece 12 is shown 600 ms later. Since i % 10 wraps, the
// second batch reads "789012".
TEST(ConsoleBuffer, PiecesEvery100msAreShownInHalfSecondSteps) {
  Console c;
  // Measures the first wait from the test's start time rather than from whatever the buffer starts
  // with.
  c.buffer.lastFlushTicks = c.now;
  std::vector<size_t> sizesAtEachPiece;
  for (int i = 1; i <= 12; ++i) {
    c.now += 100;
    c.buffer.procListener_stdOutArrived(std::to_string(i % 10));
    sizesAtEachPiece.push_back(c.buffer.text().size());
  }
  // Flushes at 600 ms (piece 6) and 1200 ms (piece 12).
  EXPECT_EQ(sizesAtEachPiece, (std::vector<size_t>{0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 12}));
  // Each flush hands all pending text to onAppend in one call, not one call per piece.
  EXPECT_EQ(c.appended, (std::vector<std::string>{"123456", "789012"}));
  c.now += 100;
  // Only 100 ms after the last flush, so "tail" stays pending until the explicit flush below.
  c.buffer.procListener_stdOutArrived("tail");
  EXPECT_EQ(c.buffer.text(), "123456789012");
  c.buffer.flushBuffer();  // the end of a run
  EXPECT_EQ(c.buffer.text(), "123456789012tail");
  EXPECT_TRUE(c.buffer.pendingOutput.empty());
}

// "a" waits at 200 ms; "b" arrives 701 ms after the last flush, so the flush shows both together
// and restarts the clock at that moment.
TEST(ConsoleBuffer, LatePieceIsShownAtOnceWithEverythingPending) {
  Console c;
  c.buffer.lastFlushTicks = c.now;
  c.now += 200;
  c.buffer.procListener_stdOutArrived("a");
  EXPECT_EQ(c.buffer.text(), "");
  c.now += 501;
  c.buffer.procListener_stdOutArrived("b");
  EXPECT_EQ(c.buffer.text(), "ab");
  EXPECT_EQ(c.buffer.lastFlushTicks, c.now);
}

// The comparison is strict: at exactly 500 ms the piece stays in pendingOutput.
TEST(ConsoleBuffer, ExactlyHalfASecondStillWaits) {
  Console c;
  c.buffer.lastFlushTicks = c.now;
  c.now += 500;
  c.buffer.procListener_stdOutArrived("x");
  EXPECT_EQ(c.buffer.text(), "");
  EXPECT_EQ(c.buffer.pendingOutput, "x");
}

// clear, setMessage("new") and setMessage("") each call onClear once, which gives three; an empty
// message still clears. appendMessage adds none.
TEST(ConsoleBuffer, ClearSetMessageAndEmptyFlush) {
  Console c;
  c.buffer.appendMessage("hello");
  c.buffer.pendingOutput = "pending";
  c.buffer.clear();
  EXPECT_EQ(c.buffer.text(), "");
  EXPECT_EQ(c.buffer.pendingOutput, "pending");  // clear leaves pending output
  c.buffer.setMessage("new");
  EXPECT_EQ(c.buffer.text(), "new");
  c.buffer.setMessage("");
  EXPECT_EQ(c.buffer.text(), "");
  EXPECT_EQ(c.clears, 3);
  c.buffer.pendingOutput.clear();
  size_t appends = c.appended.size();
  // With nothing pending, flushBuffer must not call onAppend at all.
  c.buffer.flushBuffer();
  EXPECT_EQ(c.appended.size(), appends);  // nothing pending: nothing appended
}

// Output that arrives from inside onAppend must end up pending, not lost. This only holds if
// flushBuffer empties pendingOutput before it calls onAppend. The clock has not moved, so "late"
// waits instead of being appended.
TEST(ConsoleBuffer, OutputArrivingWhileTheTextIsShownIsKept) {
  Console c;
  bool inside = false;
  c.buffer.onAppend = [&](const std::string& s) {
    c.appended.push_back(s);
    // Guards against endless recursion, because the nested call could itself flush and call
    // onAppend again.
    if (inside) return;
    inside = true;
    c.buffer.procListener_stdOutArrived("late");  // re-entered while the window shows the text
    inside = false;
  };
  c.buffer.lastFlushTicks = c.now;
  c.buffer.pendingOutput = "first";
  c.buffer.flushBuffer();
  EXPECT_EQ(c.buffer.text(), "first");
  EXPECT_EQ(c.buffer.pendingOutput, "late");
}

}  // namespace
