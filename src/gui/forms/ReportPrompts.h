#pragma once
// The report prompts of the desktop (reports/ReportService.h
// IReportPrompts) on the date pop-ups (DatePopUps.h), over the active
// window: the period (AskDateInterval), the year (AskYear), the month
// (AskMonthYear), one date (the calendar, captioned with the prompt's
// caption) and the period with a project type:
// TfrmPopUpDatumsintervallFaktVorsch, the period dialog with "Projekttyp:"
// (cmbProjekttyp): "Alle" first, then the project types ordered by their
// order index ("ProjektTyp.allInstances->orderby(idx)"), the given one selected by its
// object id; OK answers the id of the chosen one, empty for "Alle".
#include <memory>
#include <string>
#include <vector>

#include "gui/forms/DatePopUps.h"
#include "reports/ReportService.h"

class QComboBox;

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

bool AskDateIntervalProjectType(const std::string& caption, TDateTime& start, TDateTime& end, std::string& projectType,
                                WindowHandle parent = WindowHandle());

class TDialogPrompts : public IReportPrompts {
public:
    bool AskPeriod(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to) override;
    bool AskDate(const std::string& name, const std::string& caption, TDateTime& date) override;
    bool AskYear(const std::string& name, const std::string& caption, int32_t& year) override;
    bool AskMonth(const std::string& name, const std::string& caption, int32_t& month, int32_t& year) override;
    bool AskPeriodProjectType(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                              std::string& projectType) override;
    bool AskPeriodFee(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                      bool& showFee) override;
};

}  // namespace kalmor
