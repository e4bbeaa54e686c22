/*
 * Builds the form and the list for class settings. The constructor lays out rows bound by member
 * name to the form's expression handle, so values pass between control and object without code
 * here. The ellipsis buttons open dialogs that write into the root object, and the two expression
 * editors need the class chosen in the first row as their context. A separate queue keeps the
 * state of the class button up to date, and it has to be stopped before the controls go.
 */
#include "gui/business/system/frmClassSettings.h"

#include <QGridLayout>
#include <QToolButton>

#include <tuple>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/business/system/ModelForms.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernMemo.h"
#include "kern/KernSubscription.h"
#include "kern/xonAttributes.h"

namespace kalmor {

TfrmClassSettings::TfrmClassSettings() : queClassnameButton(this) {
    setObjectName("frmClassSettings");
    setWindowTitle(FormText("Klasseneinstellungen"));
    moneyforms::TitleByCaption(*this);
    resize(600, 520);
    pnlStandard_ = AddPagePanel(tabStandard, "pnlStandard");
    // The rows keep using renderers_, which is why the destructor deals with the panel itself.
    TFormRows page(pnlStandard_, &KernExpressionHandle, renderers_);
    int row = 0;
    auto ellipsis = [](TKernEdit* edit, std::function<void()> click) {
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edit->OnButtonClick = std::move(click);
    };
    page.Caption("Klassenname:", row, 0);
    // The caption uses the current row and the edit then advances it, so both share one line.
    // Captions above a memo advance it themselves and span both columns.
    edtClassname = page.Edit("edtClassname", "klasse", "", false, row++, 1);
    ellipsis(edtClassname, [this] { edtClassnameButtonClick(); });
    page.Caption("Anzeige Klassenname:", row, 0);
    edtClassnameExpression = page.Edit("edtClassnameExpression", "classnameExpression", "", false, row++, 1);
    ellipsis(edtClassnameExpression, [this] { edtClassnameExpressionButtonClick(); });
    page.Caption("Standardanzeige:", row, 0);
    edtStringrepExpression = page.Edit("edtStringrepExpression", "classStringRepExpression", "", false, row++, 1);
    ellipsis(edtStringrepExpression, [this] { edtStringrepExpressionButtonClick(); });
    page.Caption("Dokumentpfad", row, 0);
    edtDokpfad = page.Edit("edtDokpfad", "classDokpfad", "", false, row++, 1);
    page.Caption("Iconindex:", row, 0);
    edtIconindex = page.Edit("edtIconindex", "classiconindex", "", true, row++, 1);
    edtIconindex->setMaximumWidth(80);
    page.Caption("Anpassungen Seitendarstellung (für neue Apps):", row++, 0, 2);
    memCustomPages = page.Memo("memCustomPages", "custompages", row++, 0, 100, 2);
    page.Caption("Bemerkung:", row++, 0, 2);
    memBemerkung = page.Memo("memBemerkung", "bemerkung", row++, 0, 70, 2);
    page.Grid()->setColumnStretch(1, 1);
    // The row after the last control takes the spare height, which keeps the rows together at the
    // top.
    page.Grid()->setRowStretch(row, 1);
    queClassnameButton.Name = "queClassnameButton";
    queClassnameButton.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        // Subscriptions are placed only when the queue asks for them; otherwise the state is
        // merely worked out again. With watch null the calls below run without subscribing.
        TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
        // When the handle moves to another object, the old subscriptions point at the wrong one,
        // so a full resubscribe is requested and not just a new evaluation.
        if (watch)
            KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        TKernObject* settings = GetRootObject();
        // Without a root object the button is disabled, and the right is not asked for.
        edtClassname->Button()->setEnabled(settings && xonRendererMayModify(settings, 0, "klasse", watch));
    };
    // Activated last, because the handler reaches into edtClassname, which must exist by then.
    queClassnameButton.SetActive(true);
}

TfrmClassSettings::~TfrmClassSettings() {
    // The queue's handler uses the button inside the panel, so it is stopped before the panel is
    // deleted.
    queClassnameButton.SetActive(false);
    // Deleted here and not left to the base widget, whose destructor runs only after renderers_ is
    // gone while the controls still refer to it.
    delete pnlStandard_;
}

void TfrmClassSettings::edtClassnameButtonClick() {
    modelforms::ChooseClassesInto(window(), GetRootObject(), "klasse", false);
}

// Opens the expression editor for the named member. The first class in the class field is the
// context in which the expression is read; with no settings object or no class found, the click
// does nothing.
void TfrmClassSettings::EditOnClass(const char* member) {
    auto* settings = dynamic_cast<TClassSettings*>(GetRootObject());
    TKernClassRTInfo* context = settings ? modelforms::FirstClassOf(settings->KlasseMember()) : nullptr;
    if (context) modelforms::EditExpressionInto(window(), settings, member, context);
}

void TfrmClassSettings::edtClassnameExpressionButtonClick() { EditOnClass("classnameExpression"); }
void TfrmClassSettings::edtStringrepExpressionButtonClick() { EditOnClass("classStringRepExpression"); }

TfrmClassSettingsList::TfrmClassSettingsList() { setObjectName("frmClassSettingsList"); }

std::vector<TDesignColumn> TfrmClassSettingsList::DesignColumns() {
    return modelforms::ListColumns({{"Klasse", "klasse", 100},
                                    {"Anzeige Klassenname", "classnameExpression", 150},
                                    {"Standardanzeige", "classStringrepExpression", 200},
                                    {"Dokumentpfad", "classDokpfad", 200}});
}

TFormClass ClassSettingsFormClass() { return ProvidedFormClass<TfrmClassSettings>(); }
TFormClass ClassSettingsListFormClass() { return ProvidedFormClass<TfrmClassSettingsList>(); }

}  // namespace kalmor
