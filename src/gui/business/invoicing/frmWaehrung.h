#pragma once
// TfrmWaehrung: the detail form of a currency (TWaehrung): designation,
// sign, rounding step, its lead currency, "Aktiv", the grid of its rates to
// the lead currency (a new row always below; typing into it makes a rate
// of the currency; the context menu's "Kurs löschen" asks first) in the
// order of their start dates, a rate without a date first, and the button
// that makes the currency the lead currency from a date the user enters
// (TWaehrung::ChangeToLeitwaehrung re-bases the rates of all currencies).
// The label above the grid names the lead currency ("Kurse zur
// Leitwährung: Preis für 1 CHF").
#include "gui/business/core/frmUserEintrag.h"
#include "kern/KernComparer.h"

class QAction;
class QMenu;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernGridCellEditing;
class TKernLabel;
class TKurs;
class TWaehrung;

// The order of two rates by their start date: a rate without a date (none
// or the zero date) comes
// first, two without are equal, else the difference in whole days.
int CompareKurse(TKurs* a, TKurs* b);

class TfrmWaehrung : public TfrmUserEintrag {
    KERN_CLASS(TfrmWaehrung, TProvidedForm)
public:
    TfrmWaehrung();
    ~TfrmWaehrung() override;

    // The questions of the form (a test may answer): the delete question
    // (true: Yes), an information, and the date of the new lead currency
    // (text in and out; false: cancelled).
    using TAsk = std::function<bool(QWidget* owner, const std::string& question)>;
    using TInform = std::function<void(QWidget* owner, const std::string& text)>;
    using TPromptDate = std::function<bool(QWidget* owner, std::string& text)>;
    static TAsk& Ask();
    static TInform& Inform();
    static TPromptDate& PromptDate();

    TKernEdit* edtBezeichnung;
    TKernEdit* edtZeichen;
    TKernEdit* edtRoundStep;
    TKernLabel* lblLeitwaehrung;
    TKernCheckBox* chkAktiv;
    QLabel* lblKurstext;
    TKernObjectGrid* grdKurse;
    TKernGridCellEditing* grdKurseEditing;
    QPushButton* btnLeitwaehrung;
    QMenu* popupKurse;
    QAction* itmDeleteKurs;
    TKernListHandle hdlKurse;
    TKernComparer cmpKurs;
    // "Gültig von": empty for a rate without a date (none, or the zero
    // date), otherwise as the default renderer shows and writes it.
    TKernAsStringRenderer rndDatumVon;

    void SetRootObject(TKernObject* object) override;
    TKernElement* xonKernGrid1NewAtEnd();
    void itmDeleteKursClick();
    void Button1Click();

private:
    TWaehrung* Waehrung();

    std::string kurstext_;
};

TFormClass WaehrungFormClass();

}  // namespace kalmor
