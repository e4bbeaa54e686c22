/*
 * Builds the form of a script entry and the columns of the script list. The constructor binds the
 * fields to the entry through the form's handle and connects the buttons to their handlers. The
 * class ellipses check the write right, call a dialog with the current text and store its result
 * only when it is confirmed. Both dialogs are reached through static function objects, so they can
 * be exchanged without touching the form. Executing needs the admin right and depends on the first
 * character of the script text.
 */
#include "gui/business/system/frmScriptEintrag.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/ScriptWindows.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/activities/FieldRows.h"
#include "gui/business/projects/ProjektPages.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/forms/SelectClasses.h"
#include "kern/xonAttributes.h"

namespace kalmor {

namespace {

// The ellipses write only what the user may write.
bool MayWriteScriptMember(TScriptEintrag* entry, const char* member) {
    return entry && entry->CheckRight(glbProjekt::Session(), 2, member);
}

}  // namespace

// Returns a reference to one static function object. Assigning through it replaces the class
// selection for all forms of this type, not just for one instance.
TfrmScriptEintrag::TChooseClasses& TfrmScriptEintrag::ChooseClasses() {
    static TChooseClasses choose = [](QWidget* owner, const std::string& preset, bool multiSelect,
                                      std::string& result) {
        return SelectClassesDialog(owner, preset, multiSelect, true, result);
    };
    return choose;
}

// Exchangeable in the same way as ChooseClasses; until then it is OpenConditionEditor.
TEditCondition& TfrmScriptEintrag::EditExpression() {
    static TEditCondition edit = &OpenConditionEditor;
    return edit;
}

TfrmScriptEintrag::TfrmScriptEintrag() {
    setObjectName("frmScriptEintrag");
    setWindowTitle(FormText("Script"));
    moneyforms::TitleByCaption(*this);
    resize(640, 620);
    hdlValueSetEventType.SetName("hdlValueSetEventType");
    hdlValueSetEventType.SetValueSetName("EventType");
    // Without the data module the handle gets no source. Name, value set and source must be set
    // before Loaded is called, because the list is built from them.
    if (dbmQOR()) hdlValueSetEventType.SetKernHandle(&dbmQOR()->hdlQorSystem);
    // The value list is built once the handle is loaded.
    hdlValueSetEventType.Loaded();

    pnlStandard = AddPagePanel(tabStandard, "pnlStandard");
    TFormRows rows(pnlStandard, &KernExpressionHandle, renderers_);
    // Counts the grid rows: a caption takes the current row and the control beside it raises the
    // counter. "Bezeichnung:" is row 0, the event type row 5, the script text row 9 and the button
    // row 10, so a field inserted in between moves the rest down by itself.
    int row = 0;
    rows.Caption("Bezeichnung:", row, 0);
    edtBezeichnung = rows.Edit("edtBezeichnung", "bezeichnung", "", false, row++, 1, 2);
    rows.Caption("Klassen:", row, 0);
    edtKlassen = rows.Edit("edtKlassen", "klassen", "", false, row++, 1, 2);
    chkObjectScript = rows.Check("chkObjectScript", "auf einzelne Objekte anwendbar", "objectscript", row++, 1, 2);
    chkContainerScript =
        rows.Check("chkContainerScript", "auf Listen (Container) anwendbar", "containerscript", row++, 1, 2);
    rows.Caption("Bedingung:", row, 0);
    edtCondExpression = rows.Edit("edtCondExpression", "condexpression", "", false, row++, 1, 2);
    rows.Caption("Eventscript für:", row, 0);
    cmbEventType = rows.LinkCombo("cmbEventType", "eventType", "", &hdlValueSetEventType, "", {{"", 180}}, row++, 1);
    // The captions of the event types are translation keys.
    if (TdbmMultilizer* module = dbmMultilizer()) {
        // Set on the combo box and again on the column of its list, so that the chosen value and
        // the entries offered are both translated.
        cmbEventType->Combo().KernProperties().SetRenderer(&module->rndTranslate());
        cmbEventType->Combo().Columns().GetItem(0)->KernProperties().SetRenderer(&module->rndTranslate());
    }
    rows.Caption("Klasse:", row, 0);
    edtEventClass = rows.Edit("edtEventClass", "eventClass", "", false, row++, 1, 2);
    rows.Caption("Felder:", row, 0);
    edtEventMembers = rows.Edit("edtEventMembers", "eventMembers", "", false, row++, 1, 2);
    chkExtendedRights = rows.Check("chkExtendedRights", "Erweiterte Berechtigungen", "extendedrights", row++, 1, 2);
    QLabel* textCaption = rows.Caption("Script Text:", row, 0);
    memScriptText = rows.Memo("memScriptText", "scripttext", row, 1, 200, 2);
    // The memo row grows with the form, so the caption is tied to the top; centred it would drift
    // away from the first line of the text.
    rows.Grid()->setAlignment(textCaption, Qt::AlignLeft | Qt::AlignTop);
    memScriptText->setFont(QFont("Courier New", 9));
    memScriptText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The counter is raised only here, because caption, memo and stretch all refer to the same
    // row.
    rows.Grid()->setRowStretch(row++, 1);
    btnExecute = new QPushButton(FormText("Ausführen..."), pnlStandard);
    btnExecute->setObjectName("btnExecute");
    rows.Grid()->addWidget(btnExecute, row++, 2, Qt::AlignRight);
    rows.Grid()->setColumnStretch(2, 1);

    for (TKernEdit* edit : {edtKlassen, edtCondExpression, edtEventClass})
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    // The handlers run inside RunReported, so an exception such as the EGuiError of
    // btnExecuteClick reaches it before it could enter Qt's event handling, which does not support
    // exceptions passing through.
    edtKlassen->OnButtonClick = [this] { RunReported([this] { edtKlassenButtonClick(); }); };
    edtEventClass->OnButtonClick = [this] { RunReported([this] { edtEventClassButtonClick(); }); };
    edtCondExpression->OnButtonClick = [this] { RunReported([this] { edtCondExpressionButtonClick(); }); };
    connect(btnExecute, &QPushButton::clicked, this, [this] { RunReported([this] { btnExecuteClick(); }); });
}

// The panel goes first, while the value set handle and renderers_ used by its controls still
// exist. Then the handle is detached from the system handle, which belongs to the data module and
// not to this form.
TfrmScriptEintrag::~TfrmScriptEintrag() {
    delete pnlStandard;
    hdlValueSetEventType.SetKernHandle(nullptr);
}

void TfrmScriptEintrag::FormCreate() {
    TfrmUserEintrag::FormCreate();
    // Decided once, when the form is made. btnExecuteClick asks for the right again and does not
    // rely on the button being hidden.
    btnExecute->setVisible(MayExecute());
}

TScriptEintrag* TfrmScriptEintrag::GetScriptEintrag() { return dynamic_cast<TScriptEintrag*>(GetRootObject()); }

bool TfrmScriptEintrag::MayExecute() { return UserHasRight(CurrentLogin(), kRightAdmin); }

void TfrmScriptEintrag::btnExecuteClick() {
    TScriptEintrag* entry = GetScriptEintrag();
    if (!entry || !MayExecute()) return;
    const std::string text = entry->ScriptTextMember()->GetStringRepresentation(1);
    // An empty script ends silently; the test must also stay ahead of front(), which is undefined
    // on an empty string.
    if (text.empty()) return;
    // A text that begins with '#' opens the Python editor under the designation in angle brackets,
    // so an entry named "Import" gives "<Import>". Any other first character, even a space before
    // the '#', leads to the exception below.
    if (text.front() == '#') {
        ShowPythonEditor("<" + entry->BezeichnungMember()->GetAsString() + ">");
        return;
    }
    throw EGuiError(VbScriptRefusal());
}

void TfrmScriptEintrag::edtKlassenButtonClick() { ChooseClassesInto("klassen", true); }

void TfrmScriptEintrag::edtEventClassButtonClick() { ChooseClassesInto("eventClass", false); }

// Shared by both class fields, which differ in the member and in whether several classes may be
// chosen. A missing entry, a missing write right or a member that is no type list ends it without
// a message.
void TfrmScriptEintrag::ChooseClassesInto(const char* member, bool multiSelect) {
    TScriptEintrag* entry = GetScriptEintrag();
    if (!MayWriteScriptMember(entry, member)) return;
    auto* classes = dynamic_cast<TBATypeList*>(entry->MemberByName(member));
    if (!classes) return;
    std::string result;
    // The current classes are the preset of the dialog. The member is written only on true, so a
    // cancelled dialog leaves it untouched.
    if (ChooseClasses()(window(), classes->GetAsString(), multiSelect, result)) classes->SetAsString(result);
}

void TfrmScriptEintrag::edtCondExpressionButtonClick() {
    TScriptEintrag* entry = GetScriptEintrag();
    if (!entry) return;
    // A missing write right stops the method only when the entry has classes. With two classes and
    // no right nothing happens; with none the call below is still made, and it carries the message
    // text for that case.
    if (!MayWriteScriptMember(entry, "condExpression") && entry->KlassenMember()->Count() > 0) return;
    EditConditionOnFirstClass(entry, "CondExpression", entry->KlassenMember(), entry->CondExpressionMember(),
                              "Keine Klassen für Script-Objekt eingetragen", this, EditExpression());
}

// ------------------------------------------------------------------ the list

TfrmScriptEintragList::TfrmScriptEintragList() { setObjectName("frmScriptEintragList"); }

std::vector<TDesignColumn> TfrmScriptEintragList::DesignColumns() {
    using fieldrows::Column;
    std::vector<TDesignColumn> columns{Column("bezeichnung", "Bezeichnung", 200), Column("klassen", "Klassen", 100),
                                       Column("objectScript", "auf Objekt?", 60),
                                       Column("containerScript", "auf Liste?", 60)};
    // The numbers are positions in the list above: 2 is "objectScript" and 3 is "containerScript".
    // They must be adjusted when columns are inserted or reordered. Without the translation module
    // the renderer is null.
    for (size_t flag : {2u, 3u}) columns[flag].Renderer = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    return columns;
}

TFormClass ScriptEintragFormClass() { return ProvidedFormClass<TfrmScriptEintrag>(); }
TFormClass ScriptEintragListFormClass() { return ProvidedFormClass<TfrmScriptEintragList>(); }

}  // namespace kalmor
