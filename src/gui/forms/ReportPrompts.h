#pragma once
// The report prompts of the desktop (reports/service/ReportService.h
// IReportPrompts) on the date pop-ups (DatePopUps.h), over the active
// window: the period (AskDateInterval), the year (AskYear), the month
// (AskMonthYear), one date (DatumDialog of SmallDialogs.h, captioned with
// the prompt's caption, its label the prompt's name and a colon) and the
// period with a project type:
// TfrmPopUpDatumsintervallFaktVorsch, the period dialog with "Projekttyp:"
// (cmbProjekttyp): "Alle" first, then the project types ordered by their
// order index ("ProjektTyp.allInstances->orderby(idx)"), the given one selected by its
// object id; OK answers the id of the chosen one, empty for "Alle".
// The period with the reimbursement selection: TfrmPopupDatumRueck, the
// period dialog with the panel pnlAusbezahlt above the year and month, its
// radio buttons rdoAlle ("alle ", 0), rdoNichtAusbezahlt ("noch nicht
// ausbezahlt", 1) and rdoFreigegebene ("freigegeben und noch nicht
// ausbezahlt ", 2).
// The period of the booking recapitulation: TfrmPopUpDatumsintervallVerrechnet,
// the period dialog with the panel pnlOffRech below the date pickers and its
// check box cbAuchOffene ("auch offene Rechnungen"); OK answers the period
// and the tick, cancelled nothing is changed (the tick neither).
#include <memory>
#include <string>
#include <vector>

#include "gui/forms/DatePopUps.h"
#include "reports/service/ReportService.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace kalmor {

class TKernIndirectElement;
class TKernObject;

class TfrmPopUpDatumsintervallFaktVorsch : public TfrmPopUpDatumsintervall {
public:
    explicit TfrmPopUpDatumsintervallFaktVorsch(QWidget* owner = nullptr);
    ~TfrmPopUpDatumsintervallFaktVorsch() override;
    // Fills the project types and selects the one of the id ("Alle" for
    // none or an id of none of them).
    void SetProjectType(const std::string& id);
    std::string ProjectType() const;
    QComboBox& cmbProjekttyp() const { return *projectType_; }

private:
    QComboBox* projectType_;
    std::unique_ptr<TKernIndirectElement> types_;
    std::vector<TKernObject*> typeList_;
};

class TfrmPopupDatumRueck : public TfrmPopUpDatumsintervall {
public:
    explicit TfrmPopupDatumRueck(QWidget* owner = nullptr);
    // Checks the button of the selection (another value: "alle "), shows
    // the dialog and on OK answers the period and the checked button's
    // value; cancelled, nothing is changed.
    bool Execute(const std::string& caption, TDateTime& start, int32_t& selection, TDateTime& end);
    QRadioButton& rdoAlle() const { return *buttons_[0]; }
    QRadioButton& rdoNichtAusbezahlt() const { return *buttons_[1]; }
    QRadioButton& rdoFreigegebene() const { return *buttons_[2]; }

private:
    QRadioButton* buttons_[3];
};

class TfrmPopUpDatumsintervallVerrechnet : public TfrmPopUpDatumsintervall {
public:
    explicit TfrmPopUpDatumsintervallVerrechnet(QWidget* owner = nullptr);
    QCheckBox& cbAuchOffene() const { return *withOpen_; }

private:
    QCheckBox* withOpen_;
};

bool PopUpDatumsintervallVerrechnet(const std::string& caption, TDateTime& start, TDateTime& end,
                                    WindowHandle ownerWindow, bool& withOpenInvoices);

// The dialog without an owner window.
bool PopUpDatumRueck(const std::string& caption, TDateTime& start, TDateTime& end, int32_t& selection);

bool PopUpDatumsintervallFaktVorsch(const std::string& caption, TDateTime& start, TDateTime& end,
                                    WindowHandle ownerWindow, std::string& projectType);

class TDialogPrompts : public IReportPrompts {
public:
    bool AskPeriod(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to) override;
    bool AskDate(const std::string& name, const std::string& caption, TDateTime& date) override;
    bool AskYear(const std::string& name, const std::string& caption, int32_t& year) override;
    bool AskMonth(const std::string& name, const std::string& caption, int32_t& month, int32_t& year) override;
    bool AskPeriodProjectType(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                              std::string& projectType) override;
    // The reimbursement selection's dialog, whatever the choices' texts.
    bool AskPeriodSelection(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                            int32_t& selection, const std::vector<std::string>& choices) override;
    bool AskPeriodFee(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                      bool& showFee) override;
    bool AskPeriodCharged(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                          bool& withOpenInvoices) override;
};

}  // namespace kalmor
