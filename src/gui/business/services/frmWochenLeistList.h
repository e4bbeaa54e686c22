#pragma once
// TfrmWochenLeistList: the weekly entry table of one employee, rooted on a
// weekly service table (TWochenLeistContainer): one row per project, phase
// (and activity when a column reads "typ"), a column of minutes per weekday
// and the total, each cell read and written through the row
// (SumWithExpression, SetWithExpression, MayModifyWithExpression); the
// summary row sums the cells the same way. Above the grid the week ("Woche
// vom:" and a week back or forward); below it the presence times of the
// week in a second grid over a presence table the form owns, and the
// control block comparing presence, services and target time day by day
// (gui/business/services/WochenLeistRules.h). Both grids have a header row
// of the day names over their day columns. Double-clicking a cell opens
// the employee's open-service list for that day (the whole week outside a
// day column) in a further window. The settings "ShowPraesenzList" and
// "ShowSollzeit" show the presence group and the target rows.
//
// A list of project entries: the project, phase and activity columns are
// edited in the combos of the entry list base over the table's employee;
// the base's date filter panel stays hidden (the week is the filter).
#include <QPointer>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "gui/business/services/WochenLeistRules.h"
#include "gui/business/services/frmProjektEintragList.h"
#include "gui/forms/frmQorKernSingle.h"

class QGroupBox;
class QLabel;
class QToolButton;

namespace kalmor {

class TKernGridCellEditing;
class TKernObjectGrid;
class TTabellenContainer;
class TWochenLeistContainer;
class TWochenPraesenzContainer;
class TXonKernDatePickerEdit;

// The cell renderers of the entry tables: what a cell of a table row shows
// is its column's value through the row; a minutes value by the setting
// "AnzeigeMinuten", a time as "hh:mm", an amount as "0,.00". A value the
// user may not read shows "####" ("#.##" for an amount). Typed minutes and
// times are converted before the row takes them; the row decides whether
// the cell may change.
class TTabCellRenderer : public TKernAsStringRenderer {
    KERN_CLASS(TTabCellRenderer, TKernAsStringRenderer)
public:
    enum class TKind { Minutes, Time, Amount };
    explicit TTabCellRenderer(TKind kind);
    TKind Kind() const { return kind_; }
    // The text of a value (any other element than a row).
    std::string ValueText(TKernElement* value) const;
    std::string GetAsStringAndSubscribe(TKernElement* element, int32_t representation, const std::string& expression,
                                        TKernSubscriber* subscriber) override;
    void SetAsString(TKernElement* element, const std::string& value, int32_t representation,
                     const std::string& expression) override;
    bool ValidateCharacter(TKernElement* element, char32_t character, int32_t representation,
                           const std::string& expression) override;
    bool ValidateString(TKernElement* element, const std::string& value, int32_t representation,
                        const std::string& expression) override;
    // A cell being typed into holds no member: the row writes the day's
    // detail (creating it when needed) only when the text is applied.
    void DefaultHoldsChangedValue(TKernElement* element, int32_t representation, const std::string& expression,
                                  TKernSubscriber* subscriber) override;
    void DefaultReleaseChangedValue(TKernElement* element, int32_t representation, const std::string& expression,
                                    TKernSubscriber* subscriber) override;

private:
    TKind kind_;
};

// The project column's renderer: "Ferien" on the holiday row, else the
// default text of the column.
class TFerienZeileRenderer : public TKernAsStringRenderer {
    KERN_CLASS(TFerienZeileRenderer, TKernAsStringRenderer)
public:
    void DefaultMakeUptodateAndSubscribe(TKernElement* element, TKernRendererData* data, int32_t representation,
                                         const std::string& expression, TKernSubscriber* subscriber) override;
};

class TfrmWochenLeistList : public TProvidedFrm<TfrmProjektEintragList> {
    KERN_CLASS(TfrmWochenLeistList, TProvidedForm)
public:
    TfrmWochenLeistList();
    ~TfrmWochenLeistList() override;

    // ---- components
    QWidget* pnlTop;
    TXonKernDatePickerEdit* dtpWoche;
    QToolButton* btnPrevWeek;
    QToolButton* btnNextWeek;
    QGroupBox* grpLeistungen;
    QGroupBox* grpPraesenz;
    TKernObjectGrid* grdPraesenz;
    TKernGridCellEditing* grdPraesenzEditing;
    QWidget* pnlPraesSummen;
    QGroupBox* grpKontrolle;
    QWidget* pnlKontrolle;
    QLabel* lblDiffPraesenz;
    QLabel* lblSollzeit;
    QLabel* lblDiffSollzeit;
    TKernCombo* cmbTaetigkeit;
    // The five rows of day labels: presence, difference to presence,
    // target, difference to target, absences.
    enum TDayRow { drPraesenz, drDiffPraesenz, drSollzeit, drDiffSollzeit, drAbwesenheit };
    std::array<std::array<QLabel*, 7>, 5> DayLabels{};
    TKernExpressionHandle hdlPraesContainer;
    TKernListHandle hdlPraesenz;
    TTabCellRenderer rndTabMinuten{TTabCellRenderer::TKind::Minutes};
    TTabCellRenderer rndTabTime{TTabCellRenderer::TKind::Time};
    TTabCellRenderer rndTabCurrency{TTabCellRenderer::TKind::Amount};
    TFerienZeileRenderer rndFerienZeile;
    TxonKernPlaceableQueue queFollowPraesenz;
    TxonKernPlaceableQueue quePanels;
    TxonKernPlaceableQueue quePraesSummen;
    TxonKernPlaceableQueue queSollzeit;

    void SetRootObject(TKernObject* container) override;
    TWochenLeistContainer* GetWochenContainer();
    TWochenPraesenzContainer* GetPraesenzContainer() const { return praesenz_; }
    // The header of a fixed-row cell of a grid's column ("" for none).
    std::string DayHeaderOf(TKernObjectGrid* grid, int column);
    // Whether a header cell runs on into the next column (same day group).
    bool JoinsNext(TKernObjectGrid* grid, int column);

    // ---- handlers
    void btnPrevWeekClick();
    void btnNextWeekClick();
    // The double click on a grid's current cell.
    void GridDblClick(TKernObjectGrid* grid);
    TKernElement* GridNewRow(TKernObjectGrid* grid);

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void ColumnsShown() override;
    TKernAsStringRenderer* FindFormRenderer(const std::string& component) override;
    std::string FormRendererName(TKernRenderer* renderer) override;
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPresenceColumns();
    void PlaceStrips();
    void MoveWeek(int days);
    void DrawDayHeader(TKernObjectGrid* grid, int column, const TKernRect& rect, ICanvas& canvas);
    // The day group of a grid's column (nullopt for the fixed column).
    std::optional<wochenleist::TDayGroup> GroupAt(TKernObjectGrid* grid, int column);
    Currency ColumnSum(xongrid::TKernGridColumn* column, TKernSubscriber* subscriber, bool resubscribe,
                       bool& handled);
    void queFollowPraesenzMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void quePanelsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void quePraesSummenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queSollzeitMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);

    TWochenPraesenzContainer* praesenz_ = nullptr;
    TKernSystem* system_ = nullptr;
    std::vector<QWidget*> kontrolleRows_;
};

TFormClass WochenLeistListFormClass();

}  // namespace kalmor
