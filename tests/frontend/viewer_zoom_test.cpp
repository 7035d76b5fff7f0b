// The preview viewer's zoom without a window: fit, 100 %, the zoom steps,
// the wheel around the pointer, panning and the scroll bars, in a view of
// 400 × 300 device pixels unless a case changes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/options_dialog/viewer_zoom.h"

namespace {

enum class Act { Fit, Actual, In, Out, Wheel, Pan, Scroll, View, Picture };

struct Step {
  Act act;
  double a = 0, b = 0, c = 0;
};

struct ZoomCase {
  const char* name;
  int pictureW, pictureH;
  std::vector<Step> steps;
  std::string text;  // the status bar's zoom text
  int left, top;
  bool hBar, vBar;
};

void apply(ViewerZoom& zoom, const Step& s) {
  switch (s.act) {
    case Act::Fit: zoom.fit(); break;
    case Act::Actual: zoom.actualSize(); break;
    case Act::In: zoom.zoomIn(); break;
    case Act::Out: zoom.zoomOut(); break;
    case Act::Wheel: zoom.zoomAt(static_cast<int>(s.a), s.b, s.c); break;
    case Act::Pan: zoom.panBy(s.a, s.b); break;
    case Act::Scroll: zoom.scrollTo(static_cast<int>(s.a), static_cast<int>(s.b)); break;
    case Act::View: zoom.setView(static_cast<int>(s.a), static_cast<int>(s.b)); break;
    case Act::Picture: zoom.setPicture(static_cast<int>(s.a), static_cast<int>(s.b)); break;
  }
}

TEST(ViewerZoom, FitActualSizeStepsPanAndScroll) {
  const Step in{Act::In}, out{Act::Out}, actual{Act::Actual};
  const ZoomCase cases[] = {
      // 1600 × 900 fits at 25 %: 400 × 225, centred from top to bottom
      {"fit on arrival", 1600, 900, {}, "25 % (fit)", 0, 37, false, false},
      // 100 % around the centre: the picture's centre (800, 450) stays at (200, 150)
      {"100 %", 1600, 900, {actual}, "100 %", -600, -300, true, true},
      {"fit again", 1600, 900, {actual, {Act::Fit}}, "25 % (fit)", 0, 37, false, false},
      // two notches at (100, 100): 25 → 33 → 50 %, picture point (400, 250) stays
      {"wheel around the pointer", 1600, 900, {{Act::Wheel, 2, 100, 100}}, "50 %", -100, -25, true, true},
      // the steps: 25 → 33 → 50 → 67 → 100 %
      // (no drift on the way: the centre stays the picture's centre)
      {"four steps in", 1600, 900, {in, in, in, in}, "100 %", -600, -300, true, true},
      {"out from 100 % to 67 %", 1600, 900, {actual, out}, "67 %", -333, -150, true, true},
      // never smaller than the fitted picture, which the last step out returns to
      {"out from fit stays", 1600, 900, {out}, "25 % (fit)", 0, 37, false, false},
      {"out back to fit", 1600, 900, {in, out}, "25 % (fit)", 0, 37, false, false},
      {"no further than 1600 %", 1600, 900, std::vector<Step>(20, in), "1600 %", -12600, -7050, true, true},
      // a picture smaller than the view is not enlarged to fit; it can be zoomed
      {"small picture", 200, 100, {}, "100 % (fit)", 100, 100, false, false},
      {"small picture 150 %", 200, 100, {in}, "150 %", 50, 75, false, false},
      {"small picture back to 100 %", 200, 100, {in, out}, "100 %", 100, 100, false, false},
      // a drag moves the picture with the pointer, as far as its edges
      {"pan", 1600, 900, {actual, {Act::Pan, 100, -50}}, "100 %", -500, -350, true, true},
      {"pan to the top left corner", 1600, 900, {actual, {Act::Pan, 5000, 5000}}, "100 %", 0, 0, true, true},
      {"pan to the bottom right corner", 1600, 900, {actual, {Act::Pan, -5000, -5000}}, "100 %", -1200, -600, true,
       true},
      {"scroll bars", 1600, 900, {actual, {Act::Scroll, 100, 700}}, "100 %", -100, -600, true, true},
      // a larger view refits a fitted picture, and keeps the centre of a zoomed one
      {"view grows while fitted", 1600, 900, {{Act::View, 800, 600}}, "50 % (fit)", 0, 75, false, false},
      {"view shrinks while zoomed", 1600, 900, {actual, {Act::View, 200, 100}}, "100 %", -700, -400, true, true},
      // the next preview of the same frames keeps the zoom and the place
      {"same size keeps the place", 1600, 900, {actual, {Act::Picture, 1600, 900}}, "100 %", -600, -300, true,
       true},
      {"another size is fitted", 1600, 900, {actual, {Act::Picture, 800, 450}}, "50 % (fit)", 0, 37, false, false},
      {"no picture", 1600, 900, {actual, {Act::Picture, 0, 0}}, "100 % (fit)", 200, 150, false, false},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerZoom zoom;
    zoom.setView(400, 300);
    zoom.setPicture(c.pictureW, c.pictureH);
    for (const Step& s : c.steps) apply(zoom, s);
    const ViewerLayout l = zoom.layout();
    EXPECT_EQ(zoom.text(), c.text);
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.horizontal.enabled, c.hBar);
    EXPECT_EQ(l.vertical.enabled, c.vBar);
    // The bars' values are the picture's offsets.
    if (l.horizontal.enabled) {
      EXPECT_EQ(l.horizontal.value, -l.left);
    }
    if (l.vertical.enabled) {
      EXPECT_EQ(l.vertical.value, -l.top);
    }
  }
}

TEST(ViewerZoom, TheWheelKeepsThePicturePointUnderThePointer) {
  const double pointers[][2] = {{10, 290}, {200, 150}, {333, 41}, {399, 299}};
  for (const auto& p : pointers) {
    for (int steps : {1, 3, -1}) {
      SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]) + " steps " + std::to_string(steps));
      ViewerZoom zoom;
      zoom.setView(400, 300);
      zoom.setPicture(3000, 2000);
      zoom.zoomAt(4, 200, 150);  // away from fit, so a step out is a real step
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      ASSERT_TRUE(zoom.pictureAt(p[0], p[1], x0, y0));
      zoom.zoomAt(steps, p[0], p[1]);
      ASSERT_TRUE(zoom.pictureAt(p[0], p[1], x1, y1));
      // Within one picture pixel of the reduced view (rounding to device pixels).
      const double slack = 1.0 / zoom.scale() + 1;
      EXPECT_NEAR(x1, x0, slack);
      EXPECT_NEAR(y1, y0, slack);
    }
  }
}

TEST(ViewerZoom, ThePixelUnderAViewPoint) {
  ViewerZoom zoom;
  zoom.setView(400, 300);
  zoom.setPicture(1600, 900);  // 25 %, picture from y 37 to 261
  int x = -1, y = -1;
  EXPECT_FALSE(zoom.pictureAt(0, 36, x, y));
  ASSERT_TRUE(zoom.pictureAt(399, 261, x, y));
  EXPECT_EQ(x, 1596);
  EXPECT_EQ(y, 896);
  zoom.actualSize();
  ASSERT_TRUE(zoom.pictureAt(0, 0, x, y));
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, 300);
  zoom.zoomIn();  // 150 %: a picture pixel covers one and a half device pixels
  ASSERT_TRUE(zoom.pictureAt(200, 150, x, y));
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 450);
  zoom.setPicture(0, 0);
  EXPECT_FALSE(zoom.pictureAt(200, 150, x, y));
}

}  // namespace
