#pragma once
// TfrmTextbaustein: the detail form of a text block (TTextbaustein), an
// HTML text with OCL expressions for documents and e-mails, on the entry
// form base. Page "Standard": "Bezeichnung:", "Kommentar:", "Autor:" (the
// active employees), "Aktiv" and "in Bearbeitung", and the text on the
// inner pages "Text" (the HTML editor under a tool bar: the style list,
// bold, italic, underline, the four alignments, numbering, bullets and
// "OCL") and "HTML" (the source of the same text).
// The style list follows the block at the caret and gives it its style
// (gui/business/system/TextbausteinRules.h); "OCL" marks or unmarks the
// selection or the current span as an OCL expression and shows ticked on
// a marked span. A paste inserts the text alone: pasted formatting and
// pasted OCL spans are dropped.
// TfrmTextbausteinList: the list of text blocks ("Bezeichnung", "Autor",
// active, "in Bearbeitung").
// Main thread only.
#include <vector>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

class QAction;
class QActionGroup;
class QComboBox;
class QTabWidget;
class QToolBar;

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernMemo;
class TXonKernHTMLEdit;

class TfrmTextbaustein : public TfrmUserEintrag {
    KERN_CLASS(TfrmTextbaustein, TfrmUserEintrag)
public:
    TfrmTextbaustein();
    ~TfrmTextbaustein() override;

    QWidget* pnlStandard;
    TKernEdit* edtBezeichnung;
    TKernMemo* memKommentar;
    TKernCombo* cmbAutor;
    TKernCheckBox* chkAktiv;
    TKernCheckBox* chkInBearbeitung;
    QTabWidget* pagText;
    QWidget* tabText;
    QWidget* tabHTML;
    QToolBar* tlbText;
    QComboBox* cmbStyles;
    TXonKernHTMLEdit* edtHTML;
    TKernMemo* memHTML;
    QAction* actBold;
    QAction* actItalic;
    QAction* actUnderline;
    QActionGroup* grpAlign;
    QAction* actAlignLeft;
    QAction* actAlignCenter;
    QAction* actAlignRight;
    QAction* actAlignJustify;
    QAction* actNumbering;
    QAction* actBullets;
    QAction* actOCL;
    QAction* actIndent;
    QAction* actOutdent;
    QAction* actShowStructure;

    // The block styles of the combo's items, in their order.
    const std::vector<std::string>& Styles() const { return styles_; }

    void cmbStylesChange();
    void edtHTMLCursorMoved();
    void edtHTMLDocumentChanged();
    void actOCLExecute();
    void actOCLUpdate();

protected:
    void FormCreate() override;

private:
    QAction* EditorAction(const char* name, const char* caption, bool checkable);
    void UpdateActions();

    std::vector<std::string> styles_;
    TSharedControlRenderers renderers_;
};

class TfrmTextbausteinList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmTextbausteinList, TProvidedForm)
public:
    TfrmTextbausteinList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass TextbausteinFormClass();
TFormClass TextbausteinListFormClass();

}  // namespace kalmor
