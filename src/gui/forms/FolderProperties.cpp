/*
 * Builds and runs the property dialogs of folder objects. A shared base form shows icon, dates and
 * remarks, and the derived forms add the fields and tabs of their folder kind. Controls are
 * created with a member expression and get their element in SetRootObject, which therefore has to
 * run before exec; subscribers then keep the icon, the title and the current query source up to
 * date. Buttons that write past a control check the user's write right for the member in most
 * cases. ShowFolderProperties picks the form for a folder, and the SQL folder and the expression
 * editor go through the dialog registry, which RegisterFolderDialogs fills first.
 */
#include "gui/forms/FolderProperties.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/GridDefColumns.h"
#include "app/SelectionRules.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectInterface.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/glbProjekt.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "base/Text.h"
#include "gui/controls/EntryIcons.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/xonAuswahlCombo.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/dialogs/SqlSearchDefsDlg.h"
#include "gui/forms/SelectClasses.h"
#include "gui/platform/QtText.h"
#include "kern/KernEvaluator.h"
#include "kern/KernRTInfo.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/xonValueSets.h"
#include "ocl/KernOcl.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// Null without a session; the result goes to the folder choosers as the user whose folders are
// offered.
TProjektbearbeiter* LoggedInUser() {
    TQorSession* session = glbProjekt::Session();
    return session ? session->LoginObject() : nullptr;
}

// The expression editor of the registry edits the text; false when none is
// registered or it was cancelled.
bool EditExpression(std::string& expression) {
    // Asked first, so that a program without a registered editor gets false and the caller leaves
    // its member alone.
    if (!TRegisteredDialogs::Instance().Find(kExpressionEditorDialog)) return false;
    // The same named value carries the text in and out: the dialog overwrites "expression" on OK,
    // and it is read back below.
    InterfacePtr<TDialogValues> values(new TDialogValues);
    values->SetItem("expression", Variant(expression));
    const Variant arguments{InterfacePtr<IInterface>(values)};
    // Zero is the answer of a cancelled dialog; the caller's string has not been touched at this
    // point.
    if (ExecuteDialog(kExpressionEditorDialog, arguments).AsInteger() == 0) return false;
    expression = values->Item("expression").AsString();
    return true;
}

}  // namespace

// ------------------------------------------------------------ TfrmProperties

TfrmProperties::TfrmProperties(QWidget* owner)
    : TfrmObjectBase(owner), pages_(new QTabWidget), queIcon_(this), queCaption_(this) {
    // Builds the "Allgemein" tab from top to bottom: icon and name, the form layout that derived
    // classes fill through GeneralFields(), the dates, then the remarks. No object is known yet,
    // so the controls only receive their expressions here.
    setObjectName("frmProperties");
    // Replaces the window flags as a whole: title, system menu and close button are named,
    // minimise and maximise are not.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    pages_->setObjectName("PageControl");
    pages_->setTabPosition(QTabWidget::South);
    // The first tab gets index 0, which FormCreate selects; tabs of derived forms follow in the
    // order of their AddTab calls.
    QWidget* general = AddTab("tabGeneral", "Allgemein");
    auto* layout = new QVBoxLayout(general);
    auto* head = new QHBoxLayout;
    imgIcon_ = new QLabel;
    imgIcon_->setObjectName("imgIcon");
    imgIcon_->setFixedSize(kLargeIcon, kLargeIcon);
    imgIcon_->setScaledContents(true);
    head->addWidget(imgIcon_);
    head->addWidget(Bound(new TKernLabel(general, "KernLabel3"), ""), 1);
    layout->addLayout(head);
    generalFields_ = new QFormLayout;
    layout->addLayout(generalFields_);
    auto* dates = new QWidget;
    dates->setObjectName("pnlDates");
    auto* dateFields = new QFormLayout(dates);
    dateFields->setContentsMargins(0, 0, 0, 0);
    // The dates through the main data module's date-and-time renderer.
    TKernAsStringRenderer* dateAndTime = renderers_.Find("dbmQOR", "DateAndTimeRenderer");
    // Makes one row "date durch: user" from two member names, which also name the labels:
    // "creationDateTime" gives the label "lblcreationDateTime". Without the date renderer the date
    // label keeps its default one.
    const auto pair = [this, dates, dateAndTime](const char* at, const char* by) {
        auto* row = new QHBoxLayout;
        TKernLabel* date = Bound(new TKernLabel(dates, std::string("lbl") + at), at);
        if (dateAndTime) date->KernProperties().SetRenderer(dateAndTime);
        row->addWidget(date, 1);
        row->addWidget(new QLabel(Tr("durch:")));
        row->addWidget(Bound(new TKernLabel(dates, std::string("lbl") + by), by), 1);
        return row;
    };
    dateFields->addRow(Tr("Erstellt am:"), pair("creationDateTime", "creator"));
    dateFields->addRow(Tr("Geändert am:"), pair("modifiedDateTime", "modifier"));
    TKernEdit* kernId = Bound(new TKernEdit(dates, "lblKernId"), "self.kernid");
    // Read-only and without a frame the edit looks like a label, but its text can still be
    // selected and copied.
    kernId->SetReadOnly(true);
    kernId->setFrame(false);
    dateFields->addRow(Tr("Interne Id:"), kernId);
    layout->addWidget(dates);
    auto* remarks = new QWidget;
    remarks->setObjectName("pnlBemerkung");
    auto* remarksLayout = new QVBoxLayout(remarks);
    remarksLayout->setContentsMargins(0, 0, 0, 0);
    remarksLayout->addWidget(new QLabel(Tr("Bemerkungen:")));
    TKernMemo* remarksMemo = Bound(new TKernMemo(remarks, "memBemerkung"), "bemerkung");
    remarksMemo->KernProperties().SetRepresentation(1);  // the remarks are a blob's text
    remarksLayout->addWidget(remarksMemo);
    // The stretch of 1 gives the remaining height of the tab to the remarks.
    layout->addWidget(remarks, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages_);
    resize(420, 480);
    // Only names and handlers are set here. Both subscribers stay inactive until SetRootObject has
    // an object for them to watch.
    queIcon_.Name = "queIcon";
    queIcon_.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool) { ShowIcon(subscriber); };
    queCaption_.Name = "titleCaptionController";
    queCaption_.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool) { ShowCaption(subscriber); };
}

TfrmProperties::~TfrmProperties() {
    // The handlers use members and widgets of this form, so they are switched off before anything
    // is destroyed. The controls are child widgets that Qt deletes only in the QWidget destructor,
    // after the members of this class are gone; taking their element away first ends their tie to
    // the object.
    queIcon_.SetActive(false);
    queCaption_.SetActive(false);
    for (TKernControlBinding* binding : bound_) binding->SetElement(nullptr);
}

// Called in two ways: by SetRootObject with null, which only draws, and by queIcon_ with a
// subscriber, which also subscribes to the root's destruction and passes the subscriber on to
// EntryIcon. A root that is no TEintrag gets an empty picture.
void TfrmProperties::ShowIcon(TKernSubscriber* subscriber) {
    if (root_ && subscriber) root_->AddEventSubscription(subscriber, EventDestroying, RequestResubscribe);
    imgIcon_->setPixmap(dynamic_cast<TEintrag*>(root_) ? EntryIcon(root_, kLargeIcon, subscriber) : QPixmap());
}

// The title depends on the root: an entry gives its display class name, another object its plain
// class name, no object an empty title. With a subscriber the display name is also subscribed to,
// so that the handler runs again when it changes.
void TfrmProperties::ShowCaption(TKernSubscriber* subscriber) {
    auto* entry = dynamic_cast<TEintrag*>(root_);
    const std::string caption = entry   ? entry->GetDisplayClassName(subscriber, RequestResubscribe)
                                : root_ ? root_->ClassName()
                                        : std::string();
    setWindowTitle(ToQString(Translate(caption)));
}

// Returns the page without a layout; the caller gives it one. The tab widget becomes the owner of
// the page.
QWidget* TfrmProperties::AddTab(const std::string& name, const std::string& caption) {
    auto* tab = new QWidget;
    tab->setObjectName(ToQString(name));
    pages_->addTab(tab, ToQString(Translate(caption)));
    return tab;
}

void TfrmProperties::FormCreate() {
    TfrmObjectBase::FormCreate();
    // Derived constructors have added their tabs by now, so the dialog opens on the general page
    // whatever was added.
    pages_->setCurrentIndex(0);
}

void TfrmProperties::closeEvent(QCloseEvent* event) {
    // The base class handles the event first; the window is then hidden whatever it decided.
    TfrmObjectBase::closeEvent(event);
    hide();
}

// The order matters: root_ is set before ShowIcon and ShowCaption, because both read it. The two
// direct calls with null fill icon and title at once, and activating the subscribers afterwards
// lets later changes of the object arrive through the handlers.
void TfrmProperties::SetRootObject(TKernObject* object) {
    root_ = object;
    for (TKernControlBinding* binding : bound_) binding->SetElement(object);
    ShowIcon(nullptr);
    ShowCaption(nullptr);
    queIcon_.SetActive(true);
    queCaption_.SetActive(true);
}

// The edit starts as a child of the form and moves to the tab's page when the caller puts it into
// a layout. With ellipsis it shows a button, for which the caller still has to set OnButtonClick.
TKernEdit* TfrmProperties::BoundEdit(const std::string& name, const std::string& expression, bool ellipsis) {
    TKernEdit* edit = Bound(new TKernEdit(this, name), expression);
    if (ellipsis) edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    return edit;
}

TKernCheckBox* TfrmProperties::BoundCheckBox(const std::string& name, const std::string& caption,
                                             const std::string& expression) {
    TKernCheckBox* box = Bound(new TKernCheckBox(this, name), expression);
    box->setText(ToQString(Translate(caption)));
    // Set for the check boxes made here and for the operator combo of the query folder; edits from
    // BoundEdit keep the policy they are created with.
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    return box;
}

// For handlers that write to the object directly instead of through a bound control. The callers
// pass member names in upper case, such as "BASEORDNER". The answer is false without a root or
// when the root is no TBusinessClassesRoot.
bool TfrmProperties::MayWrite(const std::string& memberName) const {
    auto* object = dynamic_cast<TBusinessClassesRoot*>(root_);
    return object && object->CheckRight(glbProjekt::Session(), kRightWrite, memberName);
}

// ------------------------------------------------------------ TfrmPropOrdner

TfrmPropOrdner::TfrmPropOrdner(QWidget* owner) : TfrmProperties(owner) {
    setObjectName("frmPropOrdner");
    QFormLayout& fields = GeneralFields();
    edtOrdnerBez = BoundEdit("edtOrdnerBez", "bezeichnung");
    fields.addRow(Tr("Bezeichnung:"), edtOrdnerBez);
    edttypes = BoundEdit("edttypes", "types", true);
    // Both class lists share one handler; the edit passed along tells it which list to read and
    // replace.
    edttypes->OnButtonClick = [this] { TypesButtonClick(*edttypes); };
    fields.addRow(Tr("Klassen:"), edttypes);
    fields.addRow(BoundCheckBox("chkCanHaveSubordner", "Subordner erlauben", "canhavesubordner"));
    edtSubordnerTypes = BoundEdit("edtSubordnerTypes", "subordnertypes", true);
    edtSubordnerTypes->OnButtonClick = [this] { TypesButtonClick(*edtSubordnerTypes); };
    fields.addRow(Tr("für Unterordner:"), edtSubordnerTypes);
    fields.addRow(BoundCheckBox("chkTabProKlasse", "eigene Liste für jeden Typ", "tabsproklasse"));
    fields.addRow(Tr("Index:"), BoundEdit("edtIdx", "idx"));
    fields.addRow(Tr("Icon:"), BoundEdit("edtIcon", "persistentIcon"));
    fields.addRow(BoundCheckBox("chkStichwort", "Stichwort Ordner", "stichwort"));

    // This is the second tab, index 1, and FormCreate addresses it by that number. A tab added
    // before it would have to change the index there.
    QWidget* ix = AddTab("tabIX", "Inclusion/Exclusion");
    auto* ixFields = new QFormLayout(ix);
    edtBaseOrdner = BoundEdit("edtBaseOrdner", "baseordner", true);
    // Nothing can be typed here: a base folder is set with the ellipsis button and taken away with
    // the "X" button, and both handlers ask for the write right first.
    edtBaseOrdner->SetReadOnly(true);
    edtBaseOrdner->setToolTip(Tr("Basis Ordner setzen"));
    edtBaseOrdner->OnButtonClick = [this] { BaseOrdnerButtonClick(); };
    btnRemoveBaseOrdner = new QToolButton;
    btnRemoveBaseOrdner->setObjectName("btnRemoveBaseOrdner");
    btnRemoveBaseOrdner->setText("X");
    btnRemoveBaseOrdner->setToolTip(Tr("Basis Ordner zurücksetzen"));
    connect(btnRemoveBaseOrdner, &QToolButton::clicked, this, [this] { RemoveBaseOrdnerClick(); });
    auto* baseRow = new QHBoxLayout;
    baseRow->addWidget(edtBaseOrdner, 1);
    baseRow->addWidget(btnRemoveBaseOrdner);
    ixFields->addRow(Tr("Basis Ordner :"), baseRow);
    edtDefaultOrdner = BoundEdit("edtDefaultOrdner", "defaultordner", true);
    edtDefaultOrdner->SetReadOnly(true);
    edtDefaultOrdner->setToolTip(Tr("Default Ordner setzen"));
    edtDefaultOrdner->OnButtonClick = [this] { DefaultOrdnerButtonClick(); };
    ixFields->addRow(Tr("Default Ordner :"), edtDefaultOrdner);
    ixFields->addRow(BoundCheckBox("cbExclusive", "Exclusive", "exclusive"));
    TKernCheckBox* inclusive = BoundCheckBox("cbInclusive", "Inclusive", "inclusive");
    // The box can be changed only when three conditions hold: the element is a TOrdner, the
    // renderer's default rule admits it, and the user has the write right for the member. The
    // right is asked with the upper-cased expression, so "inclusive" is checked as "INCLUSIVE".
    // The default rule is called by its own name because this handler takes its place.
    rndInExChBox_.OnMayModify = [this](TKernElement* element, int32_t representation, const std::string& expression,
                                       TKernSubscriber* subscriber) {
        auto* folder = dynamic_cast<TOrdner*>(element);
        return folder && rndInExChBox_.DefaultMayModify(element, representation, expression, subscriber) &&
               folder->CheckRight(glbProjekt::Session(), kRightWrite, text::UpperCase(expression));
    };
    inclusive->KernProperties().SetRenderer(&rndInExChBox_);
    ixFields->addRow(inclusive);
}

void TfrmPropOrdner::FormCreate() {
    TfrmProperties::FormCreate();
    // Index 1 is the "Inclusion/Exclusion" tab added in the constructor.
    PageControl().setTabVisible(1, true);
}

void TfrmPropOrdner::PostCreate() { edtOrdnerBez->setFocus(); }

// The dialog starts from the classes now in the edit, and its result goes back into the edit
// rather than to the folder. On cancel the text stays as it was.
void TfrmPropOrdner::TypesButtonClick(TKernEdit& edit) {
    std::string classes;
    if (SelectClassesDialog(this, edit.Text(), true, false, classes)) edit.SetText(classes);
}

void TfrmPropOrdner::DefaultOrdnerButtonClick() {
    if (!MayWrite("DEFAULTORDNER")) return;
    auto* folder = dynamic_cast<TOrdner*>(GetRootObject());
    if (!folder) return;
    // The first class of the folder's type list narrows the chooser: with the classes A and B it
    // is called with A. An empty list gives null, that is, no class is named.
    TKernClassRTInfo* first = folder->TypesMember()->Count() > 0 ? folder->TypesMember()->Items(0) : nullptr;
    auto* chosen = dynamic_cast<TOrdner*>(
        SelectOrdnerDialog(LoggedInUser(), first ? first->GetObjectClass() : nullptr, this));
    // A cancelled chooser gives null, and the default folder then stays as it is; null is never
    // written here.
    if (chosen) folder->SetDefaultOrdnerObject(chosen);
}

void TfrmPropOrdner::BaseOrdnerButtonClick() {
    if (!MayWrite("BASEORDNER")) return;
    auto* folder = dynamic_cast<TOrdner*>(GetRootObject());
    if (!folder) return;
    // Any kind of TAbstractOrdner is accepted as base, so no class is passed, unlike for the
    // default folder. Cancelling keeps the present base.
    if (auto* chosen = dynamic_cast<TAbstractOrdner*>(SelectAbstractOrdnerDialog(LoggedInUser(), nullptr, this)))
        folder->SetBaseOrdnerObject(chosen);
}

void TfrmPropOrdner::RemoveBaseOrdnerClick() {
    // Clearing the base changes the same member as setting it and needs the same right.
    if (!MayWrite("BASEORDNER")) return;
    if (auto* folder = dynamic_cast<TOrdner*>(GetRootObject())) folder->SetBaseOrdnerObject(nullptr);
}

// -------------------------------------------------- TfrmPropExpressionOrdner

TfrmPropExpressionOrdner::TfrmPropExpressionOrdner(QWidget* owner) : TfrmProperties(owner) {
    setObjectName("frmPropExpressionOrdner");
    QFormLayout& fields = GeneralFields();
    edtOrdnerBez = BoundEdit("edtOrdnerBez", "bezeichnung");
    fields.addRow(Tr("Bezeichnung:"), edtOrdnerBez);
    // The handlers of the standard renderer are copied so that the field reads, writes and
    // subscribes as usual; only the validation below is its own.
    TKernAsStringRenderer* standard = DefaultStringRenderer();
    rndExpression_.OnGetAsString = standard->OnGetAsString;
    rndExpression_.OnSetAsString = standard->OnSetAsString;
    rndExpression_.OnMayModify = standard->OnMayModify;
    rndExpression_.OnSubscribe = standard->OnSubscribe;
    // A text is accepted when the evaluator finds a type for it with the system's type information
    // as context. Otherwise, and also when there is no default system, the user gets the error
    // message and false rejects the text.
    rndExpression_.OnValidateString = [](TKernDirectElement*, const std::string& value, int32_t, const std::string&) {
        TKernSystem* system = TKernSystem::DefaultSystem();
        TKernMetaElement* types = system ? system->GetSystemTypeInfo() : nullptr;
        if (types && types->GetEvaluator()->ExpressionType(value, types, false)) return true;
        GetGuiHelper()->MsgBox(Translate("Ungültige OCL Expression."), GetTranslatedAppTitle(),
                               {TMsgButtons::Ok, TMsgIcon::Error});
        return false;
    };
    edtexpression = BoundEdit("edtexpression", "expression", true);
    edtexpression->KernProperties().SetRenderer(&rndExpression_);
    edtexpression->OnButtonClick = [this] { ExpressionButtonClick(); };
    // Kept as a member because the SQL folder's form, which inherits this field, changes the
    // caption.
    lblExpression = new QLabel(Tr("Expression"));
    fields.addRow(lblExpression, edtexpression);
    edtcreatortypes = BoundEdit("edtcreatortypes", "creatortypes", true);
    edtcreatortypes->OnButtonClick = [this] {
        std::string classes;
        if (SelectClassesDialog(this, edtcreatortypes->Text(), true, true, classes)) edtcreatortypes->SetText(classes);
    };
    fields.addRow(Tr("'Neu' Klassen:"), edtcreatortypes);
    fields.addRow(Tr("Index:"), BoundEdit("edtIdx", "idx"));
    fields.addRow(Tr("Icon:"), BoundEdit("edtIcon", "persistentIcon"));
    fields.addRow(BoundCheckBox("chkTabProKlasse", "eigene Liste für jeden Typ", "tabsproklasse"));
}

void TfrmPropExpressionOrdner::PostCreate() {
    PageControl().setCurrentIndex(0);
    edtOrdnerBez->setFocus();
}

void TfrmPropExpressionOrdner::ExpressionButtonClick() {
    if (!MayWrite("EXPRESSION")) return;
    auto* folder = dynamic_cast<TExpressionOrdner*>(GetRootObject());
    if (!folder) return;
    // Starts from the value stored in the folder, not from the text in the edit, and writes the
    // result straight to the member. A cancelled editor leaves the member unchanged.
    std::string expression = folder->ExpressionMember()->GetAsString();
    if (EditExpression(expression)) folder->ExpressionMember()->SetAsString(expression);
}

// ---------------------------------------------------------- TfrmPropSqlOrdner

TfrmPropSqlOrdner::TfrmPropSqlOrdner(QWidget* owner) : TfrmPropExpressionOrdner(owner) {
    setObjectName("frmPropSqlOrdner");
    // The SQL folder reuses the inherited expression field for the name of its class. The edit
    // stays bound to "expression" and keeps the validating renderer, so a class name has to pass
    // as an OCL expression too.
    lblExpression->setText(Tr("Klasse:"));
    // Replaces the handler that the base constructor installed, so the button offers classes
    // instead of the expression editor.
    edtexpression->OnButtonClick = [this] { ClassButtonClick(); };
    btnAbfragen = new QPushButton(Tr("Abfragen definieren..."));
    btnAbfragen->setObjectName("btnAbfragen");
    connect(btnAbfragen, &QPushButton::clicked, this, [this] { AbfragenClick(); });
    auto* row = new QHBoxLayout;
    row->addWidget(btnAbfragen);
    row->addStretch();
    // The base class has placed name, expression and "'Neu' Klassen" in rows 0, 1 and 2, so the
    // button row lands directly below the class field. A change to the first rows of the base form
    // shifts this position.
    GeneralFields().insertRow(2, QString(), row);
}

void TfrmPropSqlOrdner::ClassButtonClick() {
    std::string chosen;
    if (SelectClassesDialog(this, edtexpression->Text(), false, false, chosen)) edtexpression->SetText(chosen);
}

void TfrmPropSqlOrdner::AbfragenClick() {
    auto* folder = dynamic_cast<TSqlOrdner*>(GetRootObject());
    // The search definitions are edited on the folder itself, so the write right for WHEREFORMATS
    // is checked before the dialog opens.
    if (!folder || !MayWrite("WHEREFORMATS")) return;
    EditSqlSearchDefs(this, folder);
}

// ------------------------------------------------------ TfrmPropAbfrageOrdner

TfrmPropAbfrageOrdner::TfrmPropAbfrageOrdner(QWidget* owner) : TfrmProperties(owner), queCurrentSource_(this) {
    setObjectName("frmPropAbfrageOrdner");
    QFormLayout& fields = GeneralFields();
    edtOrdnerBez = BoundEdit("edtOrdnerBez", "bezeichnung");
    fields.addRow(Tr("Bezeichnung:"), edtOrdnerBez);
    fields.addRow(Tr("Index:"), BoundEdit("edtIdx", "idx"));
    fields.addRow(Tr("Icon:"), BoundEdit("edtIcon", "persistentIcon"));
    fields.addRow(BoundCheckBox("chkTabProKlasse", "eigene Liste für jeden Typ", "tabsproklasse"));

    hdlSources_.SetName("hdlSources");
    // Sorting by orderidx makes a row's position in the grid its place in the order. Move and
    // AddClick rely on this when they work with list indexes.
    hdlSources_.SetExpression("sources->orderby(orderidx)");
    QWidget* tab = AddTab("tabAbfrage", "Abfrage");
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(Tr("Abfrage Quellen:")));
    grdSources = new TKernObjectGrid(tab, "grdSources");
    TxonKernGrid& grid = grdSources->Grid();
    // The grid adds no rows by itself; new sources come from the "Neu" button, which also numbers
    // and links them.
    grid.SetAddMode(TxonAddMode::amNone);
    grid.DefaultRowHeight = 17;
    grid.AddColumn();  // the indicator
    // Each entry holds the member expression, the caption to translate and the width of one
    // column.
    for (const auto& [expression, caption, width] :
         std::vector<std::tuple<const char*, const char*, int>>{{"operator", "Operator", 90},
                                                                {"ordner", "Ordner", 140},
                                                                {"expression", "Expression", 160}}) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->KernProperties().SetExpression(expression);
        column->Title().SetCaption(Translate(caption));
        column->SetWidth(width);
    }
    // Grid, operator combo and both edits share this handle. The row that is current in the grid
    // is therefore the source that the controls below it show and change.
    grid.SetKernHandle(&hdlSources_);
    layout->addWidget(grdSources, 1);
    auto* buttons = new QHBoxLayout;
    // The slot copies the member function pointer, so it stays valid after this local helper has
    // gone out of scope.
    const auto button = [this, buttons](const char* name, const QString& caption, void (TfrmPropAbfrageOrdner::*click)()) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        buttons->addWidget(b);
    };
    button("btnUp", Tr("Auf"), &TfrmPropAbfrageOrdner::UpClick);
    button("btnDown", Tr("Ab"), &TfrmPropAbfrageOrdner::DownClick);
    buttons->addStretch();
    button("btnAdd", Tr("Neu"), &TfrmPropAbfrageOrdner::AddClick);
    button("btnDelete", Tr("Löschen"), &TfrmPropAbfrageOrdner::DeleteClick);
    layout->addLayout(buttons);
    auto* current = new QHBoxLayout;
    cmdOperators = new TxonAuswahlCombo(tab, "cmdOperators");
    // The choices come from the value set "AbfrageOperator", in the order of its entries.
    for (const TXonValueSetEntry& entry : XonValueSetEntries("AbfrageOperator"))
        cmdOperators->addItem(ToQString(Translate(entry.Caption)));
    cmdOperators->setFixedWidth(97);
    cmdOperators->KernProperties().SetExpression("operator");
    cmdOperators->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    cmdOperators->SetKernHandle(&hdlSources_);
    edtOrdner = new TKernEdit(tab, "edtOrdner");
    edtOrdner->KernProperties().SetExpression("ordner");
    edtOrdner->SetReadOnly(true);
    edtOrdner->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtOrdner->OnButtonClick = [this] { OrdnerButtonClick(); };
    edtOrdner->Binding().SetKernHandle(&hdlSources_);
    edtExpression = new TKernEdit(tab, "edtExpression");
    edtExpression->KernProperties().SetExpression("expression");
    edtExpression->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtExpression->OnButtonClick = [this] { ExpressionButtonClick(); };
    edtExpression->Binding().SetKernHandle(&hdlSources_);
    current->addWidget(cmdOperators);
    current->addWidget(edtOrdner, 1);
    current->addWidget(edtExpression, 1);
    layout->addLayout(current);
    queCurrentSource_.Name = "queCurrentSource";
    queCurrentSource_.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool) {
        CurrentSourceChanged(subscriber);
    };
    // The first call has no subscriber and only sets the visibility: without a current source the
    // folder edit shows and the expression edit is hidden.
    CurrentSourceChanged(nullptr);
    queCurrentSource_.SetActive(true);
}

TfrmPropAbfrageOrdner::~TfrmPropAbfrageOrdner() {
    // Its handler reads hdlSources_ and the edits, so it is stopped first. The handle is a member
    // and is destroyed before Qt deletes the child widgets; the grid must let go of it while it
    // still exists.
    queCurrentSource_.SetActive(false);
    grdSources->Grid().SetKernHandle(nullptr);
}

void TfrmPropAbfrageOrdner::SetRootObject(TKernObject* object) {
    TfrmProperties::SetRootObject(object);
    // The handle evaluates its expression from this root, so the list holds the sources of the
    // shown folder.
    hdlSources_.SetRoot(object);
}

void TfrmPropAbfrageOrdner::PostCreate() { edtOrdnerBez->setFocus(); }

// Shows the one edit that fits the current source's operator. With a subscriber it also watches
// two things that can change the answer: the cursor, when another row becomes current, and the
// operator of the present source.
void TfrmPropAbfrageOrdner::CurrentSourceChanged(TKernSubscriber* subscriber) {
    auto* source = dynamic_cast<TAbfrageSource*>(hdlSources_.GetCurrentElement());
    if (subscriber) {
        if (TKernCursorElement* cursor = hdlSources_.GetCursor())
            cursor->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
        if (source)
            source->OperatorMember()->AddSubscription(
                subscriber, KernEventSet({EventValueChanged, EventMemberChanged}), RequestReevaluate);
    }
    // Operator value 3 takes its operand from an expression; any other value, and a missing
    // source, shows the folder edit. Changing a source from 3 to 1 thus swaps the two edits.
    const bool byExpression = source && source->OperatorMember()->GetAsInteger() == 3;
    edtExpression->setVisible(byExpression);
    edtOrdner->setVisible(!byExpression);
}

void TfrmPropAbfrageOrdner::AddClick() {
    auto* folder = dynamic_cast<TAbfrageOrdner*>(GetRootObject());
    if (!folder) return;
    auto* source =
        static_cast<TAbfrageSource*>(folder->GetKernSystem()->CreateNewObjectByExpressionName("AbfrageSource"));
    // The next number is taken from the folder's sources before the new source is linked to the
    // folder, so the new one does not count itself.
    source->OrderIdxMember()->SetAsInteger(GetNextOrderIdx(folder->sourcesMember(), "orderidx"));
    source->SetAbfrageObject(folder);
    // Selects the last row, where the new source belongs by its number: with three sources
    // afterwards that is index 2.
    hdlSources_.SetCurrentIndex(hdlSources_.GetCount() - 1);
}

void TfrmPropAbfrageOrdner::DeleteClick() {
    auto* source = dynamic_cast<TAbfrageSource*>(hdlSources_.GetCurrentElement());
    if (!source) return;
    // The source is unlinked from its folder and from the query before it is deleted. The handler
    // works at once, without asking the user.
    source->SetOrdnerObject(nullptr);
    source->SetAbfrageObject(nullptr);
    source->Delete();
}

// Moves the current source by the given number of places and renumbers orderidx: "Auf" on the row
// with index 2 asks for a move from 2 to 1. Nothing happens without a folder, a list or a current
// row.
void TfrmPropAbfrageOrdner::Move(int by) {
    auto* folder = dynamic_cast<TAbfrageOrdner*>(GetRootObject());
    auto* sources = dynamic_cast<TKernObjectList*>(hdlSources_.GetList());
    const int index = hdlSources_.GetCurrentIndex();
    if (!folder || !sources || index < 0) return;
    MoveAndRenumOrderIdx(sources, index, index + by, "orderidx");
}

void TfrmPropAbfrageOrdner::UpClick() { Move(-1); }
void TfrmPropAbfrageOrdner::DownClick() { Move(1); }

void TfrmPropAbfrageOrdner::OrdnerButtonClick() {
    auto* source = dynamic_cast<TAbfrageSource*>(hdlSources_.GetCurrentElement());
    if (!source) return;
    // The folder goes to the current source, not to the root object; cancelling keeps the source's
    // present folder.
    if (auto* chosen = dynamic_cast<TAbstractOrdner*>(SelectAbstractOrdnerDialog(LoggedInUser(), nullptr, this)))
        source->SetOrdnerObject(chosen);
}

void TfrmPropAbfrageOrdner::ExpressionButtonClick() {
    auto* source = dynamic_cast<TAbfrageSource*>(hdlSources_.GetCurrentElement());
    // The right is asked of the source, because MayWrite would ask the root folder instead.
    if (!source || !source->CheckRight(glbProjekt::Session(), kRightWrite, "EXPRESSION")) return;
    std::string expression = source->ExpressionMember()->GetAsString();
    if (EditExpression(expression)) source->ExpressionMember()->SetAsString(expression);
}

// ------------------------------------------------------ the dialog registry

namespace {

// "PropSqlOrdner": the SQL folder's property dialog for the named value
// "folder"; true when it closed with OK.
class TPropSqlOrdnerProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override {
        IDialogValues* values = DialogValuesOf(arguments);
        // The folder arrives as an interface and is turned back into its object. A missing value
        // or an object of another class ends with false before a form is created.
        TKernObject* folder =
            values && values->Exists("folder") ? AdaptedObject(values->Item("folder").AsInterface().get()) : nullptr;
        if (!dynamic_cast<TSqlOrdner*>(folder)) return false;
        std::unique_ptr<TfrmPropSqlOrdner> form(TfrmBase::Create<TfrmPropSqlOrdner>());
        // The object is set before exec, so the dialog opens with its fields bound.
        form->SetRootObject(folder);
        return form->exec() == QDialog::Accepted;
    }
};

// "OclExpressionEditor": the expression editor over the named value
// "expression", whose context is the class that "context" names (the
// object space's types without one); on OK "expression" holds the result.
class TOclExpressionEditorProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override {
        IDialogValues* values = DialogValuesOf(arguments);
        if (!values) return false;
        // A name that was not passed reads as empty text, so both "context" and "expression" may
        // be left out.
        const auto text = [values](const char* name) {
            return values->Exists(name) ? values->Item(name).AsString() : std::string();
        };
        TKernSystem* system = TKernSystem::DefaultSystem();
        TKernValueTypeInfo* context = nullptr;
        if (system) {
            const std::string className = text::Trim(text("context"));
            TKernSystemTypeInfo* types = system->GetSystemTypeInfo();
            // A blank class name selects the type information of the whole system; otherwise the
            // class is looked up by its expression name. Without a default system the context
            // stays null.
            context = className.empty() ? static_cast<TKernValueTypeInfo*>(types)
                                        : types->GetClassTypeInfoByExpressionName(className);
        }
        // Declared before the editor that receives it, and therefore destroyed after it.
        TKernOcl ocl;
        TfrmExpressionEdit editor(QApplication::activeWindow(), ocl);
        editor.SetContext(context);
        editor.SetExpression(text("expression"));
        // On cancel the named values keep the text they came with; only OK writes the result back
        // for the caller.
        if (editor.exec() != QDialog::Accepted) return false;
        values->SetItem("expression", Variant(editor.Expression()));
        return true;
    }
};

}  // namespace

// Can be called repeatedly: a name that is already taken keeps its dialog, so one registered
// earlier wins. EditExpression gives false until an expression editor is registered.
void RegisterFolderDialogs() {
    TRegisteredDialogs& dialogs = TRegisteredDialogs::Instance();
    if (!dialogs.Find(kSqlFolderDialog)) dialogs.RegisterDialog(kSqlFolderDialog, std::make_unique<TPropSqlOrdnerProxy>());
    if (!dialogs.Find(kExpressionEditorDialog))
        dialogs.RegisterDialog(kExpressionEditorDialog, std::make_unique<TOclExpressionEditorProxy>());
}

// --------------------------------------------------------------- the choice

int ShowFolderProperties(TKernObject* folder, WindowHandle ownerWindow) {
    TfrmProperties* form = nullptr;
    // Every case but the SQL folder only creates a form and shares the steps after the switch,
    // where it gets its object and runs.
    switch (FolderDialogKindOf(folder)) {
    case TFolderDialogKind::Ordner: form = TfrmBase::CreateWithOwnerWindow<TfrmPropOrdner>(ownerWindow); break;
    case TFolderDialogKind::AbfrageOrdner:
        form = TfrmBase::CreateWithOwnerWindow<TfrmPropAbfrageOrdner>(ownerWindow);
        break;
    // This kind goes through the registry and returns directly, so whichever dialog is registered
    // under the name is the one shown. The owner window is not passed on.
    case TFolderDialogKind::SqlOrdner: {
        InterfacePtr<TDialogValues> values(new TDialogValues);
        values->SetItem("folder", Variant(ObjectAsInterface(folder)));
        const Variant answer = ExecuteDialog(kSqlFolderDialog, Variant(InterfacePtr<IInterface>(values)));
        // The registry's answer is translated to the result codes that exec() gives for the other
        // forms: 0 becomes Rejected, anything else Accepted.
        return answer.AsInteger() == 0 ? QDialog::Rejected : QDialog::Accepted;
    }
    case TFolderDialogKind::ExpressionOrdner:
        form = TfrmBase::CreateWithOwnerWindow<TfrmPropExpressionOrdner>(ownerWindow);
        break;
    case TFolderDialogKind::General: form = TfrmBase::CreateWithOwnerWindow<TfrmProperties>(ownerWindow); break;
    }
    // Takes ownership, so the form is destroyed when the modal run has ended.
    std::unique_ptr<TfrmProperties> owned(form);
    owned->SetRootObject(folder);
    return owned->exec();
}

}  // namespace kalmor
