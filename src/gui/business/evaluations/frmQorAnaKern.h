#pragma once
// The views of one evaluation on a tab of the evaluation window; the
// window's own form provider makes them.
// - TfrmQorAnaKern: the base; holds the evaluation in KernExpressionHandle.
// - TfrmQorAnaKernMulti: a multi evaluation's details as a grid (sorted
//   descending by the chosen measure, summed columns) or as a bar chart of
//   the checked measures (all of one unit group); the left panel's check
//   boxes, sort buttons, "max. Anzahl Balken" and "als Standard".
// - TfrmQorAnaKernSingle: one evaluation's figures and its percentage bars;
//   TfrmAnaBearbeiterSingle adds the productive and unproductive time of an
//   employee.
// Main thread only.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "gui/forms/frmQorKernSingle.h"
#include "kern/xonSortComparer.h"

class QStackedWidget;
class QToolButton;
class QWidget;

class QChart;
class QChartView;
class QBarCategoryAxis;
class QBarSeries;
class QValueAxis;
class QHorizontalBarSeries;

namespace kalmor {

class TAuswertBase;
class TKernLabel;
class TKernObjectGrid;

class TfrmQorAnaKern : public TProvidedFrm<TfrmObjectBase> {
    KERN_CLASS(TfrmQorAnaKern, TProvidedForm)
public:
    TfrmQorAnaKern();
    ~TfrmQorAnaKern() override;

    TKernExpressionHandle KernExpressionHandle;

    void SetRootObject(TKernObject* object) override;
    TKernObject* GetRootObject() override;
    TAuswertBase* Evaluation();
    // After the evaluation was calculated: the charts anew.
    virtual void Refresh() {}

protected:
    TSharedColumnRenderers renderers_;
};

class TfrmQorAnaKernMulti : public TfrmQorAnaKern {
    KERN_CLASS(TfrmQorAnaKernMulti, TfrmQorAnaKern)
public:
    TfrmQorAnaKernMulti();
    ~TfrmQorAnaKernMulti() override;

    QLabel* lblCaption;
    TKernListHandle DetailHandle;
    TxonSortComparer srtListComparer;
    TKernObjectGrid* theGrid;
    QChartView* theChart;
    QChart* chart;
    QBarSeries* bars;
    std::vector<QCheckBox*> checks;       // in the measures' order
    std::vector<QRadioButton*> sorts;     // in the measures' order
    std::vector<QLabel*> groupLabels;     // "total:", "offen:", "verrechnet:", "Kennzahlen:"
    QLabel* lblSortierung;
    QLineEdit* edtMaxBalken;
    QToolButton* udUp;
    QToolButton* udDown;
    QPushButton* btnStandard;

    void SetRootObject(TKernObject* object) override;
    void Refresh() override;

    void CheckClick(int index);
    void SortClick(int index);
    void btnStandardClick();
    void ShowChart(bool chartShown);
    bool ChartShown() const;
    const std::string& SortCaption() const { return sortCaption_; }
    // The details in the grid's order.
    std::vector<TKernObject*> Details();
    // The chart's categories and, per active series, its title and values.
    struct TShownSeries {
        std::string Title;
        std::vector<double> Values;
    };
    std::vector<std::string> Categories() const;
    std::vector<TShownSeries> ShownSeries() const;

private:
    void FillChart();
    void ApplyStandard();

    QStackedWidget* stack_;
    QBarCategoryAxis* axisX_;
    QValueAxis* axisY_;
    std::string sortCaption_;
    bool checking_ = false;
};

class TfrmQorAnaKernSingle : public TfrmQorAnaKern {
    KERN_CLASS(TfrmQorAnaKernSingle, TfrmQorAnaKern)
public:
    TfrmQorAnaKernSingle();
    ~TfrmQorAnaKernSingle() override;

    QWidget* pnlKennzahlen;
    QChartView* ProzChart;

    void Refresh() override;
    // The label bound to the expression; nullptr for none.
    TKernLabel* ValueLabel(const std::string& expression) const;
    // The bars of a percentage chart: per series its title and value.
    struct TProzBar {
        std::string Series;
        std::string Label;
        double Value;
    };
    static std::vector<TProzBar> ChartBars(QChartView* view);

protected:
    TKernLabel* Bind(QWidget* parent, const std::string& expression, const char* renderer);
    QChartView* PercentChart(QWidget* parent, const char* name, const std::vector<std::pair<const char*, const char*>>& series);
    void FillChart(QChartView* view);
    QWidget* numbers_;
    QWidget* percent_;

private:
    std::vector<TKernLabel*> values_;
};

class TfrmAnaBearbeiterSingle : public TfrmQorAnaKernSingle {
    KERN_CLASS(TfrmAnaBearbeiterSingle, TfrmQorAnaKernSingle)
public:
    TfrmAnaBearbeiterSingle();

    QChartView* ProzProdChart;
    QChartView* ProdChart;

    void Refresh() override;
};

}  // namespace kalmor
