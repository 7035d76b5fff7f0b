/*
 * Turns the core's pipe-separated filter strings into Qt's filter syntax and shows Qt's static
 * open and save dialogs. Each dialog is parented to the active window. A cancelled dialog, seen as
 * an empty name or an empty list, gives nullopt.
 */
#include "frontend/ui/qt_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "frontend/ui/qt_hooks.h"

QString qtFilterFromPipes(const std::string& filter) {
  const QStringList parts = toQt(filter).split(QLatin1Char('|'));
  QStringList entries;
  // The parts are read as description and pattern pairs; an unpaired last part is ignored.
  // Example: "Images|*.png;*.jpg|All Files|*.*" gives "Images (*.png *.jpg);;All Files (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList globs = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& g : globs)
      if (g == QLatin1String("*.*")) g = QStringLiteral("*");
    // Qt takes the patterns from the description's last brackets, so a
    // bracket group the description ends with gives way to the real ones.
    QString description = parts[i].trimmed();
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    // With open > 0, a description that is nothing but a bracket group keeps it. Example: "TIFF
    // (*.tif)" becomes "TIFF" before the real patterns are added.
    if (open > 0 && description.endsWith(QLatin1Char(')'))) description = description.left(open).trimmed();
    entries << description + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

namespace {

QString startPath(const FileDialogRequest& r) {
  // With no file name, the dialog starts in the folder alone.
  if (r.fileName.empty()) return toQt(r.initialFolder);
  return toQt(r.initialFolder) + QLatin1Char('/') + toQt(r.fileName);
}

}  // namespace

std::optional<std::string> QtFileDialogs::showSave(const FileDialogRequest& r) {
  QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), toQt(r.title), startPath(r),
                                              qtFilterFromPipes(r.filter));
  if (name.isEmpty()) return std::nullopt;
  return fromQt(name);
}

std::optional<SaveDialogAnswer> QtFileDialogs::showSaveWithType(const FileDialogRequest& r) {
  const QString filters = qtFilterFromPipes(r.filter);
  QString chosen;
  QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), toQt(r.title), startPath(r), filters,
                                              &chosen);
  if (name.isEmpty()) return std::nullopt;
  // The chosen filter's index among the joined entries, found by splitting them again on ";;"; -1
  // when Qt's chosen text is not one of them.
  return SaveDialogAnswer{fromQt(name), static_cast<int>(filters.split(QStringLiteral(";;")).indexOf(chosen))};
}

std::optional<std::string> QtFileDialogs::showOpen(const FileDialogRequest& r) {
  QString name = QFileDialog::getOpenFileName(QApplication::activeWindow(), toQt(r.title), startPath(r),
                                              qtFilterFromPipes(r.filter));
  if (name.isEmpty()) return std::nullopt;
  return fromQt(name);
}

std::optional<std::vector<std::string>> QtFileDialogs::showOpenMany(const FileDialogRequest& r) {
  QStringList names = QFileDialog::getOpenFileNames(QApplication::activeWindow(), toQt(r.title),
                                                    startPath(r), qtFilterFromPipes(r.filter));
  if (names.isEmpty()) return std::nullopt;
  std::vector<std::string> result;
  for (const QString& n : names) result.push_back(fromQt(n));
  return result;
}
