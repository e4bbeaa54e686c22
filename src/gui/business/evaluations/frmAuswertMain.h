#pragma once
// TfrmAuswertMain ("Benchmarking"): the evaluation window. On the left the
// tree of the user's entries; on the right one tab per evaluation of the
// selected entry in the current period, each holding the view the window's
// own form provider answers for the evaluation; the tool bar (export,
// print and save of the chart, chart and list view, the filter pop-ups) and
// the period choice with its dialog ("...") and the currency of its sums.
// The tabs are made anew when the entry or the period changes; the active
// tab's evaluation is calculated when it becomes active. ShowAuswertMain
// opens the one window of the program, made on first use.
// Main thread only.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/FormProvider.h"
#include "binding/KernHandles.h"
#include "gui/forms/BaseForms.h"

namespace kalmor {

class TAuswertBase;
class TAuswertManager;
class TAuswertPeriode;
class TFormPanel;
class TKernSystem;
class TKernTreeWidget;
class TPeriodeHolder;
class TfrmQorAnaKern;
class TfrmQorAnaKernMulti;

class TfrmAuswertMain : public TfrmObjectBase {
public:
    explicit TfrmAuswertMain(QWidget* owner = nullptr);
    ~TfrmAuswertMain() override;

    TKernTreeWidget* TreeView;
    QLabel* imgIcon;
    QLabel* lblTitle;
    QTabWidget* AnalysePageControl;
    QAction* btnExcel;
    QAction* btnPrint;
    QAction* btnSave;
    QAction* btnGrafik;
    QAction* btnListe;
    QAction* btnProjekttypen;
    QAction* btnBearbeiterstufen;
    QComboBox* cmbPeriodenAuswahl;
    QPushButton* btnPerioden;
    QLabel* lblWaehrung;
    QMenu* popDetail;
    QAction* itmProjektionen;
    TKernExpressionHandle hdlTree;

    void SetRootObject(TKernObject* object) override;
    TKernObject* GetRootObject() override { return root_; }
    TKernElement* GetCurrentObject(TKernSubscriber* subscriber = nullptr, bool resubscribe = false) override;

    // The entry whose evaluations the tabs show; the tree's selection
    // unless set here.
    void SelectEntry(TKernObject* entry);
    TKernObject* SelectedEntry() const { return selected_; }
    TAuswertPeriode* CurrentPeriod() const;
    void SetCurrentPeriod(TAuswertPeriode* periode);
    TFormProvider& FormProvider() { return provider_; }
    TAuswertManager& Manager() { return *manager_; }

    // The view on a tab; nullptr for none.
    TfrmQorAnaKern* FormAt(int index) const;
    TfrmQorAnaKernMulti* ActiveMulti() const;
    TAuswertBase* ActiveEvaluation() const;

    void BuildTabs();
    void PageChange();
    void btnGrafikClick();
    void btnListeClick();
    void btnExcelClick();
    void btnPrintClick();
    void btnSaveClick();
    void btnProjekttypenClick();
    void btnBearbeiterstufenClick();
    void btnPeriodenClick();
    void FillPeriods();

    // What the window asks of the desktop (tests answer).
    struct THooks {
        std::function<void(QWidget* owner, TKernSystem* system, TKernObject* periode)> Periods;
        std::function<std::string(QWidget* owner)> ChartFile;
        std::function<void(QWidget* owner, const std::string& text)> Inform;
        std::function<void(QWidget* owner, QWidget& chart)> Print;
    };
    static THooks& Hooks();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowTitle();
    void SetTools(bool multi);

    TKernSystem* system_ = nullptr;
    TKernObject* root_ = nullptr;
    TKernObject* selected_ = nullptr;
    TKernObject* underMouse_ = nullptr;
    std::unique_ptr<TAuswertManager> manager_;
    TPeriodeHolder* holder_ = nullptr;
    TFormProvider provider_;
    std::vector<QPointer<TFormPanel>> panels_;
    bool building_ = false;
};

// The program's evaluation window, made on first use with the owner.
TfrmAuswertMain* ShowAuswertMain(QWidget* owner);
// The open window, nullptr when none.
TfrmAuswertMain* AuswertMainInstance();

}  // namespace kalmor
