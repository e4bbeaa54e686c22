/*
 * Builds the form that defines an additional field, the list of such definitions and the form for
 * additional classes. In the definition form the value-set handles are prepared before the combos
 * that use them, and the designation edit and the language combo work together through the shared
 * renderer rndBezeichnung. Its ellipsis buttons pass the form's root object to the modelforms
 * helpers. The additional-class form supplies just an empty scrolling panel, which is filled once
 * FormCreate activates queZusatzfelder.
 */
#include "gui/business/system/frmZusatzfeldKlasse.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/system/LanguageCombo.h"
#include "gui/business/system/ModelForms.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/Guarded.h"
#include "kern/xonAttributes.h"

namespace kalmor {

// ------------------------------------------------------ field definition

TfrmZusatzfeldKlasse::TfrmZusatzfeldKlasse() {
    setObjectName("frmZusatzfeldKlasse");
    setWindowTitle(FormText("Zusatzfeld"));
    moneyforms::TitleByCaption(*this);
    resize(600, 520);
    TdbmQOR* module = dbmQOR();
    // Deduction through std::pair turns both literals into const char*, so the two entries share
    // one type despite their different lengths. The second handle, for example, gets the name
    // "hdlValueSetAuswahlTyp" and the value set "AuswahlTyp".
    for (auto [values, name] : {std::pair{&hdlFieldTypes, "ZusatzfeldType"}, std::pair{&hdlAuswahlTypen, "AuswahlTyp"}}) {
        values->SetName(std::string("hdlValueSet") + name);
        values->SetValueSetName(name);
        values->Sorted = false;
        // Without the data module the handle stays unattached, but the form is still built.
        if (module) values->SetKernHandle(&module->hdlQorSystem);
        // Comes last, so that the list is built with the value set, the order and the system
        // chosen above.
        values->BuildValueList();
    }
    pnlStandard_ = AddPagePanel(tabStandard, "pnlStandard");
    TFormRows page(pnlStandard_, &KernExpressionHandle, renderers_);
    int row = 0;
    page.Caption("Name:", row, 0);
    edtFieldname = page.Edit("edtFieldname", "fieldname", "", false, row++, 1, 2);
    page.Caption("Bezeichnung:", row, 0);
    edtBezeichnung = page.Edit("edtBezeichnung", "bezeichnung", &rndBezeichnung, false, row, 1);
    cmbSprache = new QComboBox(pnlStandard_);
    cmbSprache->setObjectName("cmbSprache");
    page.Grid()->addWidget(cmbSprache, row++, 2);
    // Qt emits activated only for a choice by the user, so filling the combo or setting its index
    // in code does not run the handler.
    connect(cmbSprache, &QComboBox::activated, this, [this](int index) { Guarded([&] { cmbSpracheChange(index); }); });
    page.Caption("Klassen:", row, 0);
    edtKlassen = page.Edit("edtKlassen", "klassen", "", false, row++, 1, 2);
    edtKlassen->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKlassen->OnButtonClick = [this] { edtKlassenButtonClick(); };
    page.Caption("Feld-Typ:", row, 0);
    cmbFieldType = page.LinkCombo("cmbFieldType", "fieldtype", "", &hdlFieldTypes, "", {{"", 160}}, row++, 1);
    page.Caption("Auswahl-Typ:", row, 0);
    cmbAuswahltyp = page.LinkCombo("cmbAuswahltyp", "auswahltyp", "", &hdlAuswahlTypen, "", {{"", 160}}, row++, 1);
    for (TKernCombo* combo : {cmbFieldType, cmbAuswahltyp}) combo->Combo().DropDownCount = 10;
    page.Caption("Expression:", row, 0);
    edtExpression = page.Edit("edtExpression", "expression", "", false, row++, 1, 2);
    edtExpression->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtExpression->OnButtonClick = [this] { edtExpressionButtonClick(); };
    page.Caption("Anordnung:", row, 0);
    edtOrderIdx = page.Edit("edtOrderIdx", "orderidx", "", true, row++, 1);
    page.Caption("Sichtbarkeit:", row, 0);
    chkHidden = page.Check("chkHidden", "versteckt", "hidden", row++, 1);
    page.Caption("Bedingung:", row, 0);
    edtVisibleExpression = page.Edit("edtVisibleExpression", "visibleExpression", "", false, row++, 1, 2);
    edtVisibleExpression->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtVisibleExpression->OnButtonClick = [this] { edtVisibleExpressionButtonClick(); };
    page.Caption("Bemerkung:", row, 0);
    memBemerkung = page.Memo("memBemerkung", "bemerkung", row++, 1, 80, 2);
    page.Grid()->setColumnStretch(1, 1);
    page.Grid()->setRowStretch(row, 1);
}

// The panel goes before the members do: its controls use rndBezeichnung, renderers_ and the two
// value-set handles, which would already be gone if the base class deleted the child widgets.
TfrmZusatzfeldKlasse::~TfrmZusatzfeldKlasse() { delete pnlStandard_; }

void TfrmZusatzfeldKlasse::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // The combo gets the same renderer as the designation edit, so choosing a language there
    // changes which text the edit shows and writes.
    FillLanguageCombo(cmbSprache, rndBezeichnung);
}

void TfrmZusatzfeldKlasse::cmbSpracheChange(int index) { LanguageComboChanged(cmbSprache, index, rndBezeichnung); }

void TfrmZusatzfeldKlasse::edtKlassenButtonClick() {
    modelforms::ChooseClassesInto(window(), GetRootObject(), "klassen", true);
}

// Opens the expression editor for one member, with the first class of the definition as context.
// The right and the member are separate parameters because their spellings can differ.
void TfrmZusatzfeldKlasse::EditOnFirstClass(const char* right, const char* member) {
    auto* definition = dynamic_cast<TZusatzfeldKlasse*>(GetRootObject());
    TKernClassRTInfo* context = definition ? modelforms::FirstClassOf(definition->KlassenMember()) : nullptr;
    // A missing definition also leaves context null, so the test on context has to stand first: it
    // keeps CheckRight from being called through a null pointer. Without a class or the right the
    // click does nothing.
    if (!context || !definition->CheckRight(BusinessSession(), kRightWrite, right)) return;
    modelforms::EditExpressionInto(window(), definition, member, context);
}

void TfrmZusatzfeldKlasse::edtExpressionButtonClick() { EditOnFirstClass("expression", "expression"); }
void TfrmZusatzfeldKlasse::edtVisibleExpressionButtonClick() {
    // The first spelling goes to the right check, the second names the member to edit; they differ
    // in case and are not interchangeable.
    EditOnFirstClass("visibleexpression", "visibleExpression");
}

// ------------------------------------------------------ definition list

TfrmZusatzfeldklasseList::TfrmZusatzfeldklasseList() { setObjectName("frmZusatzfeldklasseList"); }

std::vector<TDesignColumn> TfrmZusatzfeldklasseList::DesignColumns() {
    std::vector<TDesignColumn> columns = modelforms::ListColumns(
        {{"Klasse", "klassen", 120},
         {"Bezeichnung", "if bezeichnung->length>0 then bezeichnung else fieldname endif", 200},
         {"Feld Typ", "fieldtype", 80},
         {"Auswahl Typ", "auswahltyp", 80},
         {"Expression", "expression", 165},
         {"Anordnung", "orderidx", 59},
         {"Klassen", "klassen", 92}});
    // Index 5 is "Anordnung", counted from 0. A column inserted before it shifts the index, and
    // the right alignment would then fall on the wrong column.
    columns[5].Alignment = TKernAlignment::Right;
    return columns;
}

// ------------------------------------------------------ additional class

TfrmZusatzKlasse::TfrmZusatzKlasse() {
    setObjectName("frmZusatzKlasse");
    resize(560, 480);
    auto* layout = new QVBoxLayout(tabStandard);
    layout->setContentsMargins(0, 0, 0, 0);
    boxScroll = new QScrollArea(tabStandard);
    boxScroll->setObjectName("boxScroll");
    boxScroll->setFrameShape(QFrame::NoFrame);
    boxScroll->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns and
    // deletes it.
    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    pnlFelder = new QWidget(scrolled);
    pnlFelder->setObjectName("pnlFelder");
    auto* rows = new QVBoxLayout(pnlFelder);
    rows->setContentsMargins(0, 1, 0, 0);
    rows->setSpacing(1);
    scrolledLayout->addWidget(pnlFelder);
    // The stretch takes the spare height, so a few fields stay together at the top instead of
    // spreading over the page.
    scrolledLayout->addStretch(1);
    // The layout has to be in place before this call, otherwise the scroll area would not show the
    // content properly.
    boxScroll->setWidget(scrolled);
    boxScroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which switches the automatic background fill on for its widget. With
    // both fills off, the background of the tab shows through.
    scrolled->setAutoFillBackground(false);
    layout->addWidget(boxScroll);
}

QWidget* TfrmZusatzKlasse::GetZusatzfelderPanel() { return pnlFelder; }

// The constructor has already made pnlFelder, so the rows have their place when the query becomes
// active.
void TfrmZusatzKlasse::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // The fields are the form's content: built without opening
    // "Weitere Info" first.
    queZusatzfelder.SetActive(true);
}

TFormClass ZusatzfeldKlasseFormClass() { return ProvidedFormClass<TfrmZusatzfeldKlasse>(); }
TFormClass ZusatzfeldklasseListFormClass() { return ProvidedFormClass<TfrmZusatzfeldklasseList>(); }
TFormClass ZusatzKlasseFormClass() { return ProvidedFormClass<TfrmZusatzKlasse>(); }

}  // namespace kalmor
