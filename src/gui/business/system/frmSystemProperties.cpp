/*
 * Shows the system settings as tabs: a shared settings frame that is filtered by group, and list
 * frames that are made on first use. In the settings frame the grid row is the listed setting,
 * while what is shown and written is the effective one, found through EffectiveProperty.
 * quePropertyEditor watches the current row and picks one of the editor panels for it; the
 * handlers of those panels check MayModifyProperty before they write. Handles, renderers and
 * filters are members that the bound controls point to, so they are released in the destructor
 * before the members go.
 */
#include "gui/business/system/frmSystemProperties.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/Sync.h"
#include "business/core/UpdateDbTracker.h"
#include "foundation/TranslationManager.h"
#include "gui/business/system/SettingsGrids.h"
#include "gui/business/system/SystemPropertiesRules.h"
#include "gui/business/system/frmSysListFrames.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/forms/FormPanel.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {


// Accepts a null element, and PropertyOf builds on this, so the renderer, filter and compare
// handlers can pass on whatever element they are given.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }
TProperty* PropertyOf(TKernElement* element) { return dynamic_cast<TProperty*>(ObjectOf(element)); }
QString Tr(const char* text) { return ToQString(Translate(text)); }

// The edit renderers: the effective setting's text, written into it (the
// employee's copy made first when needed). A masked value is never put into
// the edit: the password edit starts empty and takes the new value.
void MakeEditRenderer(TKernAsStringRenderer& renderer) {
    renderer.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) -> std::string {
        // Reading passes false here, while the handlers that write directly, WriteBoolean and
        // btnAuswahlClick, pass true. Showing a row must not prepare anything for writing.
        TProperty* effective = EffectiveProperty(PropertyOf(element), false);
        if (!effective || IsMaskedProperty(effective)) return {};
        return Translate(effective->GetStringRepresentation(1));
    };
    // Follows the path of the text: the element, then the choice of the effective setting, which
    // gets the subscriber too, and last the text of that setting. If one were left out, the edit
    // could keep an outdated value.
    renderer.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        if (TProperty* effective = EffectiveProperty(PropertyOf(element), false, subscriber))
            effective->SubscribeToStringRepresentation(1, subscriber, RequestReevaluate);
    };
    // Hands over the listed setting and not the effective one; WritePropertyText takes it from
    // there, as it does for cmbAuswahlChange.
    renderer.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t, const std::string&) {
        WritePropertyText(PropertyOf(element), value);
    };
    // The subscriber is passed along so that the edit can react when the permission changes, not
    // only when the row does.
    renderer.OnMayModify = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        return MayModifyProperty(PropertyOf(element), subscriber);
    };
}

// Gives an empty panel with a row layout and no margins. The callers add their controls through
// panel->layout(), so the layout must exist from the start.
QWidget* EditorPanel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    return panel;
}

}  // namespace

// ------------------------------------------------------------ the frame

TfrmSysProperties::TConfirm& TfrmSysProperties::Confirm() {
    // One function shared by all settings frames, so a replacement stays until it is assigned
    // again. Only OK confirms; Cancel and closing the box both count as no.
    static TConfirm confirm = [](QWidget* owner, const std::string& text) {
        return ShowMessageBox(owner, text, Translate("Warnung"), {TMsgButtons::OkCancel, TMsgIcon::Warning, 0}) ==
               TMsgAnswer::Ok;
    };
    return confirm;
}

TfrmSysProperties::TSelect& TfrmSysProperties::Select() {
    // The default ignores the owner and works on the effective setting it is given, which
    // btnAuswahlClick has already obtained for writing.
    static TSelect select = [](QWidget*, TProperty* effective) { SelectPropertyValue(effective); };
    return select;
}

TfrmSysProperties::TfrmSysProperties(QWidget* parent) : TfmeQor(parent), quePropertyEditor(this) {
    setObjectName("frmSysProperties");
    // The filter reads group_ through this at the time it is evaluated. Nothing tells the handle
    // that group_ has changed, which is why SetGroup calls Refilter.
    fltGruppen.OnFilter = [this](TKernDirectElement* element) { return IsPropertyListed(PropertyOf(element), group_); };
    // A setting can enter or leave the list when its group or its employee changes, so both
    // members are watched.
    fltGruppen.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        if (TProperty* p = PropertyOf(element); p && subscriber) {
            p->GruppeMember()->DefaultSubscribe(subscriber, RequestReevaluate);
            p->BearbeiterMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        }
    };
    cmpProps.OnCompare = [](TKernDirectElement* a, TKernDirectElement* b) {
        return CompareProperties(PropertyOf(a), PropertyOf(b));
    };
    // The order has to be worked out again when a caption changes, so the caption member of each
    // element is watched.
    cmpProps.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        if (TProperty* p = PropertyOf(element); p && subscriber)
            p->PropertyCaptionMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    hdlProperties.SetName("hdlProperties");
    hdlProperties.SetExpression("property");
    hdlProperties.SetAutoFirst(true);
    hdlProperties.SetKernFilter(&fltGruppen);
    hdlProperties.SetKernComparer(&cmpProps);
    // The root is set last, when expression, filter and comparer are in place, so the list starts
    // out filtered and sorted.
    hdlProperties.SetRoot(TKernSystem::FindDefaultSystem());

    rndWert.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        return PropertyValueText(EffectiveProperty(PropertyOf(element), false));
    };
    // PropertyValueText is called here only for the subscriptions it places; its text is dropped.
    // Using the same function as the getter keeps what is watched in step with what is shown.
    rndWert.OnSubscribe = [](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        WatchShown(element, subscriber);
        PropertyValueText(EffectiveProperty(PropertyOf(element), false, subscriber), subscriber);
    };
    rndWert.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    // Both renderers get the same handlers. They are separate objects so that the normal edit can
    // be switched between them by the kind of setting.
    MakeEditRenderer(rndPropEdit);
    MakeEditRenderer(rndPropEditMinutes);

    TKernRenderer* translate = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
    grdProperties = SettingsGrid(this, "grdProperties", hdlProperties,
                                 {{"Name", "propertyCaption", translate, 198}, {"Wert", "self", &rndWert, 213}}, false);
    grdProperties->Grid().OnDblClick = [this](TxonKernCustomGrid*) { RunReported([this] { grdPropertiesDblClick(); }); };

    auto* bottom = new QWidget(this);
    bottom->setObjectName("pnlBottom");
    auto* fields = new QGridLayout(bottom);
    fields->setContentsMargins(6, 6, 6, 6);
    fields->setColumnStretch(1, 1);
    TFontSpec bold;
    bold.Styles.Bold = true;
    // Makes a bold label bound to the same handle as the grid, so it follows the current row by
    // itself. The minimum height keeps the line from collapsing while the text is empty.
    auto boundLabel = [&](const char* name, const char* expression, TKernRenderer* renderer) {
        auto* label = new TKernLabel(bottom, name);
        label->setObjectName(name);
        label->KernProperties().SetExpression(expression);
        if (renderer) label->KernProperties().SetRenderer(renderer);
        label->Binding().SetKernHandle(&hdlProperties);
        label->SetBaseFont(bold);
        label->setMinimumHeight(17);
        return label;
    };
    lblOption = boundLabel("lblOption", "propertycaption", translate);
    lblAktuellerWert = boundLabel("lblAktuellerWert", "self", &rndWert);
    fields->addWidget(new QLabel(Tr("Option:"), bottom), 0, 0);
    fields->addWidget(lblOption, 0, 1);
    fields->addWidget(new QLabel(Tr("Aktueller Wert:"), bottom), 1, 0);
    fields->addWidget(lblAktuellerWert, 1, 1);
    fields->addWidget(new QLabel(Tr("Neuer Wert:"), bottom), 2, 0);

    pnlAuswahl = EditorPanel(bottom, "pnlAuswahl");
    cmbAuswahl = new QComboBox(pnlAuswahl);
    cmbAuswahl->setObjectName("cmbAuswahl");
    pnlAuswahl->layout()->addWidget(cmbAuswahl);
    // The activated signal comes only from a choice by the user, not from filling the combo in
    // code; choosing_ guards the handler in addition.
    connect(cmbAuswahl, &QComboBox::activated, this, [this](int index) { RunReported([&] { cmbAuswahlChange(index); }); });

    pnlBoolean = EditorPanel(bottom, "pnlBoolean");
    rdoJa = new QRadioButton(Tr("Ja"), pnlBoolean);
    rdoJa->setObjectName("rdoJa");
    rdoNein = new QRadioButton(Tr("Nein"), pnlBoolean);
    rdoNein->setObjectName("rdoNein");
    pnlBoolean->layout()->addWidget(rdoJa);
    pnlBoolean->layout()->addWidget(rdoNein);
    static_cast<QHBoxLayout*>(pnlBoolean->layout())->addStretch(1);
    connect(rdoJa, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoJaClick(); }); });
    connect(rdoNein, &QRadioButton::clicked, this, [this] { RunReported([this] { rdoNeinClick(); }); });

    pnlAuswahlButton = EditorPanel(bottom, "pnlAuswahlButton");
    edtAuswahlButton = new TKernEdit(pnlAuswahlButton, "edtAuswahlButton");
    edtAuswahlButton->setObjectName("edtAuswahlButton");
    edtAuswahlButton->KernProperties().SetExpression("self");
    edtAuswahlButton->KernProperties().SetRenderer(&rndPropEdit);
    edtAuswahlButton->Binding().SetKernHandle(&hdlProperties);
    edtAuswahlButton->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    // The ellipsis in the edit and btnAuswahl lead to the same method. The button is created
    // hidden, so the ellipsis is the visible way in.
    edtAuswahlButton->OnButtonClick = [this] { RunReported([this] { btnAuswahlClick(); }); };
    btnAuswahl = new QPushButton(Tr("&Auswahl"), pnlAuswahlButton);
    btnAuswahl->setObjectName("btnAuswahl");
    btnAuswahl->hide();
    connect(btnAuswahl, &QPushButton::clicked, this, [this] { RunReported([this] { btnAuswahlClick(); }); });
    pnlAuswahlButton->layout()->addWidget(edtAuswahlButton);
    pnlAuswahlButton->layout()->addWidget(btnAuswahl);

    pnlNormalEdit = EditorPanel(bottom, "pnlNormalEdit");
    edtNormalEdit = new TKernEdit(pnlNormalEdit, "edtNormalEdit");
    edtNormalEdit->setObjectName("edtNormalEdit");
    edtNormalEdit->KernProperties().SetExpression("self");
    edtNormalEdit->KernProperties().SetRenderer(&rndPropEdit);
    // With this policy typed text stays in the edit until btnNormalEditClick applies it, so the
    // setting is not written while the user is still typing.
    edtNormalEdit->KernProperties().ApplyPolicy = TKernApplyPolicy::bapDemand;
    edtNormalEdit->Binding().SetKernHandle(&hdlProperties);
    btnNormalEdit = new QPushButton(Tr("&Übernehmen"), pnlNormalEdit);
    btnNormalEdit->setObjectName("btnNormalEdit");
    connect(btnNormalEdit, &QPushButton::clicked, this, [this] { RunReported([this] { btnNormalEditClick(); }); });
    pnlNormalEdit->layout()->addWidget(edtNormalEdit);
    pnlNormalEdit->layout()->addWidget(btnNormalEdit);

    auto* editors = new QVBoxLayout;
    editors->setContentsMargins(0, 0, 0, 0);
    // All panels share one place beside "Neuer Wert:" and start hidden. The queue handler later
    // shows the one that fits the current setting, or none.
    for (QWidget* panel : {pnlAuswahl, pnlBoolean, pnlAuswahlButton, pnlNormalEdit}) {
        editors->addWidget(panel);
        panel->hide();
    }
    fields->addLayout(editors, 2, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(grdProperties, 1);
    page->addWidget(bottom);

    quePropertyEditor.Name = "quePropertyEditor";
    quePropertyEditor.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        quePropertyEditorMakeKernCurrent(subscriber, resubscribe);
    };
    // Activated at the very end, because the handler touches the panels, the combo, the radio
    // buttons and the edits, which must all exist by then.
    quePropertyEditor.SetActive(true);
}

// The queue goes first, since its handler would otherwise react to the unbinding that follows.
// Next the controls let go of the handle, and then the handle drops filter, comparer and root. The
// members are destroyed after this body but before Qt deletes the child widgets, so a control left
// bound would point to a dead handle.
TfrmSysProperties::~TfrmSysProperties() {
    quePropertyEditor.SetActive(false);
    grdProperties->Grid().SetKernHandle(nullptr);
    for (auto* bound : {lblOption, lblAktuellerWert}) bound->Binding().SetKernHandle(nullptr);
    for (auto* edit : {edtAuswahlButton, edtNormalEdit}) edit->Binding().SetKernHandle(nullptr);
    hdlProperties.SetKernFilter(nullptr);
    hdlProperties.SetKernComparer(nullptr);
    hdlProperties.SetRoot(nullptr);
}

// The filter object stays the same when group_ changes, so it is taken off and put back to make
// the handle apply it to the list again.
void TfrmSysProperties::Refilter() {
    hdlProperties.SetKernFilter(nullptr);
    hdlProperties.SetKernFilter(&fltGruppen);
}

void TfrmSysProperties::SetGroup(int group) {
    group_ = group;
    Refilter();
}

// This is the listed setting, not the effective one, and it is null when the list is empty.
TProperty* TfrmSysProperties::CurrentProperty() { return dynamic_cast<TProperty*>(hdlProperties.GetCurrentElement()); }

// Serves two kinds of call. The queue passes its subscriber and, on request, the subscriptions are
// placed again; the write handlers pass null and false to redraw the editor from the stored value
// after a refused change.
void TfrmSysProperties::quePropertyEditorMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // A different current row needs other subscriptions, so this event asks for a resubscribe. A
    // changed text of the same setting, watched below, only needs a new evaluation.
    if (watch) hdlProperties.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    // While choosing_ is set, cmbAuswahlChange and WriteBoolean return at once, so filling the
    // controls cannot write a value back. The local Done object clears the flag on every way out,
    // including the early return below.
    choosing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{choosing_};
    TProperty* row = CurrentProperty();
    TProperty* effective = EffectiveProperty(row, false, watch);
    if (effective && watch) effective->SubscribeToStringRepresentation(1, watch, RequestReevaluate);
    const TPropertyEditor editor = row ? EditorFor(row) : TPropertyEditor::NormalEdit;
    // The test of row hides all four panels when there is no current setting; the fallback value
    // of editor alone would show the normal edit.
    pnlAuswahl->setVisible(row && editor == TPropertyEditor::Auswahl);
    pnlBoolean->setVisible(row && editor == TPropertyEditor::Boolean);
    pnlAuswahlButton->setVisible(row && editor == TPropertyEditor::AuswahlButton);
    pnlNormalEdit->setVisible(row && editor == TPropertyEditor::NormalEdit);
    if (!row || !effective) return;
    switch (editor) {
    case TPropertyEditor::Auswahl: {
        cmbAuswahl->clear();
        // The entries come from the listed setting and the current text from the effective one.
        // Their order must be kept, since cmbAuswahlChange writes the position. The static_cast
        // relies on EditorFor giving Auswahl only for choice settings.
        for (const std::string& choice : ChoiceEntries(TextOf(static_cast<TAuswahlProperty*>(row)->AuswahllisteMember())))
            cmbAuswahl->addItem(ToQString(Translate(choice)));
        // The entries were translated when added, so the current text has to be translated as well
        // to find its entry.
        cmbAuswahl->setCurrentText(ToQString(Translate(effective->GetStringRepresentation(1))));
        break;
    }
    case TPropertyEditor::Boolean: {
        auto* flag = dynamic_cast<TBooleanProperty*>(effective);
        // An effective setting that is not a boolean one counts as no, so one of the two buttons
        // is set in every case.
        const bool yes = flag && IsTrue(flag->PropertyValueMember());
        rdoJa->setChecked(yes);
        rdoNein->setChecked(!yes);
        break;
    }
    case TPropertyEditor::AuswahlButton:
        break;
    case TPropertyEditor::NormalEdit: {
        if (auto* text = dynamic_cast<TStringProperty*>(row); text && !text->MaskedMember()->IsNull())
            edtNormalEdit->SetPasswordChar(IsTrue(text->MaskedMember()) ? U'*' : 0);
        // Changing the mask flag alone has to bring the edit up to date, so the flag gets its own
        // subscription besides the one on the text.
        if (watch)
            if (auto* text = dynamic_cast<TStringProperty*>(row))
                text->MaskedMember()->DefaultSubscribe(watch, RequestReevaluate);
        edtNormalEdit->KernProperties().SetRenderer(dynamic_cast<TMinutenProperty*>(row)
                                                        ? static_cast<TKernRenderer*>(&rndPropEditMinutes)
                                                        : &rndPropEdit);
        break;
    }
    }
}

// Writes the position and not the caption: choosing the third entry gives index 2 and the text
// "2". Without permission the editor is drawn again, so the combo goes back to the stored choice.
// A negative index means no entry and is ignored.
void TfrmSysProperties::cmbAuswahlChange(int index) {
    if (choosing_ || index < 0) return;
    TProperty* row = CurrentProperty();
    if (!MayModifyProperty(row)) {
        quePropertyEditorMakeKernCurrent(nullptr, false);
        return;
    }
    WritePropertyText(row, std::to_string(index));
}

// Checks in order: not while the editor is being filled, only for a boolean setting, and only with
// permission. A refusal redraws the buttons, because the click has already moved the mark.
void TfrmSysProperties::WriteBoolean(bool value) {
    if (choosing_) return;
    TProperty* row = CurrentProperty();
    if (!dynamic_cast<TBooleanProperty*>(row)) return;
    if (!MayModifyProperty(row)) {
        quePropertyEditorMakeKernCurrent(nullptr, false);
        return;
    }
    // Passes true because the result is about to be written, unlike the reads above. The cast is
    // repeated since this may be another object than the listed row.
    TProperty* effective = EffectiveProperty(row, true);
    auto* flag = dynamic_cast<TBooleanProperty*>(effective);
    if (!flag) return;
    if (AsksBeforeBooleanChange(flag, value) && !Confirm()(this, Translate(kFirmaStringrepOrtWarning))) {
        // Cancelled: the buttons show the value again.
        quePropertyEditorMakeKernCurrent(nullptr, false);
        return;
    }
    // Reached only when no question was needed or it was confirmed. The write goes to the
    // effective setting, whose text the queue watches, so the editor follows.
    flag->PropertyValueMember()->SetAsBoolean(value);
}

void TfrmSysProperties::rdoJaClick() { WriteBoolean(true); }
void TfrmSysProperties::rdoNeinClick() { WriteBoolean(false); }

// Applies the text held back by the demand policy; it reaches WritePropertyText through the setter
// of the renderer in use.
void TfrmSysProperties::btnNormalEditClick() { edtNormalEdit->Follower().Apply(); }

// Checks the permission before it asks for a writable effective setting. With no effective setting
// the selection does not open.
void TfrmSysProperties::btnAuswahlClick() {
    TProperty* row = CurrentProperty();
    if (!MayModifyProperty(row)) return;
    if (TProperty* effective = EffectiveProperty(row, true)) Select()(this, effective);
}

// Opens the selection only for settings edited that way; for the others a double click does
// nothing, as their editor is already visible below the grid.
void TfrmSysProperties::grdPropertiesDblClick() {
    TProperty* row = CurrentProperty();
    if (row && EditorFor(row) == TPropertyEditor::AuswahlButton) btnAuswahlClick();
}

// ------------------------------------------------------------ the window

TfrmSystemProperties::TfrmSystemProperties(QWidget* owner) : TfrmQorDialog(owner) {
    setObjectName("frmSystemProperties");
    setWindowTitle(Tr("Systemeinstellungen"));
    resize(760, 520);
    pnlForm = new TFormPanel(this);
    pnlForm->setObjectName("pnlForm");
    pnlForm->SetFormVisible(true);
    pgGruppen = new QTabBar(this);
    pgGruppen->setObjectName("pgGruppen");
    pgGruppen->setShape(QTabBar::RoundedSouth);
    pgGruppen->setExpanding(false);
    pgGruppen->setUsesScrollButtons(true);
    const std::vector<TSystemTab>& tabs = SystemTabs();
    // Tabs that are not shown are left out of the bar, so bar positions and table rows can differ.
    // rows_ records the row for each position: if row 1 is left out, bar index 1 stands for row 2.
    for (int row = 0; row < static_cast<int>(tabs.size()); ++row)
        if (SystemTabShown(tabs[static_cast<size_t>(row)])) {
            pgGruppen->addTab(Tr(tabs[static_cast<size_t>(row)].Caption));
            rows_.push_back(row);
        }
    // One slot for each table row, hidden ones included, so ListFrame can index by row without a
    // translation. A slot stays null until its tab is first opened.
    listFrames_.assign(tabs.size(), nullptr);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addWidget(pnlForm, 1);
    page->addWidget(pgGruppen);
    settings_ = new TfrmSysProperties(this);
    settings_->SetGroup(0);
    pnlForm->SetFrame(settings_);
    // Connected last because the bar signals a change as soon as its first tab is added.
    // tabGruppenChange would then run before settings_ and the slots exist.
    connect(pgGruppen, &QTabBar::currentChanged, this, [this](int index) { RunReported([&] { tabGruppenChange(index); }); });
}

// The panel lets go of its frame before any frame is deleted, so it does not keep a pointer to a
// dead one. Slots never opened are null, and deleting null does nothing.
TfrmSystemProperties::~TfrmSystemProperties() {
    pnlForm->SetFrame(nullptr);
    for (QWidget* frame : listFrames_) delete frame;
    delete settings_;
}

// Turns a bar position into a table row. It gives -1 for a position outside the bar, such as the
// -1 that Qt reports for an empty bar, and callers test for that.
int TfrmSystemProperties::TabRow(int barIndex) const {
    return barIndex >= 0 && barIndex < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(barIndex)] : -1;
}

// The bar holds translated texts, so the caption is translated before comparing. The result is a
// bar position, not a table row, and is -1 for a caption that is not on the bar.
int TfrmSystemProperties::BarIndexOf(const char* caption) const {
    for (int i = 0; i < pgGruppen->count(); ++i)
        if (pgGruppen->tabText(i) == Tr(caption)) return i;
    return -1;
}

QWidget* TfrmSystemProperties::ShownFrame() const { return pnlForm->GetFrame(); }

// Makes the frame on first use and keeps it, so returning to a tab finds the same frame again. The
// slot is taken by reference, so the assignment fills the list itself. A settings row has no frame
// of its own and gives null; row must be a valid table row.
QWidget* TfrmSystemProperties::ListFrame(int row) {
    QWidget*& frame = listFrames_[static_cast<size_t>(row)];
    if (!frame) {
        switch (SystemTabs()[static_cast<size_t>(row)].Kind) {
        case TSystemTabKind::MWST: frame = new TfrmSysMWSTTyp(this); break;
        case TSystemTabKind::KommMittel: frame = new TfrmSysKommMittel(this); break;
        case TSystemTabKind::IdGeneratoren: frame = new TfrmSysGenerators(this); break;
        case TSystemTabKind::Konditionen: frame = new TfrmSysKonditionen(this); break;
        case TSystemTabKind::Settings: break;
        }
    }
    return frame;
}

// Updates the database before anything else, so changes made on the tab being left are handed over
// even if the new position turns out to have no row.
void TfrmSystemProperties::tabGruppenChange(int barIndex) {
    GetUpdateDbTracker().UpdateDatabase();
    const int row = TabRow(barIndex);
    if (row < 0) return;
    const TSystemTab& tab = SystemTabs()[static_cast<size_t>(row)];
    if (tab.Kind != TSystemTabKind::Settings) {
        // Without the right the panel keeps the frame it shows.
        if (MayOpenSystemTab(tab, CurrentLogin())) pnlForm->SetFrame(ListFrame(row));
        return;
    }
    // All settings tabs share this one frame. Only the group differs, and SetGroup filters the
    // list anew.
    pnlForm->SetFrame(settings_);
    settings_->SetGroup(tab.Group);
}

// The database update runs before the base class handles the event, so changes from the last open
// tab are included although no tab change follows them.
void TfrmSystemProperties::closeEvent(QCloseEvent* event) {
    RunReported([] { GetSyncManager().UpdateDatabase(); });
    TfrmQorDialog::closeEvent(event);
}

// exec keeps the window modal and returns only when it is closed, so the window can live on the
// stack and its frames are gone when this function returns.
void ShowSystemProperties(QWidget* owner) {
    TfrmSystemProperties window(owner);
    window.exec();
}

}  // namespace kalmor
