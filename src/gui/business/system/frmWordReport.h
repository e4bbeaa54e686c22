#pragma once
// TfrmWordReport ("Report Vorlage"): the detail form of a Word report
// definition (TBerichtWord), on the entry form base. Page "Standard":
// "Name:", "Klassen:" (the class selection, several classes),
// "Bemerkung:", the grid of the template documents ("&Neu..." makes one at
// the end and opens it in the template-document dialog, "Edi&t..." and a
// double click open the current one, "&Löschen" deletes it without asking;
// without a current document both do nothing), the save path and subject,
// the menu order and group, "Bedingung:" (the expression editor on the
// first class; without one "Keine Klassen für Bericht eingetragen"),
// "Aktivitätstyp:" (the activity types, sorted), and the check boxes
// written on each change. With the setting "UseWordFiledokNotizen" the
// form offers "Dokumentverknüpfungen erzeugen" and "Notizen erzeugen",
// without it "Aktivität erzeugen" (the same member as the first).
// The jargon column shows "<alle>" for no jargon, else the jargon's entry
// of the setting "Jargon" (translated); a number beyond the list shows as
// the number.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/BerichtForms.h"

class QLabel;
class QPushButton;

namespace kalmor {

class TBerichtWord;
class TBerichtWordDoc;
class TKernCheckBox;
class TKernEdit;
class TKernLinkEdit;
class TKernMemo;
class TKernObjectGrid;

// The jargon column's text for a template document: "<alle>" (the first
// entry) for no jargon, else entry jargon + 1 of the entries, the number
// itself beyond them; empty without a document or entries.
std::string JargonText(TBerichtWordDoc* document, const std::vector<std::string>& entries);

class TfrmWordReport : public TfrmUserEintrag {
    KERN_CLASS(TfrmWordReport, TfrmUserEintrag)
public:
    TfrmWordReport();
    ~TfrmWordReport() override;

    // The outside dialogs (a test may answer): the class selection (owner,
    // preset, result; true on OK), the expression editor, the object list
    // pop-up (expression, sorted) and the template-document dialog.
    using TChooseClasses = std::function<bool(QWidget* owner, const std::string& preset, std::string& result)>;
    using TSelectObject = std::function<TKernObject*(const std::string& expression, bool sorted)>;
    using TEditDocument = std::function<int(TBerichtWordDoc* document, QWidget* owner)>;
    static TChooseClasses& ChooseClasses();
    static TEditCondition& EditExpression();
    static TSelectObject& SelectObject();
    static TEditDocument& EditDocument();

    QWidget* pnlStandard;
    TKernEdit* edtName;
    TKernEdit* edtKlassen;
    TKernMemo* memBemerkung;
    TKernObjectGrid* grdDocs;
    QPushButton* btnNewDoc;
    QPushButton* btnEditDoc;
    QPushButton* btnDeleteDoc;
    TKernEdit* edtSavePfad;
    TKernEdit* edtDefaultBetreff;
    TKernEdit* edtOrderIdx;
    TKernEdit* edtGroupIdx;
    TKernEdit* edtCondExpression;
    TKernLinkEdit* edtAktivitaetstyp;
    TKernCheckBox* chkShowDialog;
    TKernCheckBox* chkAktiv;
    TKernCheckBox* chkListReport;
    TKernCheckBox* chkSingleReport;
    TKernCheckBox* chkDefaultLinkToRoot;
    TKernCheckBox* chkDefaultLinkToOptArg;
    TKernCheckBox* chkMakeAktivitaet;
    TKernCheckBox* chkMakeDokument;
    TKernCheckBox* chkMakeNotiz;
    TKernListHandle hdlDocs;
    TKernAsStringRenderer rndJargon;

    TBerichtWord* GetBerichtWord();
    TBerichtWordDoc* CurrentDoc();
    const std::vector<std::string>& Jargons() const { return jargons_; }

    void edtKlassenButtonClick();
    void btnNewDocClick();
    void btnEditDocClick();
    void btnDeleteDocClick();
    void edtCondExpressionButtonClick();

protected:
    void FormCreate() override;

private:
    std::vector<std::string> jargons_;
    TSharedControlRenderers renderers_;
};

TFormClass WordReportFormClass();

}  // namespace kalmor
