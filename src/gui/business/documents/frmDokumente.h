#pragma once
// The forms of the small entries that hang off other entries: file and
// paper documents, notes and pending items.
// - TfrmFileDok: subject, file name (the ellipsis chooses a file, kept
//   relative when inside the document folder), the file dates, remark and
//   base folder; "Öffnen" opens the document through the document store
//   (or reports "Datei %s nicht gefunden."), "Ordner öffnen" its folder.
// - TfrmPaperDok, TfrmNotiz, TfrmPendenz ("Pendenz"): their fields; the
//   employee of a note or pending item is chosen among those the user
//   records for, a pending item's project among those the user may record
//   on and its priority among the values in code order.
// - TfrmDokumentList (with "Dateiablage öffnen"), TfrmNotizList and
//   TfrmPendenzList ("Pendenzen"): a new row of a note or pending item is
//   dated today; rooted at a pending-items container the pending list shows
//   "Pendenzen anzeigen" with "Poffen", "Perledigt" and "bis Termin:" bound
//   to it.
// Main thread only.
#include <functional>
#include <string>

#include "binding/KernListHandles.h"
#include "gui/business/core/frmUserEintrag.h"

class QGroupBox;

namespace kalmor {

class TFileDok;
class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernLabel;
class TKernMemo;
class TXonKernDatePickerEdit;

class TfrmFileDok : public TfrmUserEintrag {
    KERN_CLASS(TfrmFileDok, TProvidedForm)
public:
    TfrmFileDok();
    ~TfrmFileDok() override;
    TKernEdit* edtBetreff;
    TKernEdit* edtPfad;
    TKernLabel* lblErstellt;
    TKernLabel* lblGeaendert;
    TKernMemo* memBemerkung;
    TKernLabel* lblDokPfad;
    TKernLabel* lblMasterEintrag;
    QPushButton* btnOeffnen;
    QPushButton* btnOrdnerOeffnen;

    // The folder opener (the document store's; a test may answer).
    using TOpenFolder = std::function<void(const std::string& path)>;
    static TOpenFolder& OpenFolder();

    void edtPfadButtonClick();
    void btnOeffnenClick();
    void btnOrdnerOeffnenClick();

private:
    TFileDok* GetFileDok();
};

class TfrmPaperDok : public TfrmUserEintrag {
    KERN_CLASS(TfrmPaperDok, TProvidedForm)
public:
    TfrmPaperDok();
    ~TfrmPaperDok() override;
    std::vector<QWidget*> Fields;
};

class TfrmNotiz : public TfrmUserEintrag {
    KERN_CLASS(TfrmNotiz, TProvidedForm)
public:
    TfrmNotiz();
    ~TfrmNotiz() override;
    std::vector<QWidget*> Fields;
};

class TfrmPendenz : public TfrmUserEintrag {
    KERN_CLASS(TfrmPendenz, TProvidedForm)
public:
    TfrmPendenz();
    ~TfrmPendenz() override;
    std::vector<QWidget*> Fields;
    TKernValueSetHandle hdlValueSetPrioritaet;
};

// A list whose new row is dated today; its employee column edits in a
// combo among those the user records for.
class TfrmDatierteList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmDatierteList, TProvidedForm)
public:
    TfrmDatierteList();
    ~TfrmDatierteList() override;
    TKernCombo* cmbBearbeiter;
};

class TfrmDokumentList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmDokumentList, TProvidedForm)
public:
    TfrmDokumentList();
    void btnOpenDokpfadClick();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

class TfrmNotizList : public TfrmDatierteList {
    KERN_CLASS(TfrmNotizList, TfrmDatierteList)
public:
    TfrmNotizList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

class TfrmPendenzList : public TfrmDatierteList {
    KERN_CLASS(TfrmPendenzList, TfrmDatierteList)
public:
    TfrmPendenzList();
    ~TfrmPendenzList() override;
    QGroupBox* pnlTop;
    TKernCheckBox* chkOffen;
    TKernCheckBox* chkErledigt;
    TXonKernDatePickerEdit* edtBisTermin;
    // The project among those the user may record on, the priority among
    // its values in code order.
    TKernCombo* cmbProjekt;
    TKernCombo* cmbPrioritaet;
    TKernValueSetHandle hdlValueSetPrioritaet;
    void SetRootObject(TKernObject* root) override;

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass FileDokFormClass();
TFormClass PaperDokFormClass();
TFormClass NotizFormClass();
TFormClass PendenzFormClass();
TFormClass DokumentListFormClass();
TFormClass NotizListFormClass();
TFormClass PendenzListFormClass();

}  // namespace kalmor
