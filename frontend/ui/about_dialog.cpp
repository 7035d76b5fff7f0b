/*
 * Builds the about box as a fixed-size dialog with the program icon on the left and, on the right,
 * the title, version, web address text, a clickable link and an OK button. Activating the link
 * opens PRODUCT_WEB_ADDRESS through openFileOrLocation, and OK accepts the dialog.
 */
#include "frontend/ui/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/main_window/main_form_controller.h"
#include "frontend/ui/app_icon.h"
#include "frontend/ui/qt_hooks.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/utilities.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  const QString title = QString::fromLatin1(APP_TITLE);
  setWindowTitle(QStringLiteral("About ") + title);
  // Only a title and a close button, with no minimise or maximise buttons; the fixed-size hint
  // applies on Windows.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* picture = new QLabel(this);
  // pixmap(128, 256) asks for a pixmap that fits 128 wide by 256 high, so the square icon comes
  // out at most 128 x 128.
  picture->setPixmap(orvaneIcon().pixmap(128, 256));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* lblTitle = new QLabel(title, this);
  QFont titleFont = lblTitle->font();
  titleFont.setPointSize(18);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);
  lblTitle->setAlignment(Qt::AlignCenter);

  auto* lblVersion = new QLabel(QStringLiteral("Version ") + toQt(programVersionText()), this);
  lblVersion->setAlignment(Qt::AlignCenter);

  auto* lblInfo = new QLabel(QStringLiteral("For updates and more information, please visit: \n\n") +
                                 QString::fromLatin1(PRODUCT_WEB_ADDRESS),
                             this);
  lblInfo->setWordWrap(true);

  // The href value "web" is never read: the handler below ignores the link string and always opens
  // PRODUCT_WEB_ADDRESS.
  auto* lblLink = new QLabel(QStringLiteral("<a href=\"web\" style=\"color:#0000c0\">Orvane Pro Web Page</a>"), this);
  lblLink->setObjectName(QStringLiteral("lblOrvaneLink"));
  lblLink->setAlignment(Qt::AlignCenter);
  lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(lblLink, &QLabel::linkActivated, this, [] { openFileOrLocation(PRODUCT_WEB_ADDRESS, ""); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // As the default button, OK is triggered by Enter.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* right = new QVBoxLayout;
  right->addWidget(lblTitle);
  right->addWidget(lblVersion);
  right->addSpacing(12);
  right->addWidget(lblInfo);
  right->addWidget(lblLink);
  right->addStretch(1);
  right->addWidget(buttons);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(picture);
  layout->addSpacing(12);
  layout->addLayout(right, 1);
  setMinimumWidth(420);
  // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
