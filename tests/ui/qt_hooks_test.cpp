/*
 * Checks the Qt glue functions. Pipe-separated file-dialog filters are turned into Qt's
 * ";;"-joined filters, and mixed line ends are turned into line feeds. UTF-8 text must come back
 * unchanged through toQt and fromQt, and busy-cursor calls must leave no override cursor behind.
 * The filter cases run as one parameterised test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>

#include "frontend/ui/qt_file_dialogs.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/util/gui_services.h"

namespace {

// name labels the instance, pipes is the input filter and qt is the expected Qt filter.
struct FilterCase {
  const char* name;
  const char* pipes;
  const char* qt;
};

class QtFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtFilterTest, PipeFilterBecomesQtFilter) {
  EXPECT_EQ(qtFilterFromPipes(GetParam().pipes).toStdString(), GetParam().qt);
}

// The final lambda names each instance after its name field, so a failure reports, for example,
// OddBrackets.
INSTANTIATE_TEST_SUITE_P(
    Filters, QtFilterTest,
    ::testing::Values(
        FilterCase{"OneEntry", "Settings File (*.tft)|*.tft", "Settings File (*.tft)"},
        FilterCase{"TwoEntries", "TIFF File (*.tif)|*.tif|JPEG File (*.jpg)|*.jpg",
                   "TIFF File (*.tif);;JPEG File (*.jpg)"},
        // The description's own brackets give way to the real patterns.
        FilterCase{"OddBrackets", "Common (*;tif;*.jpg)|*.jpg;*.tif", "Common (*.jpg *.tif)"},
        FilterCase{"AllFiles", "Images|*.jpg;*.JPG|All Files|*.*", "Images (*.jpg *.JPG);;All Files (*)"},
        FilterCase{"Empty", "", ""},
        FilterCase{"DanglingDescription", "Dangling description", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtTextTest, LineEndsBecomeLineFeeds) {
  // Both "\r\n" and a lone "\r" become "\n"; a plain "\n" stays as it is.
  EXPECT_EQ(withUnixLineEnds("a\r\nb\rc\nd").toStdString(), "a\nb\nc\nd");
}

TEST(QtTextTest, Utf8SurvivesTheRoundTrip) {
  const std::string text = "Bl\xC3\xBCte \xE2\x82\xAC";
  EXPECT_EQ(fromQt(toQt(text)), text);
}

TEST(QtHooksTest, NestedBusyGuardsLeaveNoOverrideBehind) {
  installQtHooks();
  setBusyCursor(true);
  setBusyCursor(true);
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  // One false clears the override even after two trues, so the calls are not counted like a stack.
  setBusyCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  setBusyCursor(false);  // a second restore is harmless
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
