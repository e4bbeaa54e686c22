/*
 * Modal dialogs that ask for a month and year, a year, a period with or without a fee option, or a
 * single date. The Ask functions build a form for one call, run it and write to the caller's
 * variables only after OK. The period form keeps its state in rules_: an input is copied from the
 * controls into rules_, which works out the consequences, and ShowRules then writes the result
 * back to the controls. Because that writing back would itself count as input, the flag showing_
 * makes the change handlers return while it runs.
 */
#include "gui/forms/DatePopUps.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

#include "foundation/TranslationManager.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/SmallDialogs.h"
#include "gui/platform/QtText.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// The form is both parent of the shortcut and context of the connection, so both end with it. The
// help handler is looked up at each key press, so it may be set after the form is built, and
// without one the key does nothing.
void HelpOnF1(QWidget& form, int context) {
    auto* help = new QShortcut(QKeySequence::HelpContents, &form);
    QObject::connect(help, &QShortcut::activated, &form, [context] {
        if (ApplicationHelp()) ApplicationHelp()(context);
    });
}

// The box is editable, so its text need not be one of the items; callers therefore read
// currentText and not the index. It is created without a parent and gets one when AddRow puts it
// into a grid that belongs to a widget.
QComboBox* Box(const char* name, const std::vector<std::string>& items) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(true);
    for (const std::string& item : items) box->addItem(ToQString(item));
    box->setMinimumWidth(140);
    return box;
}

void AddRow(QGridLayout& grid, int row, const char* label, QWidget* control) {
    auto* text = new QLabel(Tr(label));
    text->setBuddy(control);
    grid.addWidget(text, row, 0);
    grid.addWidget(control, row, 1);
}

int CurrentYear() { return DecodeDate(Today()).Year; }

// Makes the form for one call, with the parent window as its owner window,
// and releases it afterwards.
template <class F>
std::unique_ptr<F> Made(WindowHandle parent) {
    return std::unique_ptr<F>(TfrmBase::CreateWithOwnerWindow<F>(parent));
}

}  // namespace

// The name of month m is at index m - 1. Names shown in a box and names used to turn its text back
// into a number must come from this same list.
std::vector<std::string> LocaleMonthNames() {
    std::vector<std::string> names;
    const QLocale locale;
    for (int month = 1; month <= 12; ++month) names.push_back(FromQString(locale.standaloneMonthName(month, QLocale::LongFormat)));
    return names;
}

// ------------------------------------------------------------ month, year

TfrmPopUpDatumMonat::TfrmPopUpDatumMonat(QWidget* owner) : TdlgBase(owner) {
    setObjectName("frmPopUpDatumMonat");
    setWindowTitle(Tr("Datumsabfrage Leistungstabelle"));
    auto* grid = new QGridLayout(&Client());
    month_ = Box("cmbMonth", MonthChoices(LocaleMonthNames(), false));
    year_ = Box("cmbYear", YearChoices(CurrentYear(), false));
    AddRow(*grid, 0, "Monat:", month_);
    AddRow(*grid, 1, "Jahr:", year_);
    const DateParts today = DecodeDate(Today());
    // This counts on the list starting with January: in March, month 3 selects index 2.
    month_->setCurrentIndex(today.Month - 1);
    year_->setCurrentText(QString::number(today.Year));
    HelpOnF1(*this, 1206);
}

bool AskMonthYear(const std::string& caption, int& month, int& year, WindowHandle parent) {
    auto form = Made<TfrmPopUpDatumMonat>(parent);
    form->setWindowTitle(ToQString(Translate(caption)));
    const std::vector<std::string> names = LocaleMonthNames();
    // A month outside 1 to 12 has no name to show, so the form keeps the current month set by its
    // constructor. For month 3 the name is names[2].
    if (month >= 1 && month <= 12) form->cmbMonth().setCurrentText(ToQString(names[static_cast<size_t>(month) - 1]));
    form->cmbYear().setCurrentText(QString::number(year));
    if (form->exec() != QDialog::Accepted) return false;
    // Both texts are converted before either result is stored, so if a conversion throws, month
    // and year keep their old values.
    const int chosenYear = YearOfText(FromQString(form->cmbYear().currentText()));
    month = MonthOfName(names, FromQString(form->cmbMonth().currentText()));
    year = chosenYear;
    return true;
}

// ------------------------------------------------------------ period

TfrmPopUpDatumsintervall::TfrmPopUpDatumsintervall(QWidget* owner)
    : TdlgBase(owner), rules_(LocaleMonthNames(), Today()) {
    setObjectName("frmPopUpDatumsintervall");
    setWindowTitle(Tr("Datumsperiode"));
    grid_ = new QGridLayout(&Client());
    year_ = Box("cmbYear", YearChoices(CurrentYear(), true));
    // The month names come from rules_, so the texts in the box are the ones the rules work with.
    month_ = Box("cmbMonth", MonthChoices(rules_.MonthNames(), true));
    start_ = new TXonDatePickerEdit(nullptr, "dtpAnfang");
    end_ = new TXonDatePickerEdit(nullptr, "dtpEnde");
    for (TXonDatePickerEdit* field : {start_, end_}) {
        field->AllowNoDate = true;
        field->SetShowCheckBox(true);
        field->setMinimumWidth(140);
    }
    AddRow(*grid_, 0, "Jahr:", year_);
    AddRow(*grid_, 1, "Monat:", month_);
    AddRow(*grid_, 2, "Anfangsdatum:", start_);
    AddRow(*grid_, 3, "Enddatum:", end_);
    // Connected only after the boxes are filled, so that filling them does not reach ComboChange
    // before the date fields are ready.
    connect(year_, &QComboBox::currentTextChanged, this, [this](const QString&) { ComboChange(); });
    connect(month_, &QComboBox::currentTextChanged, this, [this](const QString&) { ComboChange(); });
    start_->OnDateChange = [this] { dtpDateChange(true); };
    end_->OnDateChange = [this] { dtpDateChange(false); };
    ShowRules();
    OkButton().setFocus();
    HelpOnF1(*this, 1054);
}

void TfrmPopUpDatumsintervall::ShowRules() {
    // Setting one date field can call dtpDateChange, which would copy a half-updated field into
    // rules_ and start another ShowRules. The flag prevents this for the date fields; the signal
    // blockers below keep the two boxes quiet as well.
    showing_ = true;
    {
        const QSignalBlocker yearBlock(year_), monthBlock(month_);
        year_->setCurrentText(ToQString(rules_.YearText));
        month_->setCurrentText(ToQString(rules_.MonthText));
    }
    // The pairs hold copies of the two states, taken before the first field is touched. Typing
    // into a field is allowed only while its check box is ticked.
    for (auto [field, state] : {std::pair{start_, rules_.Start}, std::pair{end_, rules_.End}}) {
        field->SetDate(state.Date);
        field->SetChecked(state.Checked);
        field->SetDirectInput(state.Checked);
    }
    showing_ = false;
}

void TfrmPopUpDatumsintervall::Preset(TDateTime start, TDateTime end) {
    rules_.Preset(start, end);
    ShowRules();
}

bool TfrmPopUpDatumsintervall::Execute(const std::string& caption, TDateTime& start, TDateTime& end) {
    setWindowTitle(ToQString(caption));
    Preset(start, end);
    Prepared();
    if (exec() != QDialog::Accepted) return false;
    // Checked before anything is stored: if the year text raises an error, start and end stay
    // untouched. The results are then taken from rules_, not from the date fields.
    CheckYear();
    start = rules_.StartDate;
    end = rules_.EndDate;
    return true;
}

// The converted year is discarded; the call matters only for the error it can raise. It is needed
// because ComboChange passes over text that is no number, so rules_ may still hold an earlier year
// than the box shows.
void TfrmPopUpDatumsintervall::CheckYear() const {
    const std::string year = FromQString(year_->currentText());
    if (year != kNoChoice) YearOfText(year);
}

void TfrmPopUpDatumsintervall::SetStartDate(TDateTime date) {
    rules_.StartDate = date;
    // Zero stands for no start date and leaves the field unticked.
    rules_.Start = {date, date != 0};
    ShowRules();
}

void TfrmPopUpDatumsintervall::SetEndDate(TDateTime date) {
    rules_.EndDate = date;
    rules_.End = {date, true};
    ShowRules();
}

void TfrmPopUpDatumsintervall::UpdateForm() {
    rules_.YearText = FromQString(year_->currentText());
    rules_.MonthText = FromQString(month_->currentText());
    rules_.UpdateForm();
    ShowRules();
}

void TfrmPopUpDatumsintervall::ComboChange() {
    if (showing_) return;
    // A year being typed is no year yet.
    const std::string year = FromQString(year_->currentText());
    int32_t number = 0;
    // Text such as "20x" leaves rules_ as it was, while "202" is already a number and is applied
    // at once. A month chosen meanwhile also waits, until the year is a number or kNoChoice again.
    if (year != kNoChoice && !TryStrToInt(year, number)) return;
    UpdateForm();
}

void TfrmPopUpDatumsintervall::dtpDateChange(bool startField) {
    if (showing_) return;
    TXonDatePickerEdit& field = startField ? *start_ : *end_;
    (startField ? rules_.Start : rules_.End) = {field.GetDate(), field.GetChecked()};
    rules_.DateChanged(startField);
    ShowRules();
}

// ------------------------------------------------------------ year

TfrmPopUpJahr::TfrmPopUpJahr(QWidget* owner) : TdlgBase(owner) {
    setObjectName("frmPopUpJahr");
    auto* grid = new QGridLayout(&Client());
    year_ = Box("cmbYear", YearChoices(CurrentYear(), false));
    AddRow(*grid, 0, "Jahr", year_);
    year_->setCurrentText(QString::number(CurrentYear()));
    year_->setFocus();
    HelpOnF1(*this, 1056);
}

// The incoming value of year is not shown: the form opens on the current year, and year is written
// only after OK.
bool AskYear(const std::string& caption, int& year, WindowHandle parent) {
    auto form = Made<TfrmPopUpJahr>(parent);
    form->setWindowTitle(ToQString(Translate(caption)));
    form->cmbYear().setFocus();
    if (form->exec() != QDialog::Accepted) return false;
    year = YearOfText(FromQString(form->cmbYear().currentText()));
    return true;
}

bool AskDateInterval(const std::string& caption, TDateTime& start, TDateTime& end, WindowHandle parent) {
    auto form = Made<TfrmPopUpDatumsintervall>(parent);
    return form->Execute(caption, start, end);
}

// ------------------------------------------------------------ period with fee

TfrmPopUpMonatHonorar::TfrmPopUpMonatHonorar(QWidget* owner) : TfrmPopUpDatumsintervall(owner) {
    setObjectName("frmPopUpMonatHonorar");
    setWindowTitle(Tr("Datumsabfrage"));
    fee_ = new QCheckBox(Tr("Honorar anzeigen"));
    fee_->setObjectName("chkHonorar");
    // Rows 0 to 3 of the grid are taken by the base form, so the check box goes below them. A
    // further row in the base form would have to move it.
    Grid().addWidget(fee_, 4, 1);
    HelpOnF1(*this, 1222);
}

bool AskDateIntervalWithFee(const std::string& caption, TDateTime& start, TDateTime& end, bool& showFee) {
    auto form = Made<TfrmPopUpMonatHonorar>(WindowHandle());
    form->setWindowTitle(ToQString(caption));
    form->chkHonorar().setChecked(showFee);
    // Working on copies lets start, end and showFee change together after OK; on cancel all three
    // stay as they were.
    TDateTime from = start, to = end;
    if (!form->Execute(caption, from, to)) return false;
    start = from;
    end = to;
    showFee = form->chkHonorar().isChecked();
    return true;
}

// ------------------------------------------------------------ one date

TfrmPopUpPickDateTime::TfrmPopUpPickDateTime(QWidget* owner) : QDialog(owner) {
    setObjectName("frmPopUpPickDateTime");
    setWindowTitle(Tr("Datum auswählen"));
    calendar_ = new QCalendarWidget;
    calendar_->setObjectName("MonthCalendar1");
    calendar_->setGridVisible(true);
    // This form derives from QDialog directly and not from TdlgBase, so it builds its own layout
    // and its own row of buttons.
    auto* layout = new QGridLayout(this);
    layout->addWidget(calendar_, 0, 0);
    layout->addLayout(OkCancelRow(*this), 1, 0);
    HelpOnF1(*this, 1059);
}

// Cancel returns the date exactly as passed in. OK builds a new value from year, month and day
// alone, so a time of day in the passed date is not carried over.
TDateTime PickDate(TfrmPopUpPickDateTime& dialog, TDateTime date) {
    // With zero or a negative date nothing is preselected here, and the calendar stays on its own
    // default, today.
    if (date > 0) {
        const DateParts day = DecodeDate(date);
        dialog.MonthCalendar1().setSelectedDate(QDate(day.Year, day.Month, day.Day));
    }
    if (dialog.exec() != QDialog::Accepted) return date;
    const QDate chosen = dialog.MonthCalendar1().selectedDate();
    return EncodeDate(chosen.year(), chosen.month(), chosen.day());
}

}  // namespace kalmor
