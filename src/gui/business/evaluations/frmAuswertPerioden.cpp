/*
 * Builds and runs three modal dialogs that edit business objects directly, with no save step of
 * their own. In the periods dialog the grid's current row decides which period the fields show:
 * ShowCurrent copies the period into the widgets, and Apply sends a single changed widget back to
 * the period and then shows it again. The flag showing_ separates these two directions, because
 * filling a widget emits the same signals as a user's edit. The log dialog displays one text. The
 * projections dialog keeps rows_ parallel to its list widget, so a list row serves as index into
 * the objects, and it calls Fill again after adding or deleting.
 */
#include "gui/business/evaluations/frmAuswertPerioden.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/evaluations/AuswertRules.h"
#include "gui/business/projects/FormRows.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernSystem.h"
#include "kern/xonValueSets.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Only year, month and day are carried over, so a trip through ToDate and FromDate keeps the day
// and drops any time of day.
QDate ToDate(TDateTime day) {
    const DateParts parts = DecodeDate(day);
    return QDate(parts.Year, parts.Month, parts.Day);
}
TDateTime FromDate(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

QDateEdit* DateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("dd.MM.yyyy");
    return edit;
}

// Collects the currencies whose aktiv member is set, in the order of the class extent. If the
// class isn't found, the loop condition ends at once and the result is empty.
std::vector<TWaehrung*> ActiveCurrencies(TKernSystem* system) {
    std::vector<TWaehrung*> all;
    TKernClass* extent = system->GetClassByExpressionName("Waehrung");
    for (int i = 0; extent && i < extent->Count(); ++i)
        if (auto* currency = dynamic_cast<TWaehrung*>(extent->GetKernObject(i)); currency && currency->AktivMember()->GetAsBoolean())
            all.push_back(currency);
    return all;
}

}  // namespace

// ------------------------------------------------------------ periods

std::function<void(QDialog&)>& TfrmAuswertPerioden::RunLog() {
    // The function lives in a static and is handed out by reference, so an assignment by a caller
    // replaces it for each later log dialog in the process, until it is assigned again.
    static std::function<void(QDialog&)> run = [](QDialog& dialog) { dialog.exec(); };
    return run;
}

// Order matters here: handles first, then the grid that is bound to them, then the field widgets,
// then the signal connections. The first ShowCurrent comes last because it touches nearly every
// widget created above.
TfrmAuswertPerioden::TfrmAuswertPerioden(QWidget* owner, TKernSystem* system) : QDialog(owner), system_(system) {
    setObjectName("frmAuswertPerioden");
    setWindowTitle(FormText("Auswertungsperioden"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    hdlRoot.SetName("hdlRoot");
    // The login object is merely the element the expression is evaluated from. The expression
    // itself names the whole class, so the list isn't restricted to periods of this user.
    hdlRoot.SetRoot(CurrentLogin());
    hdlPerioden.SetName("hdlPerioden");
    hdlPerioden.SetKernHandle(&hdlRoot);
    hdlPerioden.SetExpression("AuswertPeriode.allInstances->orderby(bisdatum)");
    grdPerioden = new TKernObjectGrid(this, "grdPerioden");
    grdPerioden->setObjectName("grdPerioden");
    TxonKernGrid& grid = grdPerioden->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goRowSelect);
    grid.DefaultRowHeight = 17;
    grid.SetShowSummary(false);
    // This first, narrow column gets no expression. The data columns of the table below follow it,
    // starting at index 1.
    grid.AddColumn()->SetWidth(11);
    const struct {
        const char* caption;
        const char* expression;
        int width;
    } columns[] = {{"Zeitraum", "vonDatum.asstring + ' - ' + bisdatum.asstring", 170},
                   {"berechnet am", "lastcalc", 130},
                   {"Währung", "waehrung", 90},
                   {"auto", "doautocalc", 50},
                   {"Phasen", "usePhasen", 60},
                   {"Tätigkeiten", "useTyp", 80}};
    for (const auto& c : columns) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->Title().SetCaption(Translate(c.caption));
        column->KernProperties().SetExpression(c.expression);
        column->ColReadOnly = true;
        column->SetWidth(c.width);
    }
    grid.SetKernHandle(&hdlPerioden);
    // A click on a row is what carries a new selection into the fields; ShowCurrent then reads the
    // current object from hdlPerioden.
    grid.OnClick = [this](TxonKernCustomGrid*) { ShowCurrent(); };
    layout->addWidget(grdPerioden, 1);

    auto* listButtons = new QHBoxLayout;
    btnNeu = new QPushButton(FormText("&neue Periode"), this);
    btnNeu->setObjectName("btnNeu");
    btnLoeschen = new QPushButton(FormText("Periode &löschen"), this);
    btnLoeschen->setObjectName("btnLoeschen");
    listButtons->addWidget(btnNeu);
    listButtons->addWidget(btnLoeschen);
    listButtons->addStretch(1);
    layout->addLayout(listButtons);

    auto* group = new QGroupBox(FormText("aktuelle Periode"), this);
    group->setObjectName("grpAktuell");
    auto* fields = new QGridLayout(group);
    vondatum = DateEdit(group, "vondatum");
    bisdatum = DateEdit(group, "bisdatum");
    fields->addWidget(new QLabel(FormText("Berechnungszeitraum"), group), 0, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(vondatum);
    range->addWidget(new QLabel(FormText("bis"), group));
    range->addWidget(bisdatum);
    range->addStretch(1);
    fields->addLayout(range, 0, 1);
    chkUseTyp = new QCheckBox(FormText("Tätigkeiten berücksichtigen"), group);
    chkUseTyp->setObjectName("chkUseTyp");
    chkUsePhasen = new QCheckBox(FormText("Projektphasen berücksichtigen"), group);
    chkUsePhasen->setObjectName("chkUsePhasen");
    chkAutoCalc = new QCheckBox(FormText("automatisch berechnen"), group);
    chkAutoCalc->setObjectName("chkAutoCalc");
    fields->addWidget(chkUseTyp, 1, 1);
    fields->addWidget(chkUsePhasen, 2, 1);
    fields->addWidget(chkAutoCalc, 3, 1);
    chkCalcUntil = new QCheckBox(FormText("letztmals am"), group);
    chkCalcUntil->setObjectName("chkCalcUntil");
    calcuntil = DateEdit(group, "calcuntil");
    fields->addWidget(chkCalcUntil, 4, 0);
    fields->addWidget(calcuntil, 4, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel(FormText("Letzte Berechnung"), group), 5, 0);
    lblLastCalc = new QLabel(group);
    lblLastCalc->setObjectName("lblLastCalc");
    fields->addWidget(lblLastCalc, 5, 1);
    fields->addWidget(new QLabel(FormText("Währung"), group), 6, 0);
    cmbWaehrung = new QComboBox(group);
    cmbWaehrung->setObjectName("cmbWaehrung");
    fields->addWidget(cmbWaehrung, 6, 1, Qt::AlignLeft);
    lblWaehrungGeaendert = new QLabel(FormText(auswert::kCurrencyHint), group);
    lblWaehrungGeaendert->setObjectName("lblWaehrungGeaendert");
    lblWaehrungGeaendert->setStyleSheet("color: #c00000;");
    // Hidden until ShowCurrent has compared the currencies of the current period.
    lblWaehrungGeaendert->setVisible(false);
    fields->addWidget(lblWaehrungGeaendert, 7, 1);
    auto* calc = new QHBoxLayout;
    btnBerechnen = new QPushButton(FormText("Neu &berechnen"), group);
    btnBerechnen->setObjectName("btnBerechnen");
    btnProtokoll = new QPushButton(FormText("Protokoll anzeigen..."), group);
    btnProtokoll->setObjectName("btnProtokoll");
    calc->addWidget(btnBerechnen);
    calc->addWidget(btnProtokoll);
    calc->addStretch(1);
    fields->addLayout(calc, 8, 0, 1, 2);
    layout->addWidget(group);
    auto* bottom = new QHBoxLayout;
    btnClose = new QPushButton(FormText("Schliessen"), this);
    btnClose->setObjectName("btnClose");
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // The button handlers may throw, for example when a right is missing. They run inside
    // RunReported so that the error is dealt with there instead of travelling into Qt's event
    // loop.
    connect(btnNeu, &QPushButton::clicked, this, [this] { RunReported([this] { btnNeuClick(); }); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { RunReported([this] { btnLoeschenClick(); }); });
    connect(btnBerechnen, &QPushButton::clicked, this, [this] { RunReported([this] { btnBerechnenClick(); }); });
    connect(btnProtokoll, &QPushButton::clicked, this, [this] { RunReported([this] { btnProtokollClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // dateChanged is emitted for setDate calls from code as well as for user input. The writes
    // therefore go through Apply, which ignores them while ShowCurrent is filling the fields. The
    // same holds for toggled on the check boxes.
    connect(vondatum, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        Apply("vonDatum", [d](TAuswertPeriode* p) { p->vonDatumMember()->SetAsDate(FromDate(d)); });
    });
    connect(bisdatum, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        Apply("bisDatum", [d](TAuswertPeriode* p) { p->bisDatumMember()->SetAsDate(FromDate(d)); });
    });
    connect(chkUseTyp, &QCheckBox::toggled, this, [this](bool on) {
        Apply("useTyp", [on](TAuswertPeriode* p) { p->useTypMember()->SetAsBoolean(on); });
    });
    connect(chkUsePhasen, &QCheckBox::toggled, this, [this](bool on) {
        Apply("usePhasen", [on](TAuswertPeriode* p) { p->usePhasenMember()->SetAsBoolean(on); });
    });
    connect(chkAutoCalc, &QCheckBox::toggled, this, [this](bool on) {
        Apply("doAutocalc", [on](TAuswertPeriode* p) { p->doAutocalcMember()->SetAsBoolean(on); });
    });
    // One handler serves both the check box and the date, since the two widgets together stand for
    // one nullable member. With the box ticked the date is written; with the box cleared the
    // member becomes null, whatever the date field shows. The handler takes no parameters, which
    // lets it connect to signals with different arguments.
    const auto calcUntil = [this] {
        const bool on = chkCalcUntil->isChecked();
        const QDate day = calcuntil->date();
        calcuntil->setEnabled(on);
        Apply("calcUntil", [on, day](TAuswertPeriode* p) {
            if (on) p->calcUntilMember()->SetAsDate(FromDate(day));
            else p->calcUntilMember()->SetToNull();
        });
    };
    connect(chkCalcUntil, &QCheckBox::toggled, this, calcUntil);
    connect(calcuntil, &QDateEdit::dateChanged, this, calcUntil);
    // activated reports user choices only, so refilling the box in ShowCurrent doesn't come back
    // here. The item data holds an untyped pointer; the cast is valid because ShowCurrent stores
    // it from a TWaehrung pointer, and both places have to keep to that type.
    connect(cmbWaehrung, &QComboBox::activated, this, [this](int index) {
        auto* currency = static_cast<TWaehrung*>(cmbWaehrung->itemData(index).value<void*>());
        Apply("waehrung", [currency](TAuswertPeriode* p) { p->SetwaehrungObject(currency); });
    });
    // Makes the first period current before the fields are filled. With an empty list, Current
    // returns null and ShowCurrent disables the fields.
    if (hdlPerioden.GetCount() > 0) hdlPerioden.SetCurrentIndex(0);
    ShowCurrent();
}

// The grid is a child widget and is deleted by the QWidget base, after the handle members of this
// class are gone. It has to be cut off from hdlPerioden and from the callback that captures this
// while both still exist, and hdlPerioden is likewise taken off hdlRoot.
TfrmAuswertPerioden::~TfrmAuswertPerioden() {
    grdPerioden->Grid().OnClick = nullptr;
    grdPerioden->Grid().SetKernHandle(nullptr);
    hdlPerioden.SetKernHandle(nullptr);
}

// Null when the list is empty or the current object isn't a period. The methods that work on the
// current period test for this.
TAuswertPeriode* TfrmAuswertPerioden::Current() {
    return hdlPerioden.GetCount() > 0 ? dynamic_cast<TAuswertPeriode*>(hdlPerioden.GetCurrentKernObject()) : nullptr;
}

// Steps the handle through the rows and stops at the matching object. Without a match, which
// includes a null argument, the last row stays current. With an empty list the loop doesn't run,
// and ShowCurrent just disables the fields.
void TfrmAuswertPerioden::Position(TKernObject* periode) {
    const int count = hdlPerioden.GetCount();
    for (int i = 0; i < count; ++i) {
        hdlPerioden.SetCurrentIndex(i);
        if (hdlPerioden.GetCurrentKernObject() == periode) break;
    }
    ShowCurrent();
}

// Common path for field edits: ignore signals caused by ShowCurrent, check the write right on the
// named member, then let the given function write. The member name is used for the right check and
// the error alone, so it must name the same member that the function writes.
void TfrmAuswertPerioden::Apply(const char* member, const std::function<void(TAuswertPeriode*)>& write) {
    if (showing_) return;
    RunReported([&] {
        TAuswertPeriode* periode = Current();
        if (!periode) return;
        if (!periode->CheckRight(BusinessSession(), kRightWrite, member))
            throw ExonMemberRightError(periode, member, periode, "");
        write(periode);
    });
    // Runs after a write and, once RunReported has returned, after a refused one too. The widget
    // then shows the stored value again instead of the user's rejected input.
    ShowCurrent();
}

// Fills the fields from the current period. From the first line to the last, showing_ is set, so
// the signals emitted by setDate and setChecked don't reach the period as writes. Without a period
// the fields are disabled and the currency list and last calculation are emptied, while dates and
// check marks keep what they showed before.
void TfrmAuswertPerioden::ShowCurrent() {
    showing_ = true;
    TAuswertPeriode* periode = Current();
    for (QWidget* field : std::initializer_list<QWidget*>{vondatum, bisdatum, chkUseTyp, chkUsePhasen, chkAutoCalc,
                                                          chkCalcUntil, calcuntil, cmbWaehrung, btnBerechnen,
                                                          btnProtokoll, btnLoeschen})
        field->setEnabled(periode != nullptr);
    cmbWaehrung->clear();
    if (periode) {
        vondatum->setDate(ToDate(periode->vonDatumMember()->GetAsDate()));
        bisdatum->setDate(ToDate(periode->bisDatumMember()->GetAsDate()));
        chkUseTyp->setChecked(periode->useTypMember()->GetAsBoolean());
        chkUsePhasen->setChecked(periode->usePhasenMember()->GetAsBoolean());
        chkAutoCalc->setChecked(periode->doAutocalcMember()->GetAsBoolean());
        // A null calcUntil means that no last day is set. The loop above has just enabled the date
        // field, and toggled fires only when the check mark changes, so the enabled state must be
        // set explicitly here. For a null value the date field keeps its earlier date, and ticking
        // the box would write that date.
        const bool until = !periode->calcUntilMember()->IsNull();
        chkCalcUntil->setChecked(until);
        calcuntil->setEnabled(until);
        if (until) calcuntil->setDate(ToDate(periode->calcUntilMember()->GetAsDate()));
        lblLastCalc->setText(ToQString(auswert::LastCalcText(periode)));
        // The currency list is rebuilt on each call, so that its pointers and the active flags
        // reflect the present state.
        for (TWaehrung* currency : ActiveCurrencies(system_))
            cmbWaehrung->addItem(ToQString(currency->GetStringRepresentation(1)), QVariant::fromValue<void*>(currency));
        // A period without a currency, or with one that is no longer active, isn't found in the
        // list. findData then gives -1, and setCurrentIndex(-1) leaves the box without a selection
        // while the period keeps its currency.
        const int at = cmbWaehrung->findData(QVariant::fromValue<void*>(periode->waehrungObject()));
        cmbWaehrung->setCurrentIndex(at);
    } else {
        lblLastCalc->clear();
    }
    // Called with null when there is no current period.
    lblWaehrungGeaendert->setVisible(auswert::CurrencyChanged(periode));
    showing_ = false;
}

void TfrmAuswertPerioden::btnNeuClick() {
    TProjektbearbeiter* user = CurrentLogin();
    // Without a login or without the right to create periods, the click has no effect and no
    // message is raised here.
    if (!user || !user->HasClassRight(kRightCreate, TAuswertPeriode::StaticClass(), "", true)) return;
    TAuswertPeriode* periode = auswert::NewPeriod(system_);
    // Selects the new period in the list, wherever the sort by end date has placed it, and fills
    // the fields from it.
    Position(periode);
}

// An exception leaving CheckDelete skips both Delete and the repositioning, so the period stays
// current. After a deletion the first remaining period becomes current, and the fields are
// refilled so that they no longer show the deleted one.
void TfrmAuswertPerioden::btnLoeschenClick() {
    if (TAuswertPeriode* periode = Current()) {
        periode->CheckDelete(true, nullptr);
        periode->Delete();
    }
    if (hdlPerioden.GetCount() > 0) hdlPerioden.SetCurrentIndex(0);
    ShowCurrent();
}

// The calculation is guarded by the write right on lastCalc. A missing right ends in an exception,
// which the button's connection passes to RunReported; a direct caller has to handle it. The
// fields are shown anew afterwards, as the last calculation and the currency hint may have
// changed.
void TfrmAuswertPerioden::btnBerechnenClick() {
    TAuswertPeriode* periode = Current();
    if (!periode) return;
    if (!periode->CheckRight(BusinessSession(), kRightWrite, "lastCalc"))
        throw ExonMemberRightError(periode, "lastCalc", periode, "");
    auswert::Recalculate(periode);
    ShowCurrent();
}

void TfrmAuswertPerioden::btnProtokollClick() {
    TAuswertPeriode* periode = Current();
    // With no period, a null log or an empty log text, no dialog opens.
    if (!periode || periode->CalcLogMember()->IsNull() || periode->CalcLogMember()->GetStringRepresentation(1).empty()) return;
    TfrmAuswertShowLog log(this, periode);
    // The dialog is a local object, so the function from RunLog must be done with it when it
    // returns.
    RunLog()(log);
}

void ShowAuswertPerioden(QWidget* owner, TKernSystem* system, TKernObject* periode) {
    // The constructor has already selected the first row; Position then moves on to the wanted
    // period before the dialog becomes visible.
    TfrmAuswertPerioden dialog(owner, system);
    dialog.Position(periode);
    dialog.exec();
}

// ------------------------------------------------------------ log

TfrmAuswertShowLog::TfrmAuswertShowLog(QWidget* owner, TAuswertPeriode* periode) : QDialog(owner) {
    setObjectName("frmAuswertShowLog");
    setWindowTitle(FormText("Berechnungs Protokoll"));
    resize(560, 400);
    auto* layout = new QVBoxLayout(this);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName("memLog");
    memLog->setReadOnly(true);
    // The text is copied once at construction, so a later calculation isn't reflected in an open
    // log. A null period gives an empty text.
    memLog->setPlainText(ToQString(periode ? periode->CalcLogMember()->GetStringRepresentation(1) : std::string()));
    layout->addWidget(memLog, 1);
    btnClose = new QPushButton(FormText("Schliessen"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// ------------------------------------------------------------ projections

namespace {

bool IsAddressEntry(TKernObject* entry) { return dynamic_cast<TAbstractAdresseintrag*>(entry) != nullptr; }

}  // namespace

// A dynamic_cast of null gives null, so a null entry yields false. EditProjections relies on this,
// because the editor dereferences its entry as soon as it is constructed.
bool HasProjections(TKernObject* entry) {
    return dynamic_cast<TAbstractOrdner*>(entry) || dynamic_cast<TProjekt*>(entry) ||
           dynamic_cast<TProjektbearbeiter*>(entry) || dynamic_cast<TProjektPhase*>(entry) ||
           dynamic_cast<TTaetigkeit*>(entry) || IsAddressEntry(entry) || dynamic_cast<TSkillEintrag*>(entry);
}

void EditProjections(TKernObject* entry, QWidget* owner) {
    if (!HasProjections(entry)) return;
    TfrmEditProjections editor(owner, entry);
    editor.exec();
}

std::function<TKernObject*(QWidget*)>& TfrmEditProjections::ChooseFolder() {
    // Like RunLog, a replaceable static function. Its result may be null or an object other than a
    // TOrdner; btnAddClick adds nothing in both cases.
    static std::function<TKernObject*(QWidget*)> choose = [](QWidget* owner) {
        return SelectOrdnerDialog(CurrentLogin(), nullptr, owner);
    };
    return choose;
}

// Address entries of differing classes are all mapped to one name, which makes them share their
// class projections. Other entries use the name of their runtime class, and null gives an empty
// name. Fill compares with this name and btnAddClick stores it, so the two must keep using the
// same function or added projections wouldn't show up.
std::string TfrmEditProjections::ClassNameOf(TKernObject* entry) {
    if (IsAddressEntry(entry)) return "AdressEintrag";
    return entry ? entry->GetKernClassRTInfo()->GetExpressionName() : std::string();
}

TfrmEditProjections::TfrmEditProjections(QWidget* owner, TKernObject* entry) : QDialog(owner), entry_(entry) {
    setObjectName("frmEditProjections");
    setWindowTitle(FormText("Projektionen"));
    // The customized flags ask for a title bar without a close button, which leaves btnClose as
    // the visible way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(FormText("Benchmarking Projektionen (Ordner mit Phasen):"), this));
    lstProjections = new QListWidget(this);
    lstProjections->setObjectName("lstProjections");
    layout->addWidget(lstProjections, 1);
    auto* type = new QHBoxLayout;
    type->addWidget(new QLabel(FormText("Art der Projektion:"), this));
    cmbProjectionType = new QComboBox(this);
    cmbProjectionType->setObjectName("cmbProjectionType");
    // The code travels as item data. Lookups go through findData and writes through itemData, so
    // codes needn't match the positions: if the third entry had code 10, choosing index 2 would
    // store 10.
    for (const TXonValueSetEntry& e : XonValueSetEntries("ProjectionType"))
        cmbProjectionType->addItem(FormText(e.Caption), e.Code);
    type->addWidget(cmbProjectionType, 1);
    layout->addLayout(type);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(FormText("&Hinzufügen..."), this);
    btnAdd->setObjectName("btnAdd");
    btnRemove = new QPushButton(FormText("&Entfernen"), this);
    btnRemove->setObjectName("btnRemove");
    btnClose = new QPushButton(FormText("&Schliessen"), this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunReported([this] { btnAddClick(); }); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RunReported([this] { btnRemoveClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstProjections, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list in Fill reports row -1 when a row was current, and this test drops it.
        // Otherwise the type box follows the selected projection. setCurrentIndex doesn't emit
        // activated, so showing the type doesn't write it.
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        auto* member = dynamic_cast<TBAProjectionType*>(rows_[row]->FindMemberByName("projectionType"));
        if (member) cmbProjectionType->setCurrentIndex(cmbProjectionType->findData(member->GetAsInteger()));
    });
    connect(cmbProjectionType, &QComboBox::activated, this, [this](int index) {
        const int row = lstProjections->currentRow();
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        RunReported([&] {
            // The rows hold two different classes, so the right is checked through
            // TBusinessClassesRoot and the member is found by name. The static cast presumes that
            // whatever Fill puts into rows_ derives from that class.
            auto* projection = static_cast<TBusinessClassesRoot*>(rows_[row]);
            if (!projection->CheckRight(BusinessSession(), kRightWrite, "projectionType"))
                throw ExonMemberRightError(projection, "projectionType", projection, "");
            if (auto* member = dynamic_cast<TBAProjectionType*>(projection->FindMemberByName("projectionType")))
                member->SetAsInteger(cmbProjectionType->itemData(index).toInt());
        });
    });
    Fill();
}

// Returns a copy of the pointers. It doesn't follow later calls of Fill, and a pointer in it may
// refer to a projection removed since.
std::vector<TKernObject*> TfrmEditProjections::Projections() const { return rows_; }

// Rebuilds rows_ and the list widget in step. A folder is matched through the links that start
// from that very object; any other entry is matched by class name, so its list is shared by all
// entries of that name. Both ways scan the full class extent.
void TfrmEditProjections::Fill() {
    rows_.clear();
    lstProjections->clear();
    if (auto* folder = dynamic_cast<TAbstractOrdner*>(entry_)) {
        TKernClass* links = entry_->GetKernSystem()->GetClassByExpressionName("AuswertProjectionLink");
        for (int i = 0; links && i < links->Count(); ++i)
            if (auto* link = dynamic_cast<TAuswertProjectionLink*>(links->GetKernObject(i));
                link && link->fromAuswertProjectionsObject() == folder) {
                rows_.push_back(link);
                TOrdner* target = link->auswertProjectionsObject();
                // A link without a target folder still gets an item, with empty text. Skipping it
                // would shift the rows against rows_, and a later removal would hit the wrong
                // object.
                lstProjections->addItem(ToQString(target ? target->GetStringRepresentation(1) : std::string()));
            }
        return;
    }
    const std::string className = ClassNameOf(entry_);
    TKernClass* all = entry_->GetKernSystem()->GetClassByExpressionName("AuswertClassProjection");
    for (int i = 0; all && i < all->Count(); ++i)
        if (auto* projection = dynamic_cast<TAuswertClassProjection*>(all->GetKernObject(i));
            projection && projection->ClassNameMember()->GetAsString() == className) {
            rows_.push_back(projection);
            TOrdner* target = projection->OrdnerObject();
            lstProjections->addItem(ToQString(target ? target->GetStringRepresentation(1) : std::string()));
        }
}

void TfrmEditProjections::btnAddClick() {
    auto* chosen = dynamic_cast<TOrdner*>(ChooseFolder()(this));
    // A cancelled selection ends here, before an object is created.
    if (!chosen) return;
    TKernSystem* system = entry_->GetKernSystem();
    if (auto* folder = dynamic_cast<TAbstractOrdner*>(entry_)) {
        auto* link = static_cast<TAuswertProjectionLink*>(system->CreateNewObjectByExpressionName("AuswertProjectionLink"));
        link->SetauswertProjectionsObject(chosen);
        link->SetfromAuswertProjectionsObject(folder);
    } else {
        auto* projection =
            static_cast<TAuswertClassProjection*>(system->CreateNewObjectByExpressionName("AuswertClassProjection"));
        projection->ClassNameMember()->SetAsString(ClassNameOf(entry_));
        projection->SetOrdnerObject(chosen);
    }
    Fill();
    // Selects the last row, which is the new projection as long as the extent lists new objects at
    // its end. The row change also brings the projection's stored type into the type box.
    lstProjections->setCurrentRow(static_cast<int>(rows_.size()) - 1);
}

void TfrmEditProjections::btnRemoveClick() {
    const int row = lstProjections->currentRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    auto* projection = static_cast<TBusinessClassesRoot*>(rows_[row]);
    // Without the delete right the click has no effect.
    if (!projection->CheckRight(BusinessSession(), kRightDelete)) return;
    projection->Delete();
    // Must follow Delete directly, because rows_ still contains the pointer to the deleted
    // projection until it is rebuilt.
    Fill();
}

}  // namespace kalmor
