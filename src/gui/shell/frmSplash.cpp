/*
 * Builds a single kind of window in two styles and keeps track of the one currently open in a
 * file-level pointer. ShowSplash and ShowAbout construct a window and hand it to Replace, which
 * closes the former one before recording the new one. Closing or destroying a window clears the
 * pointer only if it still refers to that window, so a late deletion can't erase its successor.
 * The picture is painted once in the constructor, and the version labels lie over it as ordinary
 * widgets.
 */
#include "gui/shell/frmSplash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "base/Exception.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "gui/platform/ProgramIcon.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

TfrmSplash* splash = nullptr;

constexpr int kWidth = 442, kHeight = 300;

// The picture: a blue gradient with the program's mark and its title.
QPixmap SplashPicture(const std::string& title) {
    QPixmap picture(kWidth, kHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, kWidth, kHeight);
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(1, QColor(0x0e, 0x2a, 0x4f));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    // The circles are meant to run off the picture: this one reaches x = 382 + 150 = 532 on a
    // width of 442, and the painter clips the rest.
    p.drawEllipse(QPointF(kWidth - 60, 40), 150, 150);
    p.drawEllipse(QPointF(40, kHeight + 20), 120, 120);
    p.drawPixmap(QRect(36, 70, 72, 72), ProgramIcon().pixmap(48, 48).scaled(72, 72, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation));
    QFont big("DejaVu Sans");
    big.setPixelSize(44);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRect(124, 70, kWidth - 140, 72), Qt::AlignLeft | Qt::AlignVCenter, ToQString(title));
    QFont small("DejaVu Sans");
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0xd8, 0xe4, 0xf2));
    p.drawText(QRect(36, 160, kWidth - 72, 40), Qt::AlignLeft | Qt::TextWordWrap,
               ToQString(Translate("Leistungen, Spesen, Rechnungen und Adressen")));
    return picture;
}

TfrmSplash* Replace(TfrmSplash* made) {
    // Closing comes before the assignment, because closeEvent sets splash to null while it still
    // names the old window.
    if (splash && splash != made) splash->close();
    splash = made;
    return made;
}

}  // namespace

TfrmSplash::TfrmSplash(bool about, QWidget* owner)
    : QDialog(owner, about ? Qt::Dialog : Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("frmSplash");
    // Qt deletes the window after an accepted close, so it must be made with new and its pointer
    // dropped once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    const std::string title = GetTranslatedAppTitle();
    setWindowTitle(ToQString(Format(Translate("Über %s"), {title})));
    setFixedSize(kWidth, kHeight);
    imgGIF = new QLabel(this);
    imgGIF->setObjectName("imgGIF");
    imgGIF->setGeometry(0, 0, kWidth, kHeight);
    imgGIF->setPixmap(SplashPicture(title));
    imgGIF->setFrameShape(QFrame::Box);
    imgGIF->setStyleSheet("QLabel#imgGIF { border: 1px solid silver; }");
    // Created after imgGIF, so these sibling labels stack above the picture.
    auto* label = new QLabel(ToQString(Translate("Version")), this);
    label->setObjectName("Label2");
    lblVersion = new QLabel(ToQString(GetFileVersionString()), this);
    lblVersion->setObjectName("lblVersion");
    const QString colour = palette().color(QPalette::Button).name();
    for (QLabel* text : {label, lblVersion}) {
        QFont font("Verdana");
        font.setPixelSize(11);
        text->setFont(font);
        text->setStyleSheet("color: " + colour + ";");
    }
    label->setGeometry(36, kHeight - 44, 80, 18);
    lblVersion->setGeometry(120, kHeight - 44, 200, 18);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an available area of 1920 x 1040 at the origin this gives x = (1920 - 442) / 2 = 739
        // and y = 370.
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
}

TfrmSplash::~TfrmSplash() {
    // Covers a window deleted without being closed, for example along with its owner.
    if (splash == this) splash = nullptr;
}

void TfrmSplash::closeEvent(QCloseEvent* event) {
    if (splash == this) splash = nullptr;
    QDialog::closeEvent(event);
}

TfrmSplash* ShowSplash() {
    auto* made = Replace(new TfrmSplash(false));
    made->show();
    made->repaint();
    // Lets pending window events through so that the splash appears during start-up, while clicks
    // and keys stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return made;
}

TfrmSplash* ShowAbout(QWidget* owner) {
    auto* made = Replace(new TfrmSplash(true, owner));
    made->show();
    return made;
}

void CloseSplash() {
    if (!splash) return;
    TfrmSplash* open = splash;
    // Cleared before close(), so SplashWindow() already answers nullptr while the window is
    // closing.
    splash = nullptr;
    open->close();
}

TfrmSplash* SplashWindow() { return splash; }

}  // namespace kalmor
