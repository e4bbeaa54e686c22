#pragma once
// The date pop-ups: small modal dialogs that ask for a month and year, a
// period, a year, a period with the fee option or one date, each made for one
// call (PickDate's by its caller) and answering whether OK was pressed. Their
// rules are binding/DatePopUpRules.h; the month names are the long ones of
// the user's locale. F1 opens each dialog's help context.
// - TfrmPopUpDatumMonat "Datumsabfrage Leistungstabelle" (AskMonthYear);
// - TfrmPopUpDatumsintervall "Datumsperiode" (AskDateInterval): year and
//   month boxes with "-" in front, start and end as date pickers with check
//   box ("Anfangsdatum:", "Enddatum:"); the boxes make the period, the
//   fields put the boxes on the period's year or month, an unchecked field
//   opens its side (the open end 30.12.2899); it is the base of further
//   period dialogs (Execute, SetStartDate, SetEndDate, UpdateForm);
// - TfrmPopUpJahr (AskYear): the year box on the current year;
// - TfrmPopUpMonatHonorar "Datumsabfrage" (AskDateIntervalWithFee): the
//   period and "Honorar anzeigen";
// - TfrmPopUpPickDateTime "Datum auswählen" (PickDate): a month calendar.
// A year box whose text is no number makes OK fail with the conversion
// error, the caller's values unchanged.
#include <QDialog>

#include <memory>
#include <string>

#include "base/Variant.h"
#include "binding/DatePopUpRules.h"
#include "foundation/AbstractGui.h"
#include "gui/forms/BaseForms.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGridLayout;

namespace kalmor {

class TXonDatePickerEdit;

// The long month names of the user's locale, January first.
std::vector<std::string> LocaleMonthNames();

class TfrmPopUpDatumMonat : public TdlgBase {
public:
    explicit TfrmPopUpDatumMonat(QWidget* owner = nullptr);
    QComboBox& cmbMonth() const { return *month_; }
    QComboBox& cmbYear() const { return *year_; }

private:
    QComboBox* month_;
    QComboBox* year_;
};

class TfrmPopUpDatumsintervall : public TdlgBase {
public:
    explicit TfrmPopUpDatumsintervall(QWidget* owner = nullptr);

    // Shows the dialog preset with the period; OK answers the period.
    bool Execute(const std::string& caption, TDateTime& start, TDateTime& end);
    void SetStartDate(TDateTime date);
    void SetEndDate(TDateTime date);
    // The boxes' period (nothing while the year box is "-").
    void UpdateForm();

    TDateTime StartDate() const { return rules_.StartDate; }
    TDateTime EndDate() const { return rules_.EndDate; }
    QComboBox& cmbYear() const { return *year_; }
    QComboBox& cmbMonth() const { return *month_; }
    TXonDatePickerEdit& dtpAnfang() const { return *start_; }
    TXonDatePickerEdit& dtpEnde() const { return *end_; }

protected:
    // The grid of the labelled controls, for the derived dialogs.
    QGridLayout& Grid() const { return *grid_; }
    void Preset(TDateTime start, TDateTime end);
    // Checks the year box's text (the conversion error).
    void CheckYear() const;
    // After Execute presets the dialog, before it is shown.
    virtual void Prepared() {}

private:
    void ShowRules();
    void ComboChange();
    void dtpDateChange(bool startField);

    TDatePeriodRules rules_;
    QGridLayout* grid_;
    QComboBox* year_;
    QComboBox* month_;
    TXonDatePickerEdit* start_;
    TXonDatePickerEdit* end_;
    bool showing_ = false;
};

class TfrmPopUpJahr : public TdlgBase {
public:
    explicit TfrmPopUpJahr(QWidget* owner = nullptr);
    QComboBox& cmbYear() const { return *year_; }

private:
    QComboBox* year_;
};

class TfrmPopUpMonatHonorar : public TfrmPopUpDatumsintervall {
public:
    explicit TfrmPopUpMonatHonorar(QWidget* owner = nullptr);
    QCheckBox& chkHonorar() const { return *fee_; }

protected:
    // The boxes' period once before the dialog shows.
    void Prepared() override { UpdateForm(); }

private:
    QCheckBox* fee_;
};

class TfrmPopUpPickDateTime : public QDialog {
public:
    explicit TfrmPopUpPickDateTime(QWidget* owner = nullptr);
    QCalendarWidget& MonthCalendar1() const { return *calendar_; }

private:
    QCalendarWidget* calendar_;
};

bool AskMonthYear(const std::string& caption, int& month, int& year, WindowHandle parent = WindowHandle());
bool AskDateInterval(const std::string& caption, TDateTime& start, TDateTime& end, WindowHandle parent = WindowHandle());
bool AskYear(const std::string& caption, int& year, WindowHandle parent = WindowHandle());
bool AskDateIntervalWithFee(const std::string& caption, TDateTime& start, TDateTime& end, bool& showFee);
// The calendar on the day of date (when above 0); OK answers its day, else
// date unchanged.
TDateTime PickDate(TfrmPopUpPickDateTime& dialog, TDateTime date);

}  // namespace kalmor
