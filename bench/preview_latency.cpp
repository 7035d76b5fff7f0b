// Time from a click on "Preview" to the picture shown, in the real options
// dialog with the real engine, for a Small/Fast preview into an 800×600
// view: the first run (no preview cache) and the second (cache filled).
//
//   build/bench/preview_latency [DATA_FOLDER]    (default: ../shared/data)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise;
// the engine's files go to a fresh temporary folder, removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>

#include "frontend/config/orvane_config.h"
#include "frontend/ui/options_dialog.h"
#include "frontend/ui/preview_viewer.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/program_paths.h"

namespace fs = std::filesystem;

namespace {

std::vector<ImageFile> sampleSet(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".jpg") names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::vector<ImageFile> files;
  for (const std::string& name : names) {
    ImageFile f;
    f.filename = name;
    f.batchID = 1;
    files.push_back(f);
  }
  return files;
}

// Milliseconds from the click to the repainted viewer.
double timedClick(OptionsDialog& dialog) {
  const auto start = std::chrono::steady_clock::now();
  dialog.widgets().previewButton->click();
  dialog.widgets().viewer->repaint();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char scratch[] = "/tmp/orvane-preview-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  setenv("TMPDIR", scratch, 1);  // a cold cache for the first run
  QApplication app(argc, argv);
  installQtHooks();
  setProgramFolderOverride(ORVANE_BIN_DIR);
  bool failed = false;
  setMessageBoxHandler([&failed](const std::string& text, const std::string&, MsgBoxIcon) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    failed = true;
  });

  const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(SHARED_DATA_DIR);
  std::printf("%-6s %-18s %-10s %12s %12s\n", "set", "images", "picture", "first ms", "second ms");
  for (const char* set : {"house", "pcb"}) {
    const std::vector<ImageFile> files = sampleSet(data / set);
    if (files.empty()) {
      std::printf("%-6s (not found in %s)\n", set, data.string().c_str());
      continue;
    }
    OptionsDialog dialog;
    auto config = std::make_shared<OrvaneConfig>();
    config->imageFiles = files;
    if (std::string(set) == "pcb") {  // a focus stack
      config->fusionPreset = 1;
      config->iterationCount = 1;
    }
    dialog.load(config);
    dialog.show();
    // The viewer's visible area: 800×600 device pixels.
    PreviewViewer* viewer = dialog.widgets().viewer;
    const qreal ratio = viewer->devicePixelRatioF();
    viewer->setFixedSize(static_cast<int>(800 / ratio) + viewer->verticalBar()->sizeHint().width(),
                         static_cast<int>(600 / ratio) + viewer->horizontalBar()->sizeHint().height());
    dialog.resize(dialog.sizeHint().expandedTo(QSize(1200, 900)));
    QApplication::processEvents();
    const QSize area = viewer->areaInDevicePixels();
    const double first = timedClick(dialog);
    const double second = timedClick(dialog);
    const QImage& picture = viewer->picture();
    if (picture.isNull()) failed = true;
    char images[64], shown[32];
    std::snprintf(images, sizeof images, "%zu, view %dx%d", files.size(), area.width(), area.height());
    std::snprintf(shown, sizeof shown, "%dx%d", picture.width(), picture.height());
    std::printf("%-6s %-18s %-10s %12.0f %12.0f\n", set, images, shown, first, second);
  }
  fs::remove_all(scratch);
  return failed ? 1 : 0;
}
