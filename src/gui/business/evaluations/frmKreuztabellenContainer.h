#pragma once
// TfrmKreuztabellenContainer: the cross table of a project, a phase or an
// employee (TKreuztabellenContainer): its rows' minutes per weekday, day of
// the month or month of a year, grouped by the detail columns of the chosen
// grouping (KreuztabellenRules.h builds the columns), green where the
// minutes are open, red where billed, black for both. Above the grid the
// three period buttons ("&Woche" at start), "Gruppierung:" (remembered per
// user for projects, phases and employees), the week panel (a week back or
// forward and the date button naming the week) or the month panel ("Monat:"
// by name, "Jahr:"); below it the legend, the export to Excel (with the
// export right) titled with the owner and the period, and, for an
// employee, his overtime and holiday balances.
#include <functional>
#include <string>
#include <vector>

#include "gui/forms/frmQorKernSingle.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace kalmor {

class TKernLabel;
class TKreuztabellenContainer;
class TfrmKreuztabellenContainer;

// The minutes of a cross-table cell in the colour of its kind.
class TKTInfoRenderer : public TKernAsStringRenderer {
    KERN_CLASS(TKTInfoRenderer, TKernAsStringRenderer)
public:
    explicit TKTInfoRenderer(TfrmKreuztabellenContainer& form);
    std::string GetAsStringAndSubscribe(TKernElement* element, int32_t representation, const std::string& expression,
                                        TKernSubscriber* subscriber) override;

private:
    TfrmKreuztabellenContainer& form_;
};

class TfrmKreuztabellenContainer : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmKreuztabellenContainer, TProvidedForm)
public:
    TfrmKreuztabellenContainer();
    ~TfrmKreuztabellenContainer() override;

    // ---- components
    QWidget* pnlTop;
    QPushButton* btnWoche;
    QPushButton* btnMonat;
    QPushButton* btnJahr;
    QButtonGroup* grpPeriode;
    QComboBox* cmbGruppierung;
    QWidget* pnlWoche;
    QToolButton* btnPrevWeek;
    QPushButton* btnDatum;
    QToolButton* btnNextWeek;
    QWidget* pnlMonat;
    QComboBox* cmbMonat;
    QSpinBox* speJahr;
    QWidget* pnlLegende;
    TKernLabel* lblUeberzeitsaldo;
    TKernLabel* lblFeriensaldo;
    TKTInfoRenderer rdrKTInfo{*this};
    TKernExpressionHandle hdlUserEintrag;
    TKernExpressionHandle hdlBearbeiter;
    TxonKernPlaceableQueue queGridConfig;
    TxonKernPlaceableQueue queDisplay;

    TKreuztabellenContainer* GetKTContainer();
    TSharedColumnRenderers& SharedRenderers() { return shared_; }
    // The export's title for the container as it is.
    std::string ExportTitle();

    // ---- handlers
    void btnWocheClick();
    void btnMonatClick();
    void btnJahrClick();
    void btnPrevWeekClick();
    void btnNextWeekClick();
    void btnDatumClick();
    void cmbGruppierungChange();
    void MonthOrYearChange();
    void btnExportClick();

    // The date pop-up: tests replace it (answers the date, 0 on cancel).
    using TPickDate = std::function<TDateTime(QWidget* owner, TDateTime preset)>;
    static TPickDate& PickDateHook();

    // ---- TfrmQorKernGridList
    void SetRootObject(TKernObject* container) override;
    void SetHandlesEnabled(bool enabled) override;
    void CreateGridDef() override {}
    void RestoreDesignColumns() override {}

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void ColumnsShown() override;

private:
    void queGridConfigMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queDisplayMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void ApplyWeek();
    // The user's remembered grouping member for the owner's class.
    TBAInteger* RememberedGrouping();

    TSharedColumnRenderers shared_;
    int details_ = 0;
    bool syncing_ = false;
};

TFormClass KreuztabellenContainerFormClass();

}  // namespace kalmor
