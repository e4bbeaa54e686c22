/*
 * Keeps one panel per call handle in a single tool window and answers telephony's requests for a
 * call item. The getter registered by InstallTapiJournal runs the whole path: it makes the window
 * if there is none, shows it, then asks CallPanel for the handle's panel. New panels are cloned
 * from a template and appended to panels_, and Stack lays that list out in reverse. The window is
 * placed when it opens, from the setting that closeEvent writes.
 */
#include "gui/dialogs/TapiJournal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "app/TapiJournal.h"
#include "app/dmTapi.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "gui/controls/CallPanel.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

constexpr const char* kCategory = "frmTapiJournal";
constexpr const char* kPlacementSetting = "FormPosTapi";

// The QPointer turns null when Qt destroys the window, for instance together with its owner, so a
// later call makes a new one.
constinit ProcessValue<QPointer<TfrmTapiJournal>> journal{"TapiJournal.Window"};

std::string BoundsText(const char* what, const QRect& r) {
    // QRect::right() is left + width - 1, so the edges are summed here: left 0 and width 1920 give
    // R 1920, not 1919.
    return Format("%s Bounds L %d T %d R %d B %d", {what, r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
}

}  // namespace

TfrmTapiJournal::TfrmTapiJournal(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("frmTapiJournal");
    setWindowTitle(ToQString(Translate("Anrufe")));
    resize(173, 365);
    scrollbox_ = new QScrollArea(this);
    scrollbox_->setObjectName("Scrollbox");
    scrollbox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollbox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollbox_->setFrameShape(QFrame::NoFrame);
    // The scroll area leaves the size of the contents alone; Stack sets it.
    scrollbox_->setWidgetResizable(false);
    contents_ = new QWidget;
    contents_->setObjectName("ScrollboxContents");
    contents_->setAutoFillBackground(true);
    QPalette colours = contents_->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    contents_->setPalette(colours);
    scrollbox_->setWidget(contents_);
    // Source of every clone and of the row height. It never enters panels_, so Stack does not lay
    // it out.
    template_ = new TCallPanel(contents_);
    scrollbox_->setGeometry(rect());
    Stack();
}

TfrmTapiJournal::~TfrmTapiJournal() = default;

void TfrmTapiJournal::ShowJournal() {
    // Placed when it opens; while it is open it stays where the user put it.
    if (!isVisible()) Place();
    show();
}

void TfrmTapiJournal::Place() {
    QScreen* screen = nullptr;
    if (glbProjekt::IsNonClassicClient()) {
        if (QWidget* active = QApplication::activeWindow()) screen = active->screen();
    } else if (QWidget* owner = parentWidget()) {
        screen = owner->screen();
    }
    // Reached with no screen when no window is active or the journal has no owner.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) throw Exception("Error positioning Tapi-Window, could not determine monitor of active window");
    LogDebug(kCategory, BoundsText("Monitor", screen->geometry()));
    // The area the panels and docks of the desktop leave free.
    const QRect area = screen->availableGeometry();
    LogDebug(kCategory, BoundsText("Available", area));
    const TKernRect available{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    const TKernRect placed = PlaceTapiJournal(available, GetPropertyAsString(kPlacementSetting), width(), height());
    resize(placed.Right - placed.Left, placed.Bottom - placed.Top);
    move(placed.Left, placed.Top);
}

TCallPanel* TfrmTapiJournal::CallPanel(int32_t handle) {
    for (TCallPanel* panel : panels_)
        if (panel->GetHandle() == handle) return panel;
    // Numbered after the scroll box's controls, the template included.
    const int number = static_cast<int>(contents_->children().size()) + 1;
    TCallPanel* panel = TCallPanel::Clone(*template_, contents_, number);
    panel->SetHandle(handle);
    // Appending makes this the newest panel, which Stack then puts at the top.
    panels_.push_back(panel);
    Stack();
    return panel;
}

std::vector<TCallPanel*> TfrmTapiJournal::Panels() const { return {panels_.rbegin(), panels_.rend()}; }

// Lays the panels out from the newest down. With two panels and a template 60 high, the newer sits
// at 0, the older at 60, and the contents become 120 high.
void TfrmTapiJournal::Stack() {
    const int width = scrollbox_->viewport()->width();
    int top = 0;
    for (auto panel = panels_.rbegin(); panel != panels_.rend(); ++panel) {
        (*panel)->setGeometry(0, top, width, template_->height());
        top += template_->height();
    }
    contents_->resize(width, std::max(top, 1));
}

void TfrmTapiJournal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scrollbox_->setGeometry(rect());
    Stack();
}

void TfrmTapiJournal::closeEvent(QCloseEvent* event) {
    // x() and y() include the window frame while width() and height() do not, which matches the
    // move() and resize() in Place.
    Guarded([this] { SetStringProperty(kPlacementSetting, TapiJournalPlacement(x(), y(), width(), height())); });
    event->accept();
}

void InstallTapiJournal(QWidget* owner) {
    // The getter can outlive the owner; the pointer is then null and the journal is made without a
    // parent.
    QPointer<QWidget> held(owner);
    SetCallItemGetter([held](int32_t handle) -> ICallItem* {
        if (!*journal) *journal = new TfrmTapiJournal(held.data());
        TfrmTapiJournal* window = *journal;
        window->ShowJournal();
        return window->CallPanel(handle);
    });
}

TfrmTapiJournal* TapiJournal() { return *journal; }

}  // namespace kalmor
