#pragma once
// TfrmLeistung: the detail form of a service (open or billed), on the entry
// form base (gui/business/core/frmUserEintrag.h). The service class
// recomputes rates and values on each change; the form binds:
// - "Standard": project (the lookup employee's "erfprojekte", the service's
//   employee or else the logged-in user), project description, subject,
//   language, employee, phase, activity, date, text, effort with from,
//   until and pause, rate and value; the billable values (the external
//   value with its reason as hint, the flags, rate, own value, the piece
//   service: "Anzahl:" instead of "Aufwand:" while "Stückleistung" is
//   ticked); the expenses of the service in a grid (a new row at the end
//   for an open service whose user may write "spesen", "Löschen" after a
//   confirmation, a double click opens the expense); the internal costs.
//   Members "TYP", "PHASE" and "SPESEN" hidden for the class hide their
//   controls; without "PHASE" the date takes the phase's place.
// - "Weitere Info" gains "Leistungsreferenz:".
// Main thread only.
#include <functional>
#include <string>

#include "app/GridDefColumns.h"
#include "gui/business/projects/FormRows.h"
#include "binding/KernListHandles.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernHandles.h"
#include "gui/business/core/frmUserEintrag.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;

namespace kalmor {

class TKernCombo;
class TKernEdit;
class TKernGridCellEditing;
class TKernLabel;
class TKernObjectGrid;
class TLeistung;

class TfrmLeistung : public TfrmUserEintrag {
    KERN_CLASS(TfrmLeistung, TfrmUserEintrag)
public:
    TfrmLeistung();
    ~TfrmLeistung() override;

    // The confirmation of "Löschen" (Yes deletes; a test may answer).
    static std::function<bool(const std::string& text)>& Confirm();

    // ---- components
    QWidget* pnlStandard;
    QWidget* pnlTop;
    QLabel* lblPhase;
    TKernCombo* cbxPhase;
    QLabel* lblTaetigkeit;
    TKernCombo* cbxTaetigkeit;
    TKernLabel* lblTypText;
    QLabel* lblDatum;
    TKernEdit* edtDatum;
    QGroupBox* grpExtern;
    TKernLabel* lblWertExt;
    QLabel* lblMinutenExt;
    TKernEdit* edtMinutenExt;
    QLabel* lblStueckzahl;
    TKernEdit* edtStueckzahl;
    QGroupBox* grpSpesen;
    TKernObjectGrid* grdSpesen;
    TKernGridCellEditing* grdSpesenEditing;
    TKernCombo* cbxSpesenTyp;
    QMenu* popupSpesen;
    QAction* itmSpesenLoeschen;
    QWidget* pnlReferenz;
    TxonExpressionHandle hdlLookupBearbeiter;
    TKernListHandle hdlSpesenZuLeistung;
    TxonKernPlaceableQueue queStueckLeistung;
    TxonKernPlaceableQueue queWertExtHint;

    TLeistung* GetLeistung();
    // Hides the controls of the members "TYP", "PHASE" and "SPESEN" that
    // visible denies (creation asks the class's member visibility).
    void ApplyMemberVisibility(const std::function<bool(const std::string&)>& visible);
    void SetRootObject(TKernObject* object) override;

    // ---- handlers
    TKernElement* grdSpesenNewAtEnd();
    void itmSpesenLoeschenClick();
    void grdSpesenDblClick();

protected:
    void FormCreate() override;

private:
    void queStueckLeistungMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queWertExtHintMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);

    TSharedControlRenderers renderers_;
    TSharedColumnRenderers columnRenderers_;
    std::vector<QWidget*> ownWidgets_;
};

TFormClass LeistungFormClass();

}  // namespace kalmor
