/*
 * Fills a status bar with three parts. The first panel shows either a text label or a progress
 * bar, switched by show() and hide(); the second is a plain label; a permanent label on the right
 * holds links to results. showResults rebuilds both the links and an overflow menu from one list
 * kept in shown_. Link clicks and menu items both pass an index to clickResult, which turns it
 * back into a path and hands it to onResultClicked with the Shift state.
 */
#include "frontend/ui/status_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>

#include "frontend/ui/qt_hooks.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/keyboard_utils.h"

StatusPanels::StatusPanels(QStatusBar* bar) {
  auto* first = new QWidget(bar);
  first->setObjectName(QStringLiteral("status"));
  panel1_ = new QLabel(first);
  progress_ = new QProgressBar(first);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  // The bar is kept no taller than the label, so switching between them does not change the bar's
  // height.
  progress_->setMaximumHeight(panel1_->sizeHint().height());
  auto* layout = new QHBoxLayout(first);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->addWidget(panel1_, 1);
  layout->addWidget(progress_, 1);
  panel2_ = new QLabel(bar);
  panel2_->setObjectName(QStringLiteral("status2"));
  results_ = new QLabel(bar);
  results_->setObjectName(QStringLiteral("results"));
  results_->setTextFormat(Qt::RichText);
  results_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  results_->setToolTip(QStringLiteral("Click a result to open it, Shift+click to open its folder"));
  results_->hide();
  // Many results would push the window wider: the rest wait in a menu.
  more_ = new QMenu(results_);
  QObject::connect(results_, &QLabel::linkActivated, results_, [this](const QString& link) {
    // The "more" link opens the menu at the label's top left corner; every other link text is a
    // result index.
    if (link == QStringLiteral("more"))
      more_->popup(results_->mapToGlobal(QPoint(0, 0)));
    else
      clickResult(link.toInt(), isShiftKeyDown());
  });
  bar->addWidget(first, 1);
  bar->addWidget(panel2_, 1);
  bar->addPermanentWidget(results_);
  // The first panel starts showing its text, with the progress bar hidden.
  hide();
}

void StatusPanels::showResults(const std::vector<std::string>& results) {
  constexpr size_t kMostLinks = 4;  // more would crowd the two panels
  shown_ = results;
  more_->clear();
  QStringList links;
  // With at most four results, all become links; with more, three do and the last link counts the
  // rest. Example: 5 results give 3 links plus "2 more".
  const size_t linked = results.size() > kMostLinks ? kMostLinks - 1 : results.size();
  for (size_t i = 0; i < results.size(); ++i) {
    const QString name = toQt(FileChecker::shortName(results[i]));
    if (i < linked) links << QStringLiteral("<a href=\"%1\">%2</a>").arg(i).arg(name.toHtmlEscaped());
    // The menu lists every result, including those already linked; each item captures its index
    // into shown_.
    QAction* item = more_->addAction(name, more_, [this, i] { clickResult(static_cast<int>(i), isShiftKeyDown()); });
    item->setToolTip(toQt(results[i]));
  }
  if (linked < results.size())
    links << QStringLiteral("<a href=\"more\">%1 more</a>").arg(results.size() - linked);
  results_->setText(links.isEmpty() ? QString() : QStringLiteral("Results: ") + links.join(QStringLiteral(", ")));
  results_->setVisible(!links.isEmpty());
}

void StatusPanels::clickResult(int index, bool folder) {
  // Out-of-range indices and a missing callback are ignored.
  if (index < 0 || static_cast<size_t>(index) >= shown_.size() || !onResultClicked) return;
  onResultClicked(shown_[static_cast<size_t>(index)], folder);
}

void StatusPanels::setPanelText(int panel, const std::string& text) {
  (panel == 2 ? panel2_ : panel1_)->setText(toQt(text));
}

void StatusPanels::show(int value) {
  progress_->setValue(value);
  // The progress bar takes the label's place in the first panel.
  panel1_->setVisible(false);
  progress_->setVisible(true);
}

void StatusPanels::hide() {
  // The bar is reset to 0 as it hides, so the next show() starts from the value it is given.
  progress_->setValue(0);
  progress_->setVisible(false);
  panel1_->setVisible(true);
}
