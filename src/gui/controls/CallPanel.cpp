/*
 * Draws and runs a small panel for one phone call: a state picture, the start and end times,
 * number, name and a tool bar of actions. One constructor makes a hidden template; Clone builds a
 * numbered panel, copies the template's look into it and gives it an empty list of contact
 * entries. The first entry of that list decides the address, which Refresh writes into the labels
 * and which the buttons and project menus read when used. The setters store a value and update the
 * matching label or picture at once. State and direction meet in UpdatePicture, which also starts
 * and stops the ringing animation.
 */
#include "gui/controls/CallPanel.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/TapiJournal.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

constexpr int kPanelHeight = 92;
// Used both as the contents margin and, in LayOutBottom, as the inset of the name and tool bar,
// because the children are placed by hand and no layout applies the margin.
constexpr int kBorder = 5;
constexpr int kToolbarHeight = 26;
constexpr int kRingFrameMs = 400;

// The phone picture: a handset, an arrow for the direction and the state's
// colour; frame 1 of ringing shows the handset lifted.
QPixmap PhonePicture(bool incoming, int32_t state, int frame) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Orange for state 1, green for state 2, grey for any other value, so an unexpected state
    // still gives a valid picture.
    const QColor colour = state == 1 ? QColor(230, 120, 0) : state == 2 ? QColor(30, 150, 40) : QColor(120, 120, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(170));
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.save();
    // The origin moves to (16, 17) because the handset coordinates are centred on zero. The
    // rotation thus tilts the phone in place, and the restore further down keeps the tilt away
    // from the arrow.
    p.translate(16, 17);
    if (state == 1 && frame == 1) p.rotate(-14);
    QPainterPath handset;
    handset.moveTo(-10, -3);
    handset.cubicTo(-10, -9, 10, -9, 10, -3);
    handset.lineTo(10, 0);
    handset.lineTo(5, 0);
    handset.lineTo(5, -3);
    handset.cubicTo(3, -5, -3, -5, -5, -3);
    handset.lineTo(-5, 0);
    handset.lineTo(-10, 0);
    handset.closeSubpath();
    p.setBrush(colour);
    p.drawPath(handset);
    p.drawRoundedRect(QRectF(-7, 1, 14, 7), 2, 2);
    p.restore();
    // The direction: an arrow into the phone (incoming) or away from it.
    const QPointF outer(29, 3), inner(22, 10);
    const QPointF tip = incoming ? inner : outer;
    const QPointF tail = incoming ? outer : inner;
    p.setPen(QPen(colour.darker(140), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tail, tip);
    // Half the arrow's length, pointing from the tip back to the tail; across is the same vector
    // turned by 90 degrees. For an incoming call the tip is (22, 10) and back is (3.5, -3.5), so
    // the head's other corners are (27.6, 8.6) and (23.4, 4.4).
    const QPointF back = (tail - tip) / 2.0;
    const QPointF across(-back.y(), back.x());
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(140));
    p.drawPolygon(QPolygonF({tip, tip + back + across * 0.6, tip + back - across * 0.6}));
    return picture;
}

enum class TToolIcon { Address, Call, Activity, Service };

// Paints a fresh 16 by 16 icon on each call, the same size Build sets as the tool bar's icon size.
// The dark blue pen set before the switch applies to all kinds except Call, which turns it off to
// get a filled shape without an outline.
QIcon ToolIcon(TToolIcon kind) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 120);
    p.setPen(QPen(ink, 1.2));
    switch (kind) {
        case TToolIcon::Address:  // a card with a person
            p.setBrush(QColor(250, 240, 200));
            p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 1.5, 1.5);
            p.setBrush(ink);
            p.drawEllipse(QRectF(3.5, 5.5, 3.5, 3.5));
            p.drawRect(QRectF(3, 10, 4.5, 1.5));
            p.drawLine(QPointF(9, 7), QPointF(13, 7));
            p.drawLine(QPointF(9, 10), QPointF(13, 10));
            break;
        // The braces are needed: without them the later case labels would jump past the
        // initialisation of handset, which C++ rejects.
        case TToolIcon::Call: {  // a handset
            p.setBrush(QColor(30, 150, 40));
            p.setPen(Qt::NoPen);
            QPainterPath handset;
            handset.moveTo(2, 6);
            handset.cubicTo(2, 1, 14, 1, 14, 6);
            handset.lineTo(14, 8);
            handset.lineTo(11, 8);
            handset.lineTo(11, 6);
            handset.cubicTo(9, 4.5, 7, 4.5, 5, 6);
            handset.lineTo(5, 8);
            handset.lineTo(2, 8);
            handset.closeSubpath();
            p.drawPath(handset);
            p.drawRoundedRect(QRectF(4, 9, 8, 5), 1, 1);
            break;
        }
        case TToolIcon::Activity:  // a page with lines
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 1.5, 9, 13));
            for (int y = 5; y <= 11; y += 3) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
            break;
        case TToolIcon::Service:  // a clock
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
            break;
    }
    return QIcon(picture);
}

// The caption is shown as given, without translation, unlike the button hints. The parent owns the
// label.
QLabel* NewLabel(QWidget* parent, const std::string& name, const char* caption, int x, int y) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(ToQString(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QToolButton* NewButton(QToolBar* bar, const std::string& name, const char* hint, TToolIcon icon) {
    auto* button = new QToolButton(bar);
    button->setObjectName(ToQString(name));
    button->setToolTip(ToQString(Translate(hint)));
    button->setIcon(ToolIcon(icon));
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// The short time: hours and minutes with the locale's time separator.
std::string TimeText(TDateTime time) { return time == 0 ? std::string() : FormatDateTime("hh:nn", time); }

}  // namespace

// The pointers don't own anything: the widgets belong to the Qt parent chain under the panel, and
// deleting this struct leaves them alone.
struct TCallPanel::Children {
    QLabel* imgPhone = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblBis = nullptr;
    QLabel* lblEndTime = nullptr;
    QLabel* lblNumber = nullptr;
    QLabel* lblName = nullptr;
    QFrame* bevel = nullptr;
    QToolBar* callToolbar = nullptr;
    QToolButton* btnOpenAddress = nullptr;
    QToolButton* btnCallback = nullptr;
    QToolButton* btnActivity = nullptr;
    QToolButton* btnLeistung = nullptr;
    QMenu* popActivityProjects = nullptr;
    QMenu* popLeistProjects = nullptr;
};

// Makes the template: an empty suffix gives the children their plain names, and everything set
// here reaches the real panels through CopyFrom. It stays hidden itself.
TCallPanel::TCallPanel(QWidget* parent) : TCallPanel(parent, "") {
    setObjectName("pnlTemplate");
    setFixedHeight(kPanelHeight);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    setAutoFillBackground(true);
    QPalette colours = palette();
    // The window role is what the automatic background fill paints with, so the panel gets the
    // colour of an input field.
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);
    // Sample text that gives the label a realistic width; Clone replaces it with the real start
    // time.
    ui_->lblTime->setText("12:30");
    ui_->lblTime->adjustSize();
    QFont nameFont = ui_->lblName->font();
    nameFont.setPixelSize(13);
    ui_->lblName->setFont(nameFont);
    QPalette blue = ui_->lblName->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    ui_->lblName->setPalette(blue);
    setVisible(false);
}

TCallPanel::TCallPanel(QWidget* parent, const std::string& suffix) : QFrame(parent), ui_(std::make_unique<Children>()) {
    Build(suffix);
}

// Defined here because the unique_ptr needs the complete Children type to delete it.
TCallPanel::~TCallPanel() = default;

// The suffix keeps object names apart between panels: number 3 yields "lblTime3". FindControl
// matches by prefix, so the plain name "lblTime" still finds it.
void TCallPanel::Build(const std::string& suffix) {
    Children& ui = *ui_;
    ui.imgPhone = new QLabel(this);
    ui.imgPhone->setObjectName(ToQString("imgPhone" + suffix));
    ui.imgPhone->setGeometry(5, 2, 32, 32);
    ui.lblTime = NewLabel(this, "lblTime" + suffix, "", 50, 7);
    ui.lblBis = NewLabel(this, "lblBis" + suffix, "-", 81, 8);
    ui.lblEndTime = NewLabel(this, "lblEndTime" + suffix, "", 89, 7);
    ui.lblNumber = NewLabel(this, "lblNumber" + suffix, "", 50, 23);
    ui.lblName = NewLabel(this, "lblName" + suffix, "", 5, 39);
    ui.bevel = new QFrame(this);
    ui.bevel->setObjectName(ToQString("Bevel" + suffix));
    ui.bevel->setFrameShape(QFrame::HLine);
    ui.bevel->setFrameShadow(QFrame::Sunken);
    ui.callToolbar = new QToolBar(this);
    ui.callToolbar->setObjectName(ToQString("callToolbar" + suffix));
    ui.callToolbar->setIconSize(QSize(16, 16));
    ui.callToolbar->setStyleSheet("QToolBar { border: 0px; background: transparent; }");
    ui.btnOpenAddress = NewButton(ui.callToolbar, "btnOpenAddress" + suffix, "Adresse anzeigen", TToolIcon::Address);
    ui.btnCallback = NewButton(ui.callToolbar, "btnCallback" + suffix, "Nummer anrufen", TToolIcon::Call);
    ui.btnActivity = NewButton(ui.callToolbar, "btnActivity" + suffix, "Aktivität anlegen", TToolIcon::Activity);
    ui.btnLeistung = NewButton(ui.callToolbar, "btnLeistung" + suffix, "Leistung erfassen", TToolIcon::Service);
    ui.popActivityProjects = new QMenu(this);
    ui.popActivityProjects->setObjectName(ToQString("popActivityProjects" + suffix));
    ui.popLeistProjects = new QMenu(this);
    ui.popLeistProjects->setObjectName(ToQString("popLeistProjects" + suffix));
    for (QToolButton* button : {ui.btnActivity, ui.btnLeistung}) {
        button->setMenu(button == ui.btnActivity ? ui.popActivityProjects : ui.popLeistProjects);
        // This mode splits the button: the main part fires clicked, while the arrow opens the
        // project menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QObject::connect(ui.btnOpenAddress, &QToolButton::clicked, this, [this] { Guarded([this] { OpenAddress(); }); });
    QObject::connect(ui.btnCallback, &QToolButton::clicked, this, [this] { Guarded([this] { CallBack(); }); });
    QObject::connect(ui.btnActivity, &QToolButton::clicked, this,
                     [this] { Guarded([this] { NewActivity(nullptr); }); });
    QObject::connect(ui.btnLeistung, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            // A project is preselected only if it is the sole candidate. With none, or with two or
            // more, null is passed and the menu remains the way to pick one.
            const std::vector<TProjekt*> projects = CallProjects(GetAddress());
            NewService(projects.size() == 1 ? projects.front() : nullptr);
        });
    });
    // The menus are filled just before they open, so they follow the address the panel has at that
    // moment.
    QObject::connect(ui.popActivityProjects, &QMenu::aboutToShow, this,
                     [this] { Guarded([this] { FillProjectMenu(ui_->popActivityProjects, false); }); });
    QObject::connect(ui.popLeistProjects, &QMenu::aboutToShow, this,
                     [this] { Guarded([this] { FillProjectMenu(ui_->popLeistProjects, true); }); });
    // Must come last, since it dereferences labels, tool bar and line.
    LayOutBottom();
}

// Returns a visible panel owned by the given parent. The values are set after CopyFrom because
// that also copies the template's label texts, which would otherwise overwrite them.
TCallPanel* TCallPanel::Clone(const TCallPanel& templatePanel, QWidget* parent, int number) {
    auto* panel = new TCallPanel(parent, std::to_string(number));
    panel->setObjectName(ToQString("pnl" + std::to_string(number)));
    panel->CopyFrom(templatePanel);
    panel->found_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TKommMittel::StaticClass()));
    panel->SetStartTime(Now());
    // Zero stands for no time and leaves the end label empty.
    panel->SetEndTime(0);
    panel->SetName("");
    panel->UpdatePicture();
    // A child added to a parent that is already on screen stays hidden until shown explicitly.
    panel->setVisible(true);
    return panel;
}

// Copies appearance and label texts only; number, direction, state, times and found entries are
// left as they are.
void TCallPanel::CopyFrom(const TCallPanel& from) {
    setFrameShape(from.frameShape());
    setFrameShadow(from.frameShadow());
    setLineWidth(from.lineWidth());
    setContentsMargins(from.contentsMargins());
    setAutoFillBackground(from.autoFillBackground());
    setPalette(from.palette());
    setFont(from.font());
    setToolTip(from.toolTip());
    setFixedHeight(from.height());
    // Keeps the template's horizontal position but starts at the top of the parent.
    move(from.x(), 0);
    const Children& source = *from.ui_;
    Children& target = *ui_;
    // The two arrays are paired by index, so a label added to one needs its counterpart at the
    // same place in the other. The button arrays below work the same way.
    const QLabel* labels[] = {source.lblTime, source.lblBis, source.lblEndTime, source.lblNumber, source.lblName};
    QLabel* copies[] = {target.lblTime, target.lblBis, target.lblEndTime, target.lblNumber, target.lblName};
    for (size_t i = 0; i < std::size(labels); ++i) {
        copies[i]->setAlignment(labels[i]->alignment());
        copies[i]->setText(labels[i]->text());
        copies[i]->setPalette(labels[i]->palette());
        copies[i]->setEnabled(labels[i]->isEnabled());
        copies[i]->setFont(labels[i]->font());
        copies[i]->setGeometry(labels[i]->geometry());
        copies[i]->setToolTip(labels[i]->toolTip());
        copies[i]->setWordWrap(labels[i]->wordWrap());
        // Uses isHidden rather than isVisible: the template is hidden, so isVisible would be false
        // for all its children and every copied label would vanish.
        copies[i]->setVisible(!labels[i]->isHidden());
    }
    target.imgPhone->setGeometry(source.imgPhone->geometry());
    target.bevel->setFrameShape(source.bevel->frameShape());
    target.bevel->setFrameShadow(source.bevel->frameShadow());
    // Hidden while its style and buttons change, then shown again after the loop whatever the
    // template's own bar does.
    target.callToolbar->setVisible(false);
    target.callToolbar->setIconSize(source.callToolbar->iconSize());
    target.callToolbar->setStyleSheet(source.callToolbar->styleSheet());
    const QToolButton* buttons[] = {source.btnOpenAddress, source.btnCallback, source.btnActivity, source.btnLeistung};
    QToolButton* buttonCopies[] = {target.btnOpenAddress, target.btnCallback, target.btnActivity, target.btnLeistung};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        buttonCopies[i]->setText(buttons[i]->text());
        buttonCopies[i]->setToolTip(buttons[i]->toolTip());
        buttonCopies[i]->setIcon(buttons[i]->icon());
        buttonCopies[i]->setPopupMode(buttons[i]->popupMode());
        buttonCopies[i]->setToolButtonStyle(buttons[i]->toolButtonStyle());
    }
    target.callToolbar->setVisible(true);
    LayOutBottom();
}

// The name, tool bar and line depend on the panel's width, so they are placed anew on every
// resize.
void TCallPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOutBottom();
}

void TCallPanel::LayOutBottom() {
    Children& ui = *ui_;
    // The end time follows the start time, however wide the font writes it.
    ui.lblBis->move(std::max(81, ui.lblTime->x() + ui.lblTime->width() + 3), ui.lblBis->y());
    // Reads the dash's new position, so the dash has to be moved first. With a start time 30
    // pixels wide, the dash goes to max(81, 50 + 30 + 3) = 83; if it is 6 wide, the end time goes
    // to max(89, 83 + 6 + 3) = 92.
    ui.lblEndTime->move(std::max(89, ui.lblBis->x() + ui.lblBis->width() + 3), ui.lblEndTime->y());
    // The name stretches to the right border; tool bar and line sit at the
    // bottom.
    ui.lblName->setGeometry(ui.lblName->x(), ui.lblName->y(), std::max(10, width() - ui.lblName->x() - kBorder),
                            ui.lblName->sizeHint().height());
    // At a height of 92 bottom is 87, so the tool bar runs from 59 to 85 and the line takes the
    // last two pixels from 90. The minimum width of 10 prevents negative sizes in a very narrow
    // panel.
    const int bottom = height() - kBorder;
    ui.callToolbar->setGeometry(kBorder, bottom - kToolbarHeight - 2, std::max(10, width() - 2 * kBorder), kToolbarHeight);
    ui.bevel->setGeometry(0, height() - 2, width(), 2);
}

// Searches nested children too, which is how the buttons inside the tool bar are found. The first
// name with the prefix wins, so a short prefix such as "lbl" is ambiguous. It throws instead of
// returning null.
QWidget* TCallPanel::FindControl(const std::string& name) const {
    const QString prefix = ToQString(name);
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively))
        if (child->objectName().startsWith(prefix)) return child;
    throw Exception(Format("TCallPanel: no control %s found", {name}));
}

// Null if the widget found is not a label; a name that matches nothing throws in FindControl.
QLabel* TCallPanel::FindLabel(const std::string& name) const { return qobject_cast<QLabel*>(FindControl(name)); }

QToolButton* TCallPanel::FindButton(const std::string& name) const {
    return qobject_cast<QToolButton*>(FindControl(name));
}

// The label itself holds the name; there is no separate field.
std::string TCallPanel::GetName() { return FromQString(ui_->lblName->text()); }

void TCallPanel::SetName(const std::string& name) { ui_->lblName->setText(ToQString(name)); }

std::string TCallPanel::GetHint() { return FromQString(ui_->lblName->toolTip()); }

// The hint is the tooltip of the name label, not of the whole panel.
void TCallPanel::SetHint(const std::string& hint) { ui_->lblName->setToolTip(ToQString(hint)); }

void TCallPanel::SetIncoming(bool incoming) {
    incoming_ = incoming;
    UpdatePicture();
}

// Keeps the value unchanged, even out of range; UpdatePicture maps it for display.
void TCallPanel::SetState(int32_t state) {
    state_ = state;
    UpdatePicture();
}

void TCallPanel::SetStartTime(TDateTime time) {
    startTime_ = time;
    ui_->lblTime->setText(ToQString(TimeText(time)));
    // The label must get its new width before LayOutBottom, which places the dash and end time
    // from it.
    ui_->lblTime->adjustSize();
    LayOutBottom();
}

void TCallPanel::SetEndTime(TDateTime time) {
    endTime_ = time;
    ui_->lblEndTime->setText(ToQString(TimeText(time)));
    // No new layout is needed, as nothing is positioned from the end time's width.
    ui_->lblEndTime->adjustSize();
}

// Only the first entry counts. Null results from a missing or empty list or from an entry of
// another type, so callers have to check.
TAdresseintrag* TCallPanel::GetAddress() {
    if (!found_ || found_->Count() == 0) return nullptr;
    auto* means = dynamic_cast<TKommMittel*>(found_->GetKernObject(0));
    return means ? means->EintragObject() : nullptr;
}

// To be called after the found entries or the number change. Without entries the label shows the
// formatted call number; otherwise it shows the first entry's own address text, or nothing if that
// entry has another type. The stored number is not touched.
void TCallPanel::Refresh() {
    if (TAdresseintrag* address = GetAddress()) {
        SetName(TextOf(address));
        SetHint(address->AdresstextMember()->GetAsString());
    } else {
        SetName("");
        SetHint("");
    }
    std::string number;
    if (!found_ || found_->Count() == 0) {
        number = FormatNumber(number_);
    } else if (auto* means = dynamic_cast<TKommMittel*>(found_->GetKernObject(0))) {
        number = means->ZieladresseMember()->GetAsString();
    }
    ui_->lblNumber->setText(ToQString(number));
    ui_->lblNumber->adjustSize();
}

void TCallPanel::UpdatePicture() {
    static const char* const states[] = {"IDLE", "RING", "CONN"};
    // Values outside 0 to 2 count as idle and keep the array index in range: an outgoing call with
    // state 7 gives "PHONE_OUT_IDLE".
    const int32_t state = state_ >= 0 && state_ <= 2 ? state_ : 0;
    pictureName_ = std::string(incoming_ ? "PHONE_IN_" : "PHONE_OUT_") + states[state];
    if (state == 1) {
        // The timer is created at the first ringing and then reused; the panel owns it.
        if (!animation_) {
            animation_ = new QTimer(this);
            animation_->setInterval(kRingFrameMs);
            QObject::connect(animation_, &QTimer::timeout, this, [this] {
                frame_ = 1 - frame_;
                ui_->imgPhone->setPixmap(PhonePicture(incoming_, state_, frame_));
            });
        }
        // Starting a running timer begins its interval again, so a change of direction while
        // ringing delays the next frame.
        animation_->start();
    } else if (animation_) {
        animation_->stop();
        // Back to the resting frame, so the next ringing starts from there.
        frame_ = 0;
    }
    // Draws at once, so a change shows without waiting for the next timer tick.
    ui_->imgPhone->setPixmap(PhonePicture(incoming_, state, frame_));
}

bool TCallPanel::PictureAnimated() const { return animation_ && animation_->isActive(); }

void TCallPanel::OpenAddress() {
    if (TAdresseintrag* address = GetAddress()) GetGuiHelper()->ShowDetailForm(address);
}

// Dials the stored number, not the text on the label, and does nothing if the number is empty or
// there is no current TdmTapi.
void TCallPanel::CallBack() {
    if (number_.Number.empty()) return;
    if (TdmTapi* tapi = TdmTapi::Current()) tapi->Dial(number_);
}

// The project is null when the button itself is clicked; the address may be null too and is passed
// on as it is.
void TCallPanel::NewActivity(TProjekt* project) {
    GetGuiHelper()->ShowDetailForm(CreateCallActivity(GetAddress(), project));
}

// Takes the call's times from the panel; after Clone the end time is zero until SetEndTime stores
// another value.
void TCallPanel::NewService(TProjekt* project) {
    GetGuiHelper()->ShowDetailForm(CreateCallService(project, startTime_, endTime_));
}

void TCallPanel::FillProjectMenu(QMenu* menu, bool forService) {
    // The menu is refilled at each opening, so old entries have to go first or they would pile up.
    // Clearing also deletes these actions and with them their connections.
    menu->clear();
    for (TProjekt* project : CallProjects(GetAddress())) {
        QAction* item = menu->addAction(ToQString(CallProjectCaption(project)));
        // Each action keeps the bare project pointer until the next refill, so the project must
        // live at least as long as the entry can be chosen.
        QObject::connect(item, &QAction::triggered, this, [this, project, forService] {
            Guarded([&] {
                if (forService)
                    NewService(project);
                else
                    NewActivity(project);
            });
        });
    }
}

}  // namespace kalmor
