/*
 * Edits report definitions and their template documents. TfrmBerichtIntern binds its controls by
 * expression to the root object; TfrmBerichtRb adds preview, design and reset of the stored
 * layout. The latter keeps at most one report object, built on demand by ReportObject and dropped
 * when the definition or its layout changes, while UpdateButtons serves both direct refreshes and
 * the display queue. TfrmBerichtWordDoc instead holds its edits back until OK. The choosers and
 * the confirmation are functions behind static references, so assigning another one changes them
 * for the whole process.
 */
#include "gui/forms/BerichtForms.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/glbProjekt.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/forms/SelectClasses.h"
#include "gui/platform/QtText.h"
#include "binding/KernDisplayQueue.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernSubscription.h"
#include "kern/xonAttributes.h"
#include "reports/service/ReportManager.h"
#include "reports/forms/DesignableReports.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

TKernCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* box = new TKernCheckBox(parent, name);
    box->setText(Tr(caption));
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    return box;
}

// Wraps the form as a TProvidedForm; ProvidedFormClass turns the wrapper into the class that
// RegisterBerichtForms gives to the provider.
class TfrmBerichtInternProvided : public TProvidedFrm<TfrmBerichtIntern> {
    KERN_CLASS(TfrmBerichtInternProvided, TProvidedForm)
};
class TfrmBerichtRbProvided : public TProvidedFrm<TfrmBerichtRb> {
    KERN_CLASS(TfrmBerichtRbProvided, TProvidedForm)
};

bool MayOnReportDef(TKernObject* object, int right) {
    auto* definition = dynamic_cast<TBusinessClassesRoot*>(object);
    // The right is checked for the session's user on the member "reportDef", not on the definition
    // as a whole. A null object or one of another kind gets false.
    return definition && definition->CheckRight(glbProjekt::Session(), right, "reportDef");
}

}  // namespace

// -------------------------------------------------------- TfrmBerichtIntern

TfrmBerichtIntern::TChooseClasses& TfrmBerichtIntern::ChooseClasses() {
    // The reference handed out can be assigned to, which replaces the chooser for all forms at
    // once.
    static TChooseClasses choose = [](QWidget* owner, const std::string& preset, std::string& result) {
        return SelectClassesDialog(owner, preset, false, true, result);
    };
    return choose;
}

TfrmBerichtIntern::TEditExpression& TfrmBerichtIntern::EditExpression() {
    static TEditExpression edit = &OpenConditionEditor;
    return edit;
}

bool OpenConditionEditor(QWidget* owner, TKernValueTypeInfo* context, const std::string& expression,
                         std::string& result) {
    // Acceptance is judged by the text alone: an edit that ends with the same expression counts as
    // no change. A caller should therefore preset the result with the present expression, as
    // EditConditionOnFirstClass does.
    EditOclExpression(context, expression, owner, result);
    return result != expression;
}

template <class C>
C* TfrmBerichtIntern::Bound(C* control, const std::string& expression) {
    // The control evaluates its expression on the object of the form's handle. Returning it in its
    // own type lets a member be made, bound and assigned in one statement.
    control->KernProperties().SetExpression(expression);
    control->Binding().SetKernHandle(&KernExpressionHandle);
    return control;
}

TfrmBerichtIntern::TfrmBerichtIntern(QWidget* owner) : TfrmQorKernSingle(owner), fields_(new QFormLayout) {
    setObjectName("frmBerichtIntern");
    setWindowTitle(Tr("Bericht"));
    resize(560, 520);
    auto* layout = new QVBoxLayout(tabStandard);
    layout->addLayout(fields_);
    // Keeps the fields at the top of the tab; rows added to fields_ later still land above this
    // stretch.
    layout->addStretch(1);
    QWidget* tab = tabStandard;
    edtName = Bound(new TKernEdit(tab, "edtName"), "berichtName");
    edtKlassen = Bound(new TKernEdit(tab, "edtKlassen"), "klassen");
    edtKlassen->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKlassen->OnButtonClick = [this] { edtKlassenButtonClick(); };
    memBemerkung = Bound(new TKernMemo(tab, "memBemerkung"), "bemerkung");
    memBemerkung->setMaximumHeight(80);
    edtInternalName = Bound(new TKernEdit(tab, "edtInternalName"), "internalName");
    chkAktiv = Bound(CheckBox(tab, "chkAktiv", "Aktiv"), "aktiv");
    chkSingleReport = Bound(CheckBox(tab, "chkSingleReport", "Einzelreport"), "singleReport");
    chkListReport = Bound(CheckBox(tab, "chkListReport", "Listenreport"), "listReport");
    edtOrderIdx = Bound(new TKernEdit(tab, "edtOrderIdx"), "orderIdx");
    edtGroupIdx = Bound(new TKernEdit(tab, "edtGroupIdx"), "groupIdx");
    chkTranslate =
        Bound(CheckBox(tab, "chkTranslate", "Übersetzung in Projektsprache aktivieren"), "translateFlag");
    edtCondition = Bound(new TKernEdit(tab, "edtCondition"), "condExpression");
    edtCondition->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtCondition->OnButtonClick = [this] { edtConditionButtonClick(); };

    fields_->addRow(Tr("Name:"), edtName);
    fields_->addRow(Tr("Klassen:"), edtKlassen);
    fields_->addRow(Tr("Bemerkung:"), memBemerkung);
    fields_->addRow(Tr("Interner Name:"), edtInternalName);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkAktiv);
    flags->addWidget(chkSingleReport);
    flags->addWidget(chkListReport);
    flags->addStretch(1);
    fields_->addRow(QString(), flags);
    fields_->addRow(Tr("Sortierung im Menü:"), edtOrderIdx);
    fields_->addRow(Tr("Gruppierung:"), edtGroupIdx);
    fields_->addRow(new QLabel(Tr("Einzelindex:")));
    fields_->addRow(QString(), chkTranslate);
    fields_->addRow(Tr("Bedingung:"), edtCondition);
}

void TfrmBerichtIntern::edtKlassenButtonClick() {
    auto* definition = dynamic_cast<TBerichtIntern*>(GetRootObject());
    // A click does nothing while the form shows no object or one of another class.
    if (!definition) return;
    std::string result;
    // The member is written, not the edit, and only when the chooser reports a result.
    if (ChooseClasses()(window(), definition->KlassenMember()->GetAsString(), result))
        definition->KlassenMember()->SetAsString(result);
}

void TfrmBerichtIntern::edtConditionButtonClick() {
    auto* definition = dynamic_cast<TBericht*>(GetRootObject());
    if (!definition) return;
    EditConditionOnFirstClass(definition, "CondExpression", definition->KlassenMember(),
                              definition->CondExpressionMember(), "Keine Klassen für Bericht eingetragen", this,
                              EditExpression());
}

// Edits the condition in the context of the first class in the list: for classes A and B the
// editor works on A. Without a first class there is no type to edit against, so a business rule
// error naming the object and member is raised before the editor opens.
void EditConditionOnFirstClass(TKernObject* object, const char* member, TBATypeList* classes, TxonString* condition,
                               const char* noClasses, QWidget* owner, const TEditCondition& edit) {
    if (classes->Count() == 0 || !classes->Items(0))
        throw ExonBusinessRuleError(object, member, nullptr, Translate(noClasses));
    const std::string present = condition->GetAsString();
    // Preset so that an editor that leaves the result alone does not blank the condition.
    std::string result = present;
    if (edit(owner, classes->Items(0)->GetClassTypeInfo(), present, result)) condition->SetAsString(result);
}

// ------------------------------------------------------------ TfrmBerichtRb

TfrmBerichtRb::TConfirm& TfrmBerichtRb::Confirm() {
    // Replaceable like the choosers above. Every answer but Yes, closing the box included, counts
    // as a refusal.
    static TConfirm confirm = [](QWidget* owner, const std::string& question) {
        return ShowMessageBox(owner, question, Translate("Bericht"), {TMsgButtons::YesNo, TMsgIcon::Question, 0}) ==
               TMsgAnswer::Yes;
    };
    return confirm;
}

TfrmBerichtRb::TfrmBerichtRb(QWidget* owner)
    : TfrmBerichtIntern(owner), btnShow(new QPushButton(Tr("anzeigen..."))),
      btnEdit(new QPushButton(Tr("bearbeiten..."))), btnReset(new QPushButton(Tr("Originalzustand"))),
      btnSource(new QPushButton(Tr("Quelltext..."))), queButtonsEnable(this) {
    setObjectName("frmBerichtRb");
    edtTestData = Bound(new TKernEdit(tabStandard, "edtTestData"), "testData");
    edtTestData->SetReadOnly(true);
    btnShow->setObjectName("btnShow");
    btnEdit->setObjectName("btnEdit");
    btnReset->setObjectName("btnReset");
    btnSource->setObjectName("btnSource");
    Fields()->addRow(Tr("Testdaten:"), edtTestData);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnShow);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnReset);
    buttons->addWidget(btnSource);
    buttons->addStretch(1);
    Fields()->addRow(QString(), buttons);
    // Decided once, when the form is made; a later change of the mode does not reach an open form.
    btnSource->setVisible(glbProjekt::IsSuperUserMode());
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnSource, &QPushButton::clicked, this, [this] { btnSourceClick(); });
    queButtonsEnable.Name = "queButtonsEnable";
    // The queue hands in its subscriber, through which UpdateButtons asks to be run again when the
    // definition changes.
    queButtonsEnable.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool) { UpdateButtons(subscriber); };
    // There is no root object yet, so this leaves showing and editing disabled until
    // SetRootObject.
    UpdateButtons();
}

// Gives back the reference that ReportObject took.
TfrmBerichtRb::~TfrmBerichtRb() { DropReportObject(); }

void TfrmBerichtRb::SetRootObject(TKernObject* object) {
    // queReportObj: another definition drops the report object.
    if (object != shown_) DropReportObject();
    shown_ = object;
    TfrmBerichtIntern::SetRootObject(object);
    UpdateButtons();
    // Activated after the root object is set, so that the queue's first run finds the definition
    // to subscribe to.
    queButtonsEnable.SetActive(true);
}

// Returns the cached report or builds one for the definition and its test data. It raises when the
// root is no TBerichtRb and answers null when the report has no designable form; nothing is cached
// then, so the next call tries again.
TIntReport* TfrmBerichtRb::ReportObject() {
    if (!report_) {
        auto* definition = dynamic_cast<TBerichtRb*>(GetRootObject());
        if (!definition) throw Exception("TfrmBerichtRb: the definition is no BerichtRb.");
        std::unique_ptr<TReport> made =
            GetReportManager().CreateReport(definition->testDataObject(), nullptr, definition, designing_);
        auto* internal = dynamic_cast<TIntReport*>(made.get());
        if (!internal || !internal->ReportForm || !internal->ReportForm->IsDesignable()) return nullptr;
        // Until here the unique_ptr frees a report that does not qualify. From now on the
        // reference count owns it, and the Release in DropReportObject is the counterpart of this
        // AddRef.
        report_ = made.release();
        report_->AddRef();
    }
    // The unchecked cast holds because only a report that passed the TIntReport test above is
    // stored.
    return static_cast<TIntReport*>(report_);
}

void TfrmBerichtRb::DropReportObject() {
    if (!report_) return;
    TReport* report = report_;
    // Cleared before the release, so a call that comes back during Release finds nothing left to
    // drop.
    report_ = nullptr;
    report->Release();
}

// Starts from fixed button states and adjusts them step by step. It can drop and rebuild the
// report object, so a pointer from ReportObject must not be kept across a call.
void TfrmBerichtRb::UpdateButtons(TKernSubscriber* subscriber) {
    btnShow->setEnabled(false);
    btnEdit->setEnabled(false);
    btnReset->setEnabled(true);
    auto* definition = dynamic_cast<TBerichtRb*>(GetRootObject());
    if (!definition) return;
    // Only the queue passes a subscriber. A changed layout then asks for a new run, and the end of
    // the definition asks for new subscriptions; the direct calls merely refresh.
    if (subscriber) {
        definition->reportDefMember()->AddEventSubscription(subscriber, EventValueChanged, RequestReevaluate);
        definition->AddEventSubscription(subscriber, EventDestroying, RequestResubscribe);
    }
    // Showing needs the read right; editing needs the write right on top of it.
    if (!MayOnReportDef(definition, kRightRead)) return;
    btnShow->setEnabled(true);
    if (!MayOnReportDef(definition, kRightWrite)) return;
    btnEdit->setEnabled(true);
    // A null or empty layout counts as the original state, which leaves nothing to reset. Such a
    // definition is settled without building a report.
    bool original = definition->reportDefMember()->IsNull() || definition->reportDefMember()->InternalBytes().empty();
    if (!original) {
        // The stored layout changed: the report object is built again.
        DropReportObject();
        TIntReport* report = nullptr;
        // A stored layout that cannot be built counts as changed, so the reset button stays
        // enabled as the way back.
        try {
            report = ReportObject();
        } catch (const std::exception&) {
            report = nullptr;
        }
        // A layout that is stored but still yields the default form also counts as original.
        original = report && dynamic_cast<TrbQorDefault*>(report->ReportForm.get());
    }
    btnReset->setEnabled(!original);
}

void TfrmBerichtRb::btnShowClick() {
    // Null for a report without a designable form; the click then does nothing.
    if (TIntReport* report = ReportObject()) report->Preview(0);
}

void TfrmBerichtRb::btnEditClick() {
    auto* definition = dynamic_cast<TBerichtRb*>(GetRootObject());
    if (!definition) return;
    // ReportObject passes this flag to CreateReport, so a report built while the designer is open
    // is made for designing.
    designing_ = true;
    struct Clear {
        TfrmBerichtRb* form;
        // Runs when the designer returns and also when it throws. The order matters: the flag is
        // cleared and the report from the design phase dropped first, because UpdateButtons may
        // build a new one at once.
        ~Clear() {
            form->designing_ = false;
            form->DropReportObject();
            form->UpdateButtons();
        }
    } clear{this};
    // A report built before the flag was set must not be reused during the design.
    DropReportObject();
    GetReportManager().DesignReport(definition);
}

void TfrmBerichtRb::btnResetClick() {
    auto* definition = dynamic_cast<TBerichtRb*>(GetRootObject());
    if (!definition) return;
    if (!Confirm()(this, Translate(kResetQuestion))) return;
    // Null is what UpdateButtons reads as the original state. The cached report still shows the
    // old layout, so it is dropped before the refresh.
    definition->reportDefMember()->SetToNull();
    DropReportObject();
    UpdateButtons();
}

void TfrmBerichtRb::btnSourceClick() {
    auto* definition = dynamic_cast<TBerichtRb*>(GetRootObject());
    if (!definition) return;
    QDialog window(this);
    window.setObjectName("frmQuelltext");
    window.setWindowTitle(Tr("Quelltext"));
    auto* layout = new QVBoxLayout(&window);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName("memQuelltext");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The memo gets a copy of the stored bytes as text and is read-only, so nothing flows back
    // into the definition.
    memo->setPlainText(ToQString(definition->reportDefMember()->InternalBytes()));
    layout->addWidget(memo);
    window.resize(800, 600);
    window.exec();
}

// --------------------------------------------------------- template document

std::string StoredTemplatePath(const std::string& chosen, const std::string& templateFolder) {
    namespace fs = std::filesystem;
    // "." and ".." resolved, then the links of what exists: a path that
    // only reads as lying in the folder is stored whole.
    fs::path path = fs::path(chosen).lexically_normal();
    // Without an argument this removes the last extension: "/t/Brief.dotx" becomes "/t/Brief", and
    // "/t/a.b.dot" becomes "/t/a.b".
    path.replace_extension();
    const std::string whole = path.string();
    if (templateFolder.empty() || chosen.empty()) return whole;
    // The overloads with an error code do not throw for a path that cannot be resolved; either
    // failure falls back to the whole path.
    std::error_code failed;
    // Resolves the links of the part that exists and keeps the rest, so a file that is not there
    // yet still gets an answer.
    const fs::path real = fs::weakly_canonical(fs::path(chosen), failed);
    if (failed) return whole;
    fs::path folder = fs::weakly_canonical(fs::path(templateFolder), failed);
    if (failed) return whole;
    // Trailing slashes go, so that the one added below is the only one; a folder "/" becomes empty
    // and the prefix "/" again.
    std::string base = folder.string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    fs::path inside = real;
    inside.replace_extension();
    const std::string candidate = inside.string();
    // The closing slash keeps "/tpl2/x" from passing as inside "/tpl". Case is ignored only for
    // the comparison: folder "/srv/Tpl" gives a prefix of 9 characters, so "/srv/tpl/Brief.dot" is
    // stored as "Brief", in its own spelling.
    const std::string prefix = text::UpperCase(base + "/");
    if (candidate.size() <= prefix.size() || text::UpperCase(candidate).rfind(prefix, 0) != 0) return whole;
    return candidate.substr(prefix.size());
}

// "<alle>" is always entry 0, so choice n of the property stands at n + 1. SetDocument and
// ApplyChanges depend on this shift. Without a "Jargon" property of the choice kind it is the only
// entry.
std::vector<std::string> JargonEntries() {
    std::vector<std::string> entries = {Translate("<alle>")};
    if (auto* setting = dynamic_cast<TAuswahlProperty*>(TProperty::PropertyByName("Jargon")))
        for (const std::string& choice : ChoiceEntries(setting->AuswahllisteMember()->GetAsString()))
            entries.push_back(Translate(choice));
    return entries;
}

TfrmBerichtWordDoc::TChooseTemplate& TfrmBerichtWordDoc::ChooseTemplate() {
    static TChooseTemplate choose = [](QWidget* owner, const std::string& folder, const std::string& name) {
        QFileDialog dialog(owner, Tr("Vorlagendokument wählen"), ToQString(folder), Tr("Word und Excel Vorlagen (*.dot *.dotx *.dotm *.xlt *.xltm)"));
        dialog.setDefaultSuffix("dot");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.selectFile(ToQString(name));
        // An empty string means cancelled, and edtVorlageButtonClick then leaves the field alone.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        return FromQString(dialog.selectedFiles().front());
    };
    return choose;
}

TfrmBerichtWordDoc::TfrmBerichtWordDoc(QWidget* owner) : TdlgBase(owner) {
    setObjectName("frmBerichtWordDoc");
    setWindowTitle(Tr("Vorlagendokument für Bericht"));
    auto* fields = new QFormLayout(&Client());
    QWidget* client = &Client();
    edtVorlage = new TKernEdit(client, "edtVorlage");
    edtSprache = new TKernEdit(client, "edtSprache");
    edtSaveName = new TKernEdit(client, "edtSaveName");
    cmbJargon = new QComboBox(client);
    cmbJargon->setObjectName("cmbJargon");
    cmbJargon->setMaxVisibleItems(3);
    const std::pair<TKernEdit*, const char*> bound[] = {
        {edtVorlage, "docPfad"}, {edtSprache, "sprache"}, {edtSaveName, "saveName"}};
    for (const auto& [edit, expression] : bound) {
        edit->KernProperties().SetExpression(expression);
        // The edits hold their text back until ApplyChanges asks for it, which is what lets Cancel
        // leave the document untouched.
        edit->KernProperties().ApplyPolicy = TKernApplyPolicy::bapDemand;
    }
    edtVorlage->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtVorlage->OnButtonClick = [this] { edtVorlageButtonClick(); };
    edtVorlage->setMinimumWidth(320);
    fields->addRow(Tr("Vorlage"), edtVorlage);
    fields->addRow(Tr("Sprache"), edtSprache);
    fields->addRow(Tr("Dokumentname für automatisches Speichern"), edtSaveName);
    fields->addRow(Tr("Jargon"), cmbJargon);
    // Slots run in the order of connection, so the accept of TdlgBase comes first. exec() returns
    // only after both have run, so the changes are in the document by then.
    connect(&OkButton(), &QPushButton::clicked, this, [this] {
        ApplyChanges();
        accept();
    });
}

TfrmBerichtWordDoc::~TfrmBerichtWordDoc() {
    // Drops edits that were never applied, as after Cancel. The queue must be emptied here, while
    // the edits still exist; as children they are deleted only later, by the base class.
    for (TKernEdit* edit : {edtVorlage, edtSprache, edtSaveName})
        TKernQueueable::DiscardAllMatching(edit->KernProperties().GetOwner());
}

void TfrmBerichtWordDoc::SetDocument(TBerichtWordDoc* document) {
    document_ = document;
    for (TKernEdit* edit : {edtVorlage, edtSprache, edtSaveName}) edit->Binding().SetElement(document);
    cmbJargon->clear();
    for (const std::string& entry : JargonEntries()) cmbJargon->addItem(ToQString(entry));
    // A null Jargon selects "<alle>" at 0 and a stored 2 selects entry 3. A value beyond the list
    // selects nothing.
    int index = 0;
    if (document && !document->JargonMember()->IsNull()) index = document->JargonMember()->GetAsInteger() + 1;
    cmbJargon->setCurrentIndex(index >= 0 && index < cmbJargon->count() ? index : -1);
}

void TfrmBerichtWordDoc::ApplyChanges() {
    if (!document_) return;
    const int index = cmbJargon->currentIndex();
    // Covers both "<alle>" at 0 and no selection at -1; entry 3 is stored as 2, the reverse of
    // SetDocument.
    if (index <= 0) document_->JargonMember()->SetToNull();
    else document_->JargonMember()->SetAsInteger(index - 1);
    for (TKernEdit* edit : {edtVorlage, edtSprache, edtSaveName})
        TKernQueueable::ApplyAllMatching(edit->KernProperties().GetOwner());
}

void TfrmBerichtWordDoc::edtVorlageButtonClick() {
    std::string folder = GetPropertyAsString("GlobalWordTemplatePath");
    // The chooser thus gets a folder ending in a slash, or an empty string when the setting is
    // empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string chosen = ChooseTemplate()(this, folder, edtVorlage->Text());
    if (chosen.empty()) return;
    // Changes only the edit; the document gets the path when OK applies it. A template inside the
    // folder is entered relative to it, any other with its full path.
    edtVorlage->SetText(StoredTemplatePath(chosen, folder));
}

int EditBerichtWordDoc(TBerichtWordDoc* document, QWidget* owner) {
    TfrmBerichtWordDoc dialog(owner);
    dialog.SetDocument(document);
    return dialog.exec();
}

TFormClass BerichtInternFormClass() { return ProvidedFormClass<TfrmBerichtInternProvided>(); }

TFormClass BerichtRbFormClass() { return ProvidedFormClass<TfrmBerichtRbProvided>(); }

// Ties each definition class to its form: TBerichtIntern to the plain one, TBerichtRb to the one
// with the layout buttons.
void RegisterBerichtForms(TFormProvider& provider) {
    provider.RegisterForm(TBerichtIntern::StaticClass(), BerichtInternFormClass(), nullptr, false);
    provider.RegisterForm(TBerichtRb::StaticClass(), BerichtRbFormClass(), nullptr, false);
}

}  // namespace kalmor
