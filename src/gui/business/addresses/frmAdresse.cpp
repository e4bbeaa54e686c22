/*
 * Shows and edits an address entry: postal addresses, salutations and communication means, further
 * data, and accounting defaults. The root handle feeds hdlLayout, the layouts behind the address
 * tabs; its current element feeds hdlAdresse, and hdlKomm feeds the grid of means. Three queries
 * keep the tabs, the gender buttons and the duplicate check up to date by subscribing to what they
 * read and running again when it changes. Menu and button handlers run inside RunReported and
 * change the business objects, after which the queries catch up. Dialogs are reached through the
 * shared table of Dialogs().
 */
#include "gui/business/addresses/frmAdresse.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Debitoren.h"
#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/QorCommands.h"
#include "app/WaitCursorScope.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/addresses/AdressLayoutRules.h"
#include "gui/business/addresses/dlgAddressLists.h"
#include "gui/business/addresses/dlgEditBriefanrede.h"
#include "gui/business/addresses/dlgNormalize.h"
#include "gui/business/addresses/frmAdrVorlagen.h"
#include "gui/business/addresses/frmPlz.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The same green as the QColor(0, 128, 0) of the legend in ShowForeignKommMittel; the two have to
// change together, or the legend no longer matches the grid.
constexpr TColor kPlainGreen{0x008000};

// The object an element holds; for a handle over a link (the layout's
// "adresse") the linked object.
TKernObject* ObjectOf(TKernElement* element) {
    // A link is asked for its target directly; any other element has to hold the object as its
    // value. A null element passes through both steps and gives nullptr.
    if (auto* link = dynamic_cast<TKernSingleLink*>(element)) return link->GetKernObject();
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

// This form asks with kind 2 before writing and with kind 4 before deleting. A null object has no
// rights, so callers may pass one without testing it first.
bool Allowed(TBusinessClassesRoot* object, int kind, const std::string& member = "") {
    return object && object->CheckRight(BusinessSession(), kind, member);
}

// The derived salutation an edit of a template shows.
std::string DerivedSalutation(const std::string& expression) {
    // Compared in upper case, so the spelling of the bound expression does not matter:
    // "briefanredetemplate" leads to "briefanrede", and any other expression to "anrede".
    return text::UpperCase(expression) == "BRIEFANREDETEMPLATE" ? "briefanrede" : "anrede";
}

// Returns the raw template and not its expansion, because the callers look for a '%' in it. An
// element without an entry gives an empty text, which holds no '%' and would count as plain; the
// font rule below therefore tests for an object first.
std::string SalutationTemplate(TKernElement* element, const std::string& expression) {
    auto* entry = dynamic_cast<TAdresseintrag*>(ObjectOf(element));
    if (!entry) return "";
    return (DerivedSalutation(expression) == "briefanrede" ? entry->BriefanredeTemplateMember()
                                                           : entry->AnredeTemplateMember())
        ->GetAsString();
}

// The dialog works on the caller's list through a pointer. It is detached again before the dialog
// goes out of scope, so that the dialog's teardown does not touch a list it does not own.
void ShowDoubletsDialog(QWidget* owner, TKernObjectList& doublets) {
    TdlgDoublets dialog(owner);
    dialog.SetDoublets(&doublets);
    dialog.exec();
    dialog.SetDoublets(nullptr);
}

// The button only gets its checkable state here; that one of the two is down at a time comes from
// the exclusive button group in BuildStandard.
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(FormText(caption));
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setMinimumWidth(60);
    return button;
}

}  // namespace

// One table for the whole program, built at the first call and returned by reference: an entry
// that is replaced holds for all address forms until it is set back. The Plz members are not
// filled here; LookupDialogs reads an unset one as a wish for the default.
TfrmAdresse::TDialogs& TfrmAdresse::Dialogs() {
    static TDialogs dialogs = [] {
        TDialogs d;
        d.ChoosePlz = [](TKernSystem* system) { return ChoosePlzEintrag(system, nullptr); };
        d.EditSalutation = [](QWidget* owner, const std::string& caption, TKernObject* preview,
                              const std::string& text) { return EditBriefanrede(owner, caption, preview, text); };
        d.ChooseTemplate = [](QWidget* owner, TAdressLayout* layout) { return ChooseAdressmuster(owner, layout); };
        // The text goes in as the proposal and comes out as the answer. Callers use it only when
        // the result is true, so a cancelled prompt changes nothing.
        d.Prompt = [](QWidget* owner, const std::string& caption, const std::string& prompt, std::string& text) {
            return PromptForString(owner, caption, prompt, text);
        };
        d.SelectFromList = [](const std::string& expression, bool sorted) {
            return SelectObjectFromList(expression, nullptr, sorted);
        };
        d.ShowDoublets = ShowDoubletsDialog;
        d.Normalize = [](QWidget* owner) { ShowNormalizeDialog(owner); };
        d.SearchAddress = [](QWidget* owner, const std::string& caption, const std::string& className) {
            return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, caption, className, "", "", "", nullptr, true,
                                       false, owner);
        };
        d.ChooseAdresse = [](QWidget* owner, TKernObject* entry, const std::string& expression) {
            return SelectAdresse(owner, entry, expression);
        };
        return d;
    }();
    return dialogs;
}

// Handles are set up before the Build methods, which bind controls to them, and the renderer hooks
// before the pages that show values through them. The list of duplicates is typed to address
// entries and belongs to the form; the dialog only borrows it.
TfrmAdresse::TfrmAdresse()
    : queLayoutTabs(this), queGeschlecht(this), queDoublets(this),
      doublets_(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TAdresseintrag::StaticClass())) {
    setObjectName("frmAdresse");
    setWindowTitle(FormText("Adresse"));
    resize(780, 660);
    TKernElementHandle* root = &KernExpressionHandle;

    hdlLayout.SetName("hdlLayout");
    hdlLayout.SetExpression("adresslayouts");
    // Sorts the layouts from the point of view of the entry shown. Without an entry it calls any
    // two layouts equal, so the handle can still evaluate its list while the form is empty.
    compAdresse.OnCompare = [this](TKernDirectElement* a, TKernDirectElement* b) {
        TAdresseintrag* entry = GetAdresseintrag();
        return entry ? CompareLayouts(entry, dynamic_cast<TAdressLayout*>(ObjectOf(a)),
                                      dynamic_cast<TAdressLayout*>(ObjectOf(b)))
                     : 0;
    };
    // The sort order is worked out again when the label of a layout's address or the entry's
    // default address changes. Without these subscriptions a renamed address or a new default
    // would leave the handle's list in its old order.
    compAdresse.OnSubscribe = [this](TKernElement* element, TKernSubscriber* subscriber) {
        if (!subscriber) return;
        if (auto* layout = dynamic_cast<TAdressLayout*>(ObjectOf(element)))
            layout->SubscribeToExpression("adresse.bezeichnung", subscriber, false);
        if (TAdresseintrag* entry = GetAdresseintrag()) entry->DefaultAdresseMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    hdlLayout.SetKernComparer(&compAdresse);
    // The comparer is already in place when the root is attached, so the list does not have to be
    // sorted a second time.
    hdlLayout.SetKernHandle(root);
    hdlAdresse.SetName("hdlAdresse");
    hdlAdresse.SetExpression("adresse");
    // This link in the chain makes the tab switch work: the expression "adresse" is evaluated on
    // the current element of hdlLayout, so moving its current index is enough to bring another
    // postal address into the fields.
    hdlAdresse.SetKernHandle(&hdlLayout);
    hdlKomm.SetName("hdlKomm");
    hdlKomm.SetExpression("kommMittel");
    hdlKomm.SetKernHandle(root);
    hdlSprache.SetName("hdlSprache");
    hdlSprache.SetValueSetName("TBALanguage");
    hdlSprache.Sorted = true;
    // The module may be absent; the language list then has no source and the form is still built.
    if (dbmQOR()) hdlSprache.SetKernHandle(&dbmQOR()->hdlQorSystem);

    BuildRenderers();
    BuildStandard();
    BuildWeitereInfo();
    BuildVorgaben();

    tmrDoubletsDlg = new QTimer(this);
    tmrDoubletsDlg->setObjectName("tmrDoubletsDlg");
    // The query only starts this timer. The modal duplicate dialog thus opens from the event loop
    // about a millisecond later, and not in the middle of a query run, where its own event loop
    // could set off further queries.
    tmrDoubletsDlg->setSingleShot(true);
    tmrDoubletsDlg->setInterval(1);
    connect(tmrDoubletsDlg, &QTimer::timeout, this, [this] { RunReported([this] { tmrDoubletsDlgTimer(); }); });

    // The hooks are assigned before the form comes into use. Each query receives its subscriber
    // and a flag that says whether the subscriptions have to be made again.
    queLayoutTabs.Name = "queLayoutTabs";
    queLayoutTabs.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queLayoutTabsMakeKernCurrent(subscriber, resubscribe);
    };
    queGeschlecht.Name = "queGeschlecht";
    queGeschlecht.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queGeschlechtMakeKernCurrent(subscriber, resubscribe);
    };
    queDoublets.Name = "queDoublets";
    queDoublets.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queDoubletsMakeKernCurrent(subscriber, resubscribe);
    };
    // Handed over as functions, so the check can ask for the setting and the matches when it runs.
    // FindDoublets is virtual, and the call reaches the search of the descendant.
    doubletCheck_.SettingOn = [] { return GetBoolProperty("DublettenCheck"); };
    doubletCheck_.FindDoublets = [this](TKernObjectList& list) { FindDoublets(list); };
}

// Teardown goes from the outside in: first the queries and the timer, then the hooks, the
// controls, and at last the handles. At this point the descendant is already destroyed, so a query
// running now would reach only the base versions of the virtual methods.
TfrmAdresse::~TfrmAdresse() {
    queLayoutTabs.SetActive(false);
    queGeschlecht.SetActive(false);
    queDoublets.SetActive(false);
    tmrDoubletsDlg->stop();
    xonKernGrid1Editing->Editor().OnNewAtEnd = nullptr;
    // The grid lets go of hdlKomm while both still exist; the handle itself is detached further
    // down.
    xonKernGrid1->Grid().SetKernHandle(nullptr);
    // The controls go before the handles and renderers they are bound to.
    delete pnlStandard;
    delete pnlCustom1;
    delete pnlCustom2;
    delete tabVorgaben;
    // A comparer is taken off before its handle loses its source, so that the change does not
    // cause another sort. hdlAdresse is detached before hdlLayout, on which it depends.
    hdlKomm.SetKernComparer(nullptr);
    hdlKomm.SetKernHandle(nullptr);
    hdlAdresse.SetKernHandle(nullptr);
    hdlLayout.SetKernComparer(nullptr);
    hdlLayout.SetKernHandle(nullptr);
    hdlSprache.SetKernHandle(nullptr);
}

// The form can be shown again for another entry, so the finds of the last one are dropped. A timer
// shot still on its way then sees doubletsPending_ false and opens no dialog.
void TfrmAdresse::FormCreate() {
    TfrmUserEintrag::FormCreate();
    doublets_->Clear();
    doubletsPending_ = false;
}

// Gives nullptr when the form has no object or one of another class. Most handlers start with this
// call and return on nullptr.
TAdresseintrag* TfrmAdresse::GetAdresseintrag() { return dynamic_cast<TAdresseintrag*>(GetRootObject()); }

TAdressLayout* TfrmAdresse::CurrentLayout() { return dynamic_cast<TAdressLayout*>(ObjectOf(hdlLayout.GetCurrentElement())); }

// Goes by way of the layout, so the result follows the selected tab; nullptr when no layout is
// current.
TAdresse* TfrmAdresse::CurrentAddress() {
    TAdressLayout* layout = CurrentLayout();
    return layout ? layout->AdresseObject() : nullptr;
}

// Write right on one member of the entry shown; false when there is no entry, because Allowed
// refuses a null object.
bool TfrmAdresse::MayWrite(const std::string& member) { return Allowed(GetAdresseintrag(), 2, member); }

// The panel has to be laid out by a QGridLayout, since the cast is not checked. The free space
// moves down with the new row: for row 5 of pnlCustom2, which had the stretch so far, row 5 gets
// stretch 0 and row 6 gets 1, so the new field sits directly below the others.
void TfrmAdresse::PlaceInGrid(QWidget* panel, QWidget* caption, QWidget* control, int row) {
    auto* grid = static_cast<QGridLayout*>(panel->layout());
    grid->addWidget(caption, row, 0);
    grid->addWidget(control, row, 1);
    grid->setRowStretch(row, 0);
    grid->setRowStretch(row + 1, 1);
}

// Starts from the default dialogs and replaces each of the two on its own, so setting only Choose
// in the table leaves the default Confirm in use.
TPlzLookupDialogs TfrmAdresse::LookupDialogs() {
    TPlzLookupDialogs dialogs = DefaultPlzLookupDialogs(TKernSystem::DefaultSystem());
    if (Dialogs().Plz.Choose) dialogs.Choose = Dialogs().Plz.Choose;
    if (Dialogs().Plz.Confirm) dialogs.Confirm = Dialogs().Plz.Confirm;
    return dialogs;
}

// ------------------------------------------------------------ the renderers

void TfrmAdresse::BuildRenderers() {
    // Postcode and place: the shared text, the lookups when typed.
    for (TKernAsStringRenderer* renderer : {&PlzRenderer, &OrtRenderer}) {
        renderer->OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string& expression) {
            return xonRendererGetAsString(element, representation, expression, nullptr);
        };
        renderer->OnMayModify = [this](TKernElement* element, int32_t representation, const std::string& expression,
                                       TKernSubscriber* subscriber) {
            // After EditOwnAddressesOnly an address owned by another entry is shown but cannot be
            // changed. The flag is read at each question, so it also works for fields that were
            // bound before it was set.
            if (ownAddressesOnly_) {
                auto* address = dynamic_cast<TAdresse*>(ObjectOf(element));
                if (!address || address->ownerObject() != GetAdresseintrag()) return false;
            }
            return xonRendererMayModify(element, representation, expression, subscriber);
        };
        renderer->OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
            xonRendererSubscribe(element, representation, expression, subscriber);
        };
    }
    // The typed postcode is handed to PlzTyped together with its address instead of being written
    // straight to the member, because the lookup may have to ask the user through the dialogs
    // passed along.
    PlzRenderer.OnSetAsString = [this](TKernDirectElement* element, const std::string& value, int32_t,
                                       const std::string&) {
        if (auto* address = dynamic_cast<TAdresse*>(ObjectOf(element)))
            PlzTyped(address->GetKernSystem(), address, value, LookupDialogs());
    };
    // The same path for a typed place. An element without an address is ignored, so typing into an
    // empty form reaches no lookup.
    OrtRenderer.OnSetAsString = [this](TKernDirectElement* element, const std::string& value, int32_t,
                                       const std::string&) {
        if (auto* address = dynamic_cast<TAdresse*>(ObjectOf(element)))
            OrtTyped(address->GetKernSystem(), address, value, LookupDialogs());
    };

    // The salutations: the expansion shown; a plain template green and
    // editable, one with expressions read-only.
    rndBriefanrede.OnGetAsString = [](TKernDirectElement* element, int32_t representation,
                                      const std::string& expression) {
        // The field is bound to the template but shows the derived text: for "anredetemplate" the
        // string is read from "anrede".
        return xonRendererGetAsString(element, representation, DerivedSalutation(expression), nullptr);
    };
    rndBriefanrede.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                    TKernSubscriber* subscriber) {
        // Both are needed: the derived member for the text shown, and the template for the colour
        // and the read-only state, which depend on whether it holds a '%'.
        xonRendererSubscribe(element, representation, DerivedSalutation(expression), subscriber);
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
    rndBriefanrede.OnMayModify = [](TKernElement* element, int32_t representation, const std::string& expression,
                                    TKernSubscriber* subscriber) {
        // The answer depends on the content of the template, so a caller that passes a subscriber
        // is told when the template changes, and a field can turn from read-only to editable
        // without being rebuilt.
        if (subscriber) xonRendererSubscribe(element, representation, expression, subscriber);
        return xonRendererMayModify(element, representation, expression, subscriber) &&
               SalutationTemplate(element, expression).find('%') == std::string::npos;
    };
    // Writes to the bound expression, which is the template and not the derived text. Since only a
    // template without '%' is editable here, typing cannot overwrite one with expressions by its
    // expansion.
    rndBriefanrede.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t representation,
                                      const std::string& expression) {
        xonStringRendererSetAsString(element, value, representation, expression);
    };
    rndBriefanrede.OnSetFont = [](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string& expression) {
        if (ObjectOf(element) && SalutationTemplate(element, expression).find('%') == std::string::npos)
            font.Color = kPlainGreen;
    };

    // "Default?": whether the means is the entry's default of its kind.
    DefaultKommMittelRenderer.OnGetAsString = [this](TKernDirectElement* element, int32_t, const std::string&) {
        // The answer depends on the means and on the entry shown, so a grid with means of other
        // entries still judges each of them against this one.
        auto* means = dynamic_cast<TKommMittel*>(ObjectOf(element));
        return means ? KommDefaultText(means, GetAdresseintrag()) : std::string();
    };
    DefaultKommMittelRenderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string&,
                                               TKernSubscriber* subscriber) {
        // The text is computed and has no member of its own to watch. The means is therefore
        // subscribed to these five members whatever its kind, and a default that moves to another
        // means refreshes both rows.
        for (const char* member : {"fromdefaulttelefon", "fromdefaultmobile", "fromdefaultfax", "fromdefaultemail",
                                   "fromdefaulthomepage"})
            xonRendererSubscribe(element, representation, member, subscriber);
    };
    DefaultKommMittelRenderer.OnMayModify = [this](TKernElement* element, int32_t, const std::string&,
                                                   TKernSubscriber*) {
        // An element that holds no means, such as an empty row, is not editable in this column.
        auto* means = dynamic_cast<TKommMittel*>(ObjectOf(element));
        return means && KommDefaultMayModify(means, GetAdresseintrag());
    };
    DefaultKommMittelRenderer.OnSetAsString = [this](TKernDirectElement* element, const std::string& value, int32_t,
                                                     const std::string&) {
        if (auto* means = dynamic_cast<TKommMittel*>(ObjectOf(element))) SetKommDefault(means, GetAdresseintrag(), value);
    };

    // The fields of the postal address of a descendant that edits its own
    // addresses only (EditOwnAddressesOnly).
    rndOwnAdresse.OnGetAsString = PlzRenderer.OnGetAsString;
    // These are copies of the hooks as they stand now, so the hooks of PlzRenderer have to be
    // assigned earlier in this method. The copied rule includes the test of the owner.
    rndOwnAdresse.OnMayModify = PlzRenderer.OnMayModify;
    rndOwnAdresse.OnSubscribe = PlzRenderer.OnSubscribe;
    // Street, country and canton are stored as typed; the postcode and place lookups are left out
    // here.
    rndOwnAdresse.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t representation,
                                     const std::string& expression) {
        xonStringRendererSetAsString(element, value, representation, expression);
    };

    // The means of a union grid (ShowForeignKommMittel): the entry's own
    // green and editable, the others read-only.
    FontcolorRenderer.OnGetAsString = [](TKernDirectElement* element, int32_t representation,
                                         const std::string& expression) {
        if (dbmMultilizer()) return dbmMultilizer()->rndTranslate().GetAsString(element, representation, expression, nullptr);
        return xonRendererGetAsString(element, representation, expression, nullptr);
    };
    FontcolorRenderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                       TKernSubscriber* subscriber) {
        // Called for the subscription alone: the translating renderer registers the subscriber
        // while it works out the text, and the returned string is dropped.
        if (dbmMultilizer()) dbmMultilizer()->rndTranslate().GetAsString(element, representation, expression, subscriber);
        else xonRendererSubscribe(element, representation, expression, subscriber);
    };
    FontcolorRenderer.OnMayModify = [this](TKernElement* element, int32_t representation,
                                           const std::string& expression, TKernSubscriber* subscriber) {
        // Ownership is tested first; a means of another entry is refused without asking for the
        // right on its member.
        return OwnMeans(element) && xonRendererMayModify(element, representation, expression, subscriber);
    };
    // Copied from rndOwnAdresse, whose setter therefore has to be assigned before this line.
    FontcolorRenderer.OnSetAsString = rndOwnAdresse.OnSetAsString;
    FontcolorRenderer.OnSetFont = [this](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string&) {
        if (OwnMeans(element)) font.Color = kPlainGreen;
    };

    // Turns the yes/no member into a word: true gives "weiterleiten", false "verrechnen", both
    // translated. No setter is assigned, as the value is changed through the check box beside it.
    rndWeiterleiten.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        auto* entry = dynamic_cast<TAdresseintrag*>(ObjectOf(element));
        if (!entry) return std::string();
        return Translate(entry->AuslagenWeiterleitenMember()->GetAsBoolean() ? "weiterleiten" : "verrechnen");
    };
    rndWeiterleiten.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                     TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
}

// Compares object identity: a means is own when its entry is the very object the form shows. Both
// the colour and the editability in a union grid rest on this test.
bool TfrmAdresse::OwnMeans(TKernElement* element) {
    auto* means = dynamic_cast<TKommMittel*>(ObjectOf(element));
    return means && means->EintragObject() == GetAdresseintrag();
}

// For a descendant to call once the fields exist. The flag covers the postcode and the place,
// whose renderers read it; the other three fields have no renderer of their own and get one that
// applies the same test.
void TfrmAdresse::EditOwnAddressesOnly() {
    ownAddressesOnly_ = true;
    for (TKernStringFollowerController* field :
         {&edtAdresse->KernProperties(), &edtLand->KernProperties(), &edtKanton->KernProperties()})
        field->SetRenderer(&rndOwnAdresse);
}

// Switches the grid to a union of means, with an expression given by the descendant, and adds a
// legend for the two colours below it. A second call would add a second legend.
void TfrmAdresse::ShowForeignKommMittel(const std::string& expression, const char* foreignCaption) {
    hdlKomm.SetExpression(expression);
    TxonKernGrid& grid = xonKernGrid1->Grid();
    // Columns 1 to 3 are "Bezeichnung", "Mittel" and the number. Column 0 is the narrow fixed one,
    // and column 4, "Default?", keeps its own renderer. Any renderer set earlier on column 2 is
    // replaced here.
    for (int column = 1; column <= 3; ++column) grid.Columns().GetItem(column)->KernProperties().SetRenderer(&FontcolorRenderer);
    pnlLegende = new QWidget(pnlKomm);
    pnlLegende->setObjectName("pnlLegende");
    auto* legend = new QHBoxLayout(pnlLegende);
    legend->setContentsMargins(0, 0, 0, 0);
    auto* own = new QLabel(FormText("Eigene"), pnlLegende);
    own->setObjectName("lblEigene");
    QPalette green = own->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    own->setPalette(green);
    auto* foreign = new QLabel(FormText(foreignCaption), pnlLegende);
    foreign->setObjectName("lblFremde");
    legend->addWidget(own);
    legend->addWidget(foreign);
    legend->addStretch(1);
    pnlKomm->layout()->addWidget(pnlLegende);
}

// ---------------------------------------------------------- "Standard"

void TfrmAdresse::BuildStandard() {
    // Stacks the names panel, the postal addresses, the remark with the salutations, and the
    // means. They all sit on pnlStandard, so the destructor can remove every bound control of the
    // page with one delete.
    TKernElementHandle* root = &KernExpressionHandle;
    pnlStandard = new QWidget(tabStandard);
    pnlStandard->setObjectName("pnlStandard");
    auto* page = new QVBoxLayout(tabStandard);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(pnlStandard);
    auto* standard = new QVBoxLayout(pnlStandard);
    standard->setContentsMargins(4, 4, 4, 4);
    standard->setSpacing(4);
    pnlNamen = new QWidget(pnlStandard);
    pnlNamen->setObjectName("pnlNamen");
    // Empty on the base form and therefore hidden; a descendant puts its name fields in and shows
    // it.
    pnlNamen->hide();
    standard->addWidget(pnlNamen);

    // ---- upper panel: the postal addresses
    pnlLeft = new QWidget(pnlStandard);
    pnlLeft->setObjectName("pnlLeft");
    auto* upper = new QHBoxLayout(pnlLeft);
    upper->setContentsMargins(0, 0, 0, 0);
    auto* addressBox = new QWidget(pnlLeft);
    addressBox->setObjectName("pnlAdressen");
    auto* addressColumn = new QVBoxLayout(addressBox);
    addressColumn->setContentsMargins(0, 0, 0, 0);
    addressColumn->setSpacing(0);
    tabAdressen = new QTabBar(addressBox);
    tabAdressen->setObjectName("tabAdressen");
    tabAdressen->setExpanding(false);
    tabAdressen->setDrawBase(true);
    tabAdressen->setContextMenuPolicy(Qt::CustomContextMenu);
    addressColumn->addWidget(tabAdressen);
    auto* fields = new QWidget(addressBox);
    fields->setObjectName("pnlAdressFelder");
    addressColumn->addWidget(fields);
    {
        // These rows are bound to hdlAdresse, so the fields change with the selected tab, unlike
        // the rows on the root handle further down.
        TFormRows rows(fields, &hdlAdresse, shared_);
        auto* switcher = new QWidget(fields);
        auto* switchColumn = new QVBoxLayout(switcher);
        switchColumn->setContentsMargins(0, 0, 0, 0);
        switchColumn->setSpacing(2);
        btnAnsicht = SpeedButton(switcher, "btnAnsicht", "&Ansicht");
        btnLayout = SpeedButton(switcher, "btnLayout", "&Layout");
        auto* group = new QButtonGroup(switcher);
        // Makes "Ansicht" and "Layout" exclude each other. The button ">>" stays outside the group
        // because it opens a dialog and has no state.
        group->setExclusive(true);
        group->addButton(btnAnsicht);
        group->addButton(btnLayout);
        btnAnsicht->setChecked(true);
        btnEditLayout = new QPushButton(QStringLiteral(">>"), switcher);
        btnEditLayout->setObjectName("btnEditLayout");
        btnEditLayout->setToolTip(FormText("Druckvorlagen Adresse"));
        btnEditLayout->setFixedWidth(60);
        switchColumn->addWidget(btnAnsicht);
        switchColumn->addWidget(btnLayout);
        switchColumn->addWidget(btnEditLayout);
        switchColumn->addStretch(1);
        rows.Caption("Adresse:", 0, 0);
        memAdresse = rows.Memo("memAdresse", "adressText", 0, 1, 84, 3);
        // The rows bind their controls to hdlAdresse, but the formatted text belongs to the
        // layout. The memo is therefore moved to hdlLayout, on which "adressText" and later
        // "adressLayout" are evaluated.
        memAdresse->Binding().SetKernHandle(&hdlLayout);
        // The start state has to match the checked "Ansicht" button: formatted text, read-only,
        // without a frame. btnAnsichtClick and btnLayoutClick switch these three together.
        memAdresse->SetReadOnly(true);
        memAdresse->setFrameShape(QFrame::NoFrame);
        rows.Grid()->addWidget(switcher, 0, 4);
        edtAdresse = rows.Memo("edtAdresse", "adresse", 1, 1, 48, 3);
        edtPLZ = rows.Edit("edtPLZ", "plz", &PlzRenderer, false, 2, 1);
        edtPLZ->setFixedWidth(70);
        rows.Caption("PLZ:", 2, 0);
        rows.Caption("Ort:", 2, 2);
        edtOrt = rows.Edit("edtOrt", "ort", &OrtRenderer, false, 2, 3, 2);
        rows.Caption("Land:", 3, 0);
        edtLand = rows.Edit("edtLand", "land", static_cast<TKernRenderer*>(nullptr), false, 3, 1);
        edtLand->setFixedWidth(70);
        rows.Caption("Kanton/State:", 3, 2);
        edtKanton = rows.Edit("edtKanton", "kanton", static_cast<TKernRenderer*>(nullptr), false, 3, 3, 2);
        rows.Grid()->setColumnStretch(3, 1);
        // Lets eventFilter see the double clicks on these two fields, which open the postcode
        // list.
        for (TKernEdit* edit : {edtPLZ, edtOrt}) edit->installEventFilter(this);
    }
    upper->addWidget(addressBox, 3);
    auto* side = new QWidget(pnlLeft);
    side->setObjectName("pnlZusatz");
    {
        TFormRows rows(side, root, shared_);
        rows.Caption("Zusatz:", 0, 0);
        edtZusatz = rows.Memo("edtZusatz", "zusatz", 0, 1, 0);
        rows.Caption("Aktiv:", 1, 0);
        chkAktiv = rows.Check("chkAktiv", "", "aktiv", 1, 1);
        rows.Grid()->setRowStretch(0, 1);
        rows.Grid()->setContentsMargins(6, 24, 0, 6);
    }
    upper->addWidget(side, 2);
    standard->addWidget(pnlLeft);

    mnuAdressTab = new QMenu(this);
    mnuAdressTab->setObjectName("mnuAdressTab");
    itmNeueAdresse = mnuAdressTab->addAction(FormText("neue Adresse anlegen..."));
    itmNeueAdresse->setObjectName("itmNeueAdresse");
    itmBezeichnung = mnuAdressTab->addAction(FormText("Bezeichnung bearbeiten..."));
    itmBezeichnung->setObjectName("itmBezeichnung");
    itmAdresseLoeschen = mnuAdressTab->addAction(FormText("Adresse löschen"));
    itmAdresseLoeschen->setObjectName("itmAdresseLoeschen");
    // Kept in a member because the popup hides the separator together with "Als Standard
    // definieren"; otherwise a line would remain at the end of the menu.
    sepStandard = mnuAdressTab->addSeparator();
    itmAlsStandard = mnuAdressTab->addAction(FormText("Als Standard definieren"));
    itmAlsStandard->setObjectName("itmAlsStandard");
    connect(itmNeueAdresse, &QAction::triggered, this, [this] { RunReported([this] { itmNeueAdresseClick(); }); });
    connect(itmBezeichnung, &QAction::triggered, this, [this] { RunReported([this] { itmBezeichnungClick(); }); });
    connect(itmAdresseLoeschen, &QAction::triggered, this,
            [this] { RunReported([this] { itmAdresseLoeschenClick(); }); });
    connect(itmAlsStandard, &QAction::triggered, this, [this] { RunReported([this] { itmAlsStandardClick(); }); });
    connect(tabAdressen, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Without the write right on the owned addresses there is no menu.
        if (!MayWrite("ownedadressen")) return;
        // Beside the tabs tabAt gives -1. LayoutOfTab turns that into no layout, so at most the
        // item for a new address is offered.
        RunReported([this, at] { mnuAdressTabPopup(tabAdressen->tabAt(at)); });
        mnuAdressTab->popup(tabAdressen->mapToGlobal(at));
    });
    connect(tabAdressen, &QTabBar::currentChanged, this, [this](int index) {
        // Adding, removing and selecting tabs from code also raises this signal. While the query
        // refills the bar the flag holds it back, or a half-filled bar would move the current
        // layout.
        if (!fillingTabs_) RunReported([this, index] { tabAdressenChange(index); });
    });
    connect(btnAnsicht, &QToolButton::clicked, this, [this] { RunReported([this] { btnAnsichtClick(); }); });
    connect(btnLayout, &QToolButton::clicked, this, [this] { RunReported([this] { btnLayoutClick(); }); });
    connect(btnEditLayout, &QPushButton::clicked, this, [this] { RunReported([this] { btnEditLayoutClick(); }); });

    // ---- middle panel: remark and salutations
    auto* middle = new QWidget(pnlStandard);
    middle->setObjectName("pnlMitte");
    auto* middleRow = new QHBoxLayout(middle);
    middleRow->setContentsMargins(0, 0, 0, 0);
    auto* remark = new QWidget(middle);
    remark->setObjectName("pnlBemerkung");
    {
        TFormRows rows(remark, root, shared_);
        rows.Grid()->setContentsMargins(6, 0, 6, 0);
        rows.Caption("Bemerkung:", 0, 0);
        memBemerkung = rows.Memo("bemerkung", "bemerkung", 0, 1, 0);
        rows.Grid()->setColumnStretch(1, 1);
    }
    auto* salutations = new QWidget(middle);
    salutations->setObjectName("pnlAnrede");
    {
        TFormRows rows(salutations, root, shared_);
        rows.Grid()->setContentsMargins(6, 0, 6, 0);
        rows.Caption("Anrede:", 0, 0);
        edtAnrede = rows.Edit("edtAnrede", "anredetemplate", &rndBriefanrede, false, 0, 1);
        rows.Caption("Briefanrede:", 1, 0);
        edtBriefanrede = rows.Edit("edtBriefanrede", "briefanredetemplate", &rndBriefanrede, false, 1, 1);
        for (TKernEdit* edit : {edtAnrede, edtBriefanrede}) {
            edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
            // Taken into a constant so that the handler can keep the answer by value; one method
            // then serves both salutation fields.
            const bool brief = edit == edtBriefanrede;
            edit->OnButtonClick = [this, brief] { RunReported([this, brief] { btnAnredeClick(brief); }); };
        }
        rows.Caption("Grussformel:", 2, 0);
        edtGrussformel = rows.Edit("edtGrussformel", "grussformel", static_cast<TKernRenderer*>(nullptr), false, 2, 1);
        rows.Caption("Titel:", 3, 0);
        edtTitel = rows.Edit("edtTitel", "titel", static_cast<TKernRenderer*>(nullptr), false, 3, 1);
        rows.Caption("Sprache:", 4, 0);
        cbxSprache = rows.LinkCombo("cbxSprache", "sprache", "", &hdlSprache, "", {{"", 150}}, 4, 1);
        rows.Caption("Betreuer:", 5, 0);
        edtBetreuer = rows.ObjectEdit("edtBetreuer", nullptr, "betreuer", nullptr, 5, 1);
        // The object is passed by reference and replaced only when something was picked, so
        // closing the list keeps the present value.
        edtBetreuer->Rules().OnSelectObject = [](TKernObject*& object) {
            if (TKernObject* picked = Dialogs().SelectFromList("projektbearbeiter->select(aktiv)", true)) object = picked;
        };
        lblGeschlecht = rows.Caption("Geschlecht:", 6, 0);
        auto* gender = new QWidget(salutations);
        gender->setObjectName("pnlGeschlecht");
        auto* genderRow = new QHBoxLayout(gender);
        genderRow->setContentsMargins(0, 0, 0, 0);
        rbWeiblich = new QRadioButton(FormText("weiblich"), gender);
        rbWeiblich->setObjectName("rbWeiblich");
        rbMaennlich = new QRadioButton(FormText("männlich"), gender);
        rbMaennlich->setObjectName("rbMaennlich");
        genderRow->addWidget(rbWeiblich);
        genderRow->addWidget(rbMaennlich);
        genderRow->addStretch(1);
        rows.Grid()->addWidget(gender, 6, 1);
        rows.Grid()->setColumnStretch(1, 1);
        rows.Grid()->setRowStretch(7, 1);
        // Connected to clicked and not to toggled: Qt does not raise clicked for setChecked, so
        // the query can set the buttons without writing the value back to the entry.
        for (QRadioButton* button : {rbWeiblich, rbMaennlich})
            connect(button, &QRadioButton::clicked, this, [this] { RunReported([this] { rbGeschlechtClick(); }); });
    }
    middleRow->addWidget(remark, 1);
    middleRow->addWidget(salutations, 1);
    standard->addWidget(middle);

    // ---- lower panel: the communication means
    pnlKomm = new QWidget(pnlStandard);
    pnlKomm->setObjectName("pnlKomm");
    auto* komm = new QVBoxLayout(pnlKomm);
    komm->setContentsMargins(6, 0, 6, 0);
    xonKernGrid1 = new TKernObjectGrid(pnlKomm, "xonKernGrid1");
    xonKernGrid1->setObjectName("xonKernGrid1");
    xonKernGrid1Editing = new TKernGridCellEditing(xonKernGrid1->View());
    xonKernGrid1Editing->setObjectName("xonKernGrid1Editing");
    {
        TxonKernGrid& grid = xonKernGrid1->Grid();
        grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing | goTabs);
        grid.DefaultRowHeight = 17;
        grid.SetShowSummary(false);
        // A narrow column without title or expression, fixed by SetFixedCols(1) below. It shifts
        // the data columns, which start at index 1.
        grid.AddColumn()->SetWidth(11);
        struct Column {
            const char* title;
            const char* expression;
            int width;
        };
        xongrid::TKernGridColumn* column = nullptr;
        // The order matters beyond this loop: the combo is attached to column 2,
        // ShowForeignKommMittel recolours columns 1 to 3, and the descendants translate column 2.
        // After the loop the variable still points at the last column, "Default?".
        for (const Column& c : {Column{"Bezeichnung", "bezeichnung", 150}, Column{"Mittel", "typ", 110},
                                Column{"Nummer / Adresse / URL", "zieladresse", 260}, Column{"Default?", "", 60}}) {
            column = grid.AddColumn();
            column->Title().SetCaption(Translate(c.title));
            column->KernProperties().SetExpression(c.expression);
            column->SetWidth(c.width);
        }
        // The last one: "Default?".
        column->KernProperties().SetRenderer(&DefaultKommMittelRenderer);
        column->SetAlignment(TKernAlignment::Center);
        grid.SetFixedCols(1);
        // One combo serves the whole column. It starts hidden and is handed to the cell editing,
        // which works with it in column 2.
        cmbKommMittelTyp = new TKernCombo(xonKernGrid1, "cmbKommMittelTyp");
        cmbKommMittelTyp->setObjectName("cmbKommMittelTyp");
        {
            TxonKernCombo& rules = cmbKommMittelTyp->Combo();
            rules.KernProperties().SetExpression("");
            rules.SetLinkExpression("typ");
            rules.Columns().Add()->KernProperties().SetExpression("internerTyp");
            rules.Columns().GetItem(0)->SetWidth(30);
            rules.Columns().Add()->KernProperties().SetExpression("bezeichnung");
            rules.Columns().GetItem(1)->SetWidth(120);
            rules.Style = TxonKernComboStyle::csIncSearch;
            rules.Loaded();
            // The kinds are looked up from the system object and not from the entry. Without the
            // module the combo has no lookup source.
            if (dbmQOR()) rules.SetLookupHandle(&dbmQOR()->hdlQorSystem);
            rules.SetLookupExpression("kommmitteltyp->orderby(idx)");
        }
        cmbKommMittelTyp->hide();
        xonKernGrid1Editing->SetColumnCombo(2, cmbKommMittelTyp);
        // New rows are created by the form, because this takes a check of the right and a link to
        // the entry shown.
        xonKernGrid1Editing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) { return xonKernGrid1NewAtEnd(); };
        grid.OnSetOrder = [this](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
            // The comparer is taken off while its expression and order change, so the list is
            // sorted once with the finished settings and not after each of them. With coNone it
            // stays off and the list returns to its own order.
            hdlKomm.SetKernComparer(nullptr);
            if (order == coNone) return;
            KommMittelComparer.SetExpression(expression);
            KommMittelComparer.SetOrder(order);
            hdlKomm.SetKernComparer(&KommMittelComparer);
        };
        grid.SetKernHandle(&hdlKomm);
        grid.SetAddMode(TxonAddMode::amPermanent);
    }
    xonKernGrid1->setMinimumHeight(110);
    komm->addWidget(xonKernGrid1);
    standard->addWidget(pnlKomm, 1);

    mnuKomm = new QMenu(this);
    mnuKomm->setObjectName("mnuKomm");
    itmKommLoeschen = mnuKomm->addAction(FormText("Eintrag löschen"));
    itmKommLoeschen->setObjectName("itmKommLoeschen");
    itmEMail = mnuKomm->addAction(FormText("EMail senden"));
    itmEMail->setObjectName("itmEMail");
    itmHomepage = mnuKomm->addAction(FormText("Homepage aufrufen"));
    itmHomepage->setObjectName("itmHomepage");
    itmAnrufen = mnuKomm->addAction(FormText("Nummer anrufen"));
    itmAnrufen->setObjectName("itmAnrufen");
    itmNormalisieren = mnuKomm->addAction(FormText("Nummern normalisieren..."));
    itmNormalisieren->setObjectName("itmNormalisieren");
    itmNormalisiert = mnuKomm->addAction(FormText("Normalisiert"));
    itmNormalisiert->setObjectName("itmNormalisiert");
    // A line of information and no command: mnuKommPopup writes the normalized number into its
    // text, and it stays disabled.
    itmNormalisiert->setEnabled(false);
    connect(itmKommLoeschen, &QAction::triggered, this, [this] { RunReported([this] { itmKommLoeschenClick(); }); });
    connect(itmEMail, &QAction::triggered, this, [this] { RunReported([this] { itmEMailClick(); }); });
    connect(itmHomepage, &QAction::triggered, this, [this] { RunReported([this] { itmHomepageClick(); }); });
    connect(itmAnrufen, &QAction::triggered, this, [this] { RunReported([this] { itmAnrufenClick(); }); });
    connect(itmNormalisieren, &QAction::triggered, this, [this] { RunReported([this] { itmNormalisierenClick(); }); });
    xonKernGrid1->View().setContextMenuPolicy(Qt::CustomContextMenu);
    // Below the last row rowAt gives -1; KommMittelAt then returns nullptr and all items stay
    // hidden. The position refers to the viewport of the view, so that is also the widget that
    // maps it to the screen.
    connect(&xonKernGrid1->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        mnuKommPopup(KommMittelAt(xonKernGrid1->View().rowAt(at.y())));
        mnuKomm->popup(xonKernGrid1->View().viewport()->mapToGlobal(at));
    });
}

// ------------------------------------------------------- "Weitere Info"

void TfrmAdresse::BuildWeitereInfo() {
    TKernElementHandle* root = &KernExpressionHandle;
    // A widget can have only one layout, so an existing one is reused. The cast is not checked: a
    // layout already on the panel has to be a box layout.
    auto* custom = pnlCustomFields->layout() ? static_cast<QBoxLayout*>(pnlCustomFields->layout())
                                             : new QHBoxLayout(pnlCustomFields);
    pnlCustom1 = new QWidget(pnlCustomFields);
    pnlCustom1->setObjectName("pnlCustom1");
    {
        TFormRows rows(pnlCustom1, root, shared_);
        rows.Caption("Alias:", 0, 0);
        rows.Edit("edtAlias", "alias", static_cast<TKernRenderer*>(nullptr), false, 0, 1);
        rows.Caption("MwSt-Nummer:", 1, 0);
        rows.Edit("edtMwstNr", "mwstnr", static_cast<TKernRenderer*>(nullptr), false, 1, 1);
        rows.Caption("Bankverbindung:", 2, 0);
        rows.Memo("bankverbindung", "bankverbindung", 2, 1, 60);
        rows.Grid()->setColumnStretch(1, 1);
        rows.Grid()->setRowStretch(3, 1);
    }
    pnlCustom2 = new QWidget(pnlCustomFields);
    pnlCustom2->setObjectName("pnlCustom2");
    {
        TFormRows rows(pnlCustom2, root, shared_);
        // Kept in a member because the company form changes this caption to the founding date.
        lblGeburtsdatum = rows.Caption("Geburtsdatum:", 0, 0);
        rows.Edit("edtGeburtsdatum", "geburtsdatum", static_cast<TKernRenderer*>(nullptr), false, 0, 1);
        rows.Caption("Stellung:", 1, 0);
        rows.Edit("edtStellung", "stellung", static_cast<TKernRenderer*>(nullptr), false, 1, 1);
        rows.Caption("Kunden-Nr:", 2, 0);
        rows.Edit("edtKundenNr", "kundennr", static_cast<TKernRenderer*>(nullptr), false, 2, 1)
            ->setToolTip(FormText("Unsere Kunden-Nummer"));
        rows.Caption("Referenznummer:", 3, 0);
        rows.Edit("edtReferenz", "referenz", static_cast<TKernRenderer*>(nullptr), false, 3, 1);
        // Caption and edit are kept because the person form hides both and puts its own number in
        // the row below.
        lblLieferantenNr = rows.Caption("Lieferanten-Nr:", 4, 0);
        edtLieferantenNr =
            rows.Edit("edtLieferantenNr", "lieferantennr", static_cast<TKernRenderer*>(nullptr), false, 4, 1);
        edtLieferantenNr->setToolTip(FormText("Unsere Lieferanten-Nummer"));
        rows.Grid()->setColumnStretch(1, 1);
        // Row 5 takes up the free space until a descendant uses it; PlaceInGrid then hands the
        // stretch on to row 6.
        rows.Grid()->setRowStretch(5, 1);
    }
    custom->addWidget(pnlCustom1);
    custom->addWidget(pnlCustom2);
}

// ------------------------------------------------------------ "Vorgaben"

void TfrmAdresse::BuildVorgaben() {
    TKernElementHandle* root = &KernExpressionHandle;
    // Created without a parent; insertTab makes the page control its owner. The destructor still
    // deletes it early, as its controls are bound to handles of this form.
    tabVorgaben = new QWidget;
    tabVorgaben->setObjectName("tabVorgaben");
    // Placed directly after the keywords page: with that page at index 2 the new one gets 3. If it
    // were not in the control, indexOf would give -1 and the page would go to the front.
    PageControl->insertTab(PageControl->indexOf(tabStichworte) + 1, tabVorgaben, FormText("Vorgaben"));
    auto* page = new QVBoxLayout(tabVorgaben);
    auto* debi = new QGroupBox(FormText("Debitoren Buchhaltung"), tabVorgaben);
    debi->setObjectName("grpDebitoren");
    {
        TFormRows rows(debi, root, shared_);
        rows.Grid()->setColumnMinimumWidth(0, 220);
        rows.Caption("Zahlungstyp (für VESR Angaben):", 0, 0);
        edtZahlungstyp = rows.ObjectEdit("edtZahlungstyp", nullptr, "zahlungstyp", nullptr, 0, 1);
        edtZahlungstyp->Rules().OnSelectObject = [](TKernObject*& object) {
            // A cancelled list and an object of another class both give nullptr here, and the
            // field keeps its value.
            if (auto* picked = dynamic_cast<TZahlungsTyp*>(Dialogs().SelectFromList("zahlungstyp->select(aktiv)", true)))
                object = picked;
        };
        rows.Caption("Personenkonto Debitoren:", 1, 0);
        edtPersonenkonto = rows.Edit("edtPersonenkonto", "personenkonto", static_cast<TKernRenderer*>(nullptr), false, 1, 1);
        edtPersonenkonto->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edtPersonenkonto->OnButtonClick = [this] { RunReported([this] { edtPersonenkontoButtonClick(); }); };
        rows.Caption("Zahlungskonditionen:", 2, 0);
        edtDebiKondition = rows.ObjectEdit("edtDebiKondition", nullptr, "debikondition", "CascStringRenderer", 2, 1);
        edtDebiKondition->Rules().OnSelectObject = [](TKernObject*& object) {
            // The expression already orders by code, so the list is asked not to sort; the selects
            // without an order pass true instead.
            if (auto* picked =
                    dynamic_cast<TDebiKondition*>(Dialogs().SelectFromList("debikondition->orderby(code)", false)))
                object = picked;
        };
        rows.Grid()->setColumnStretch(1, 1);
    }
    auto* kredi = new QGroupBox(FormText("Kreditoren Buchhaltung"), tabVorgaben);
    kredi->setObjectName("grpKreditoren");
    {
        TFormRows rows(kredi, root, shared_);
        rows.Grid()->setColumnMinimumWidth(0, 220);
        rows.Caption("Personenkonto Kreditoren:", 0, 0);
        edtKrediCode = rows.Edit("edtKrediCode", "kredicode", static_cast<TKernRenderer*>(nullptr), false, 0, 1, 2);
        edtKrediCode->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edtKrediCode->OnButtonClick = [this] { RunReported([this] { edtKrediCodeButtonClick(); }); };
        rows.Caption("Verrechnungsart für Auslagen:", 1, 0);
        // The label shows "auslagenweiterleiten" as a word, while the check box edits the separate
        // member "xAuslagenWeiterleiten" and may also stand grayed, a third state beside yes and
        // no.
        lblWeiterleiten = rows.Value("lblWeiterleiten", "auslagenweiterleiten", &rndWeiterleiten, false, 1, 1);
        chkWeiterleiten = rows.Check("chkWeiterleiten", "weiterleiten?", "xAuslagenWeiterleiten", 1, 2);
        chkWeiterleiten->AllowGrayed = true;
        rows.Caption("Zahlungskonditionen:", 2, 0);
        edtKrediKondition =
            rows.ObjectEdit("edtKrediKondition", nullptr, "kredikondition", "CascStringRenderer", 2, 1, 2);
        edtKrediKondition->Rules().OnSelectObject = [](TKernObject*& object) {
            if (auto* picked =
                    dynamic_cast<TKrediKondition*>(Dialogs().SelectFromList("kredikondition->orderby(code)", false)))
                object = picked;
        };
        rows.Grid()->setColumnStretch(1, 1);
    }
    page->addWidget(debi);
    page->addWidget(kredi);
    page->addStretch(1);
}

// ---------------------------------------------------------- the layout tabs

TAdressLayout* TfrmAdresse::LayoutOfTab(int index) {
    // Tabs carry no pointer to their layout, only their position. This holds as long as the
    // captions come in the order of SortedLayouts. A negative index or one past the end, such as 2
    // with two layouts, gives nullptr.
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry || index < 0) return nullptr;
    const std::vector<TAdressLayout*> layouts = SortedLayouts(entry);
    return index < static_cast<int>(layouts.size()) ? layouts[static_cast<size_t>(index)] : nullptr;
}

// Finds the position by the object, since the handle works with an index into its own list. A null
// layout or one that is not in the list leaves the current one as it is. The tab bar is not
// touched here; it follows through the query.
void TfrmAdresse::SelectLayout(TAdressLayout* layout) {
    TKernList* list = hdlLayout.GetList();
    if (!list || !layout) return;
    for (int i = 0; i < list->Count(); ++i)
        if (ObjectOf(list->GetElement(i)) == layout) {
            hdlLayout.SetCurrentIndex(i);
            return;
        }
}

void TfrmAdresse::queLayoutTabsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    // Null on a plain reevaluation: the contents are then read again and the subscriptions made
    // earlier stay in force.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) {
        // Another entry makes all the subscriptions below obsolete, so this change asks for new
        // ones. A change of the current layout needs only a new run.
        KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        hdlLayout.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestReevaluate);
    }
    TAdresseintrag* entry = GetAdresseintrag();
    std::vector<std::string> captions;
    TAdressLayout* current = nullptr;
    if (entry) {
        if (watch) {
            // An added or removed layout changes which labels have to be watched in the loop
            // below, so it asks for a resubscription; a new default only changes the order and the
            // captions.
            entry->AdresslayoutsMember()->DefaultSubscribe(watch, RequestResubscribe);
            entry->DefaultAdresseMember()->DefaultSubscribe(watch, RequestReevaluate);
            TKernMultiLink* layouts = entry->AdresslayoutsMember();
            for (int i = 0; i < layouts->Count(); ++i)
                if (TKernObject* layout = layouts->GetKernObject(i))
                    layout->SubscribeToExpression("adresse.bezeichnung", watch, false);
        }
        // An entry that has layouts but no default gets one here, and that layout is selected. An
        // entry without layouts is left alone and ends up with no tabs.
        if (!entry->DefaultAdresseObject() && entry->AdresslayoutsMember()->Count() > 0)
            SelectLayout(EnsureDefaultLayout(entry));
        // Read after the default has been settled, so that the captions and the current layout
        // already take it into account.
        captions = LayoutTabCaptions(entry);
        current = CurrentLayout();
    }
    // Both buttons lead to a change of the layout, so they need a current layout and the write
    // right on its text.
    const bool mayEdit = current && Allowed(current, 2, "adresslayout");
    btnLayout->setEnabled(mayEdit);
    btnEditLayout->setEnabled(mayEdit);
    // Held until the selection below is done, so that none of the tab signals raised here reaches
    // tabAdressenChange.
    fillingTabs_ = true;
    // Existing tabs are reused: three captions on two tabs rename both and add one, while one
    // caption on three tabs renames the first and removes the others from the end.
    for (size_t i = 0; i < captions.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index < tabAdressen->count())
            tabAdressen->setTabText(index, ToQString(captions[i]));
        else
            tabAdressen->addTab(ToQString(captions[i]));
    }
    while (tabAdressen->count() > static_cast<int>(captions.size())) tabAdressen->removeTab(tabAdressen->count() - 1);
    // Stays -1 when there is no current layout or it is not among the sorted ones; the bar then
    // keeps the selection Qt gave it.
    int selected = -1;
    if (entry && current) {
        const std::vector<TAdressLayout*> layouts = SortedLayouts(entry);
        for (size_t i = 0; i < layouts.size(); ++i)
            if (layouts[i] == current) selected = static_cast<int>(i);
    }
    if (selected >= 0) tabAdressen->setCurrentIndex(selected);
    fillingTabs_ = false;
}

// Runs for a change made by the user. Selecting the layout moves the handle, and the address
// fields and the query follow from there.
void TfrmAdresse::tabAdressenChange(int index) { SelectLayout(LayoutOfTab(index)); }

void TfrmAdresse::btnAnsichtClick() {
    // Pending edits first, so that the formatted address shows them.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // The memo stays bound to the layout; only the expression changes, from the editable layout
    // text back to the formatted address.
    memAdresse->KernProperties().SetExpression("adressText");
    memAdresse->SetReadOnly(true);
    memAdresse->setFrameShape(QFrame::NoFrame);
    btnAnsicht->setChecked(true);
}

// The counterpart of btnAnsichtClick on the same memo. Expression, read-only state and frame have
// to change together, or the formatted address would accept typing.
void TfrmAdresse::btnLayoutClick() {
    memAdresse->KernProperties().SetExpression("adressLayout");
    memAdresse->SetReadOnly(false);
    memAdresse->setFrameShape(QFrame::StyledPanel);
    // After a click the button is checked already; setting it here keeps the state right when the
    // method is called from code.
    btnLayout->setChecked(true);
}

void TfrmAdresse::btnEditLayoutClick() {
    TAdressLayout* layout = CurrentLayout();
    if (!layout) return;
    // A cancelled chooser returns nullptr and the layout stays unchanged.
    if (TAdressmuster* muster = Dialogs().ChooseTemplate(window(), layout)) layout->ApplyAdressMuster(muster);
}

void TfrmAdresse::mnuAdressTabPopup(int tabIndex) {
    // Remembered because the menu items run later, when the mouse is no longer over the tab. The
    // tab need not be the selected one.
    tabUnderMouse_ = tabIndex;
    TAdresseintrag* entry = GetAdresseintrag();
    itmNeueAdresse->setVisible(MayWrite("adresslayouts"));
    // Hidden before the early return, so that a click beside the tabs does not show items left
    // over from the last popup.
    for (QAction* item : {itmBezeichnung, itmAdresseLoeschen, sepStandard, itmAlsStandard}) item->setVisible(false);
    TAdressLayout* layout = LayoutOfTab(tabIndex);
    if (!entry || !layout) return;
    TAdresse* address = layout->AdresseObject();
    TAdressLayout* standard = entry->DefaultAdresseObject();
    TAdresse* standardAddress = standard ? standard->AdresseObject() : nullptr;
    // An entry can show an address that it does not own. Such an address cannot be renamed from
    // here, and its item reads "entfernen" in place of "löschen".
    const bool own = OwnsLayoutAddress(entry, layout);
    itmBezeichnung->setVisible(own && Allowed(address, 2, "bezeichnung"));
    // Compares the addresses and not the layouts: a second layout on the address of the default is
    // refused as well. The default address thus cannot be deleted through this menu.
    itmAdresseLoeschen->setVisible(address != standardAddress && Allowed(address, 4));
    itmAdresseLoeschen->setText(FormText(own ? "Adresse löschen" : "Adresse entfernen"));
    const bool mayDefault = address != standardAddress && MayWrite("defaultadresse");
    sepStandard->setVisible(mayDefault);
    itmAlsStandard->setVisible(mayDefault);
}

void TfrmAdresse::itmNeueAdresseClick() {
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry) return;
    // The menu item goes by the right on "adresslayouts", while creating an address also takes the
    // right to create and to write the owned addresses. The exception ends in RunReported, as the
    // handler is called through it.
    if (!TBusinessClassesRoot::CheckCreate(TAdresse::StaticClass(), BusinessSession()) || !MayWrite("ownedadressen"))
        throw ExonBusinessRuleError(entry, "NewAddressLayout", nullptr,
                                    Translate("keine Berechtigung zum Erzeugen einer neuen Adresse"));
    std::string label;
    if (!Dialogs().Prompt(window(), Translate("Zusätzliche Adresse"),
                          Translate("Bitte geben Sie eine Bezeichnung für die neue Adresse an:"), label))
        return;
    TAdressLayout* layout = NewAddressLayout(entry, label);
    // Makes the new address current, so that its empty fields can be filled in at once.
    SelectLayout(layout);
}

void TfrmAdresse::itmBezeichnungClick() {
    TAdressLayout* layout = LayoutOfTab(tabUnderMouse_);
    TAdresse* address = layout ? layout->AdresseObject() : nullptr;
    if (!address) return;
    // The prompt starts with the present label, and it is written back only after a confirmed
    // prompt.
    std::string label = address->BezeichnungMember()->GetAsString();
    if (!Dialogs().Prompt(window(), Translate("Zusätzliche Adresse"),
                          Translate("Bitte geben Sie eine Bezeichnung für die neue Adresse an:"), label))
        return;
    address->BezeichnungMember()->SetAsString(label);
}

void TfrmAdresse::itmAdresseLoeschenClick() {
    TAdresseintrag* entry = GetAdresseintrag();
    TAdressLayout* layout = LayoutOfTab(tabUnderMouse_);
    if (!entry || !layout) return;
    TAdresse* address = layout->AdresseObject();
    // Asked again here to word the question the same way as the menu item. An address that is
    // missing appears with an empty name.
    const bool own = OwnsLayoutAddress(entry, layout);
    const std::string question =
        Format(Translate(own ? "Wollen Sie die Adresse '%s' wirklich löschen?" : "Wollen Sie die Adresse '%s' wirklich entfernen?"),
               {address ? address->BezeichnungMember()->GetAsString() : std::string()});
    if (GetGuiHelper()->MsgBox(question, "", {TMsgButtons::OkCancel, TMsgIcon::Question, 0}) != TMsgAnswer::Ok) return;
    // Reached only after OK. The tab disappears through the query, which watches the list of
    // layouts.
    DeleteLayout(entry, layout);
}

void TfrmAdresse::itmAlsStandardClick() {
    TAdresseintrag* entry = GetAdresseintrag();
    TAdressLayout* layout = LayoutOfTab(tabUnderMouse_);
    if (!entry || !layout) return;
    entry->SetDefaultAdresseObject(layout);
    // A new default can change the order of the tabs. Selecting the layout by its object keeps it
    // current wherever its tab ends up.
    SelectLayout(layout);
}

void TfrmAdresse::PlzListDblClick(QWidget* control) {
    // The right is asked before the list opens, so that nobody picks a postcode that could not be
    // stored.
    if (!MayWrite("PLZ")) return;
    TPlzEintrag* chosen = Dialogs().ChoosePlz(TKernSystem::DefaultSystem());
    // Read after the list has closed, so the choice goes to the address that is current then. A
    // cancelled list gives nullptr and changes nothing.
    TAdresse* address = CurrentAddress();
    if (chosen && address && dynamic_cast<TKernEdit*>(control)) ApplyPlzEintrag(address, chosen);
}

bool TfrmAdresse::eventFilter(QObject* watched, QEvent* event) {
    // Only double clicks on the two fields are taken. Returning true ends the event here, so the
    // field does not also select a word; everything else goes on to the base form.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == edtPLZ || watched == edtOrt)) {
        auto* control = static_cast<QWidget*>(watched);
        RunReported([this, control] { PlzListDblClick(control); });
        return true;
    }
    return TfrmUserEintrag::eventFilter(watched, event);
}

// -------------------------------------------------------- the salutations

void TfrmAdresse::btnAnredeClick(bool briefanrede) {
    // The way to edit a template with expressions, since the field itself is read-only for it. The
    // right is checked on the template that belongs to the button pressed.
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry || !MayWrite(briefanrede ? "briefanredetemplate" : "anredetemplate")) return;
    TxonString* target = briefanrede ? entry->BriefanredeTemplateMember() : entry->AnredeTemplateMember();
    const std::string text =
        Dialogs().EditSalutation(window(), Translate(briefanrede ? "Briefanrede bearbeiten" : "Anrede bearbeiten"),
                                 nullptr, target->GetAsString());
    // An unchanged text is not written, so closing the editor without a change does not mark the
    // entry as modified.
    if (text != target->GetAsString()) target->SetAsString(text);
}

void TfrmAdresse::queGeschlechtMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Made before the test for an entry, so an empty form is still told when one arrives; that
    // change then subscribes to the new entry's member.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry) return;
    if (watch) entry->IsMaleMember()->DefaultSubscribe(watch, RequestReevaluate);
    const bool male = entry->IsMaleMember()->GetAsBoolean();
    // Both buttons are set, so the result does not depend on the state the last entry left behind.
    rbMaennlich->setChecked(male);
    rbWeiblich->setChecked(!male);
}

void TfrmAdresse::rbGeschlechtClick() {
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry) return;
    if (!MayWrite("ismale")) {
        // Qt has already moved the check mark when this runs. Without the right the buttons are
        // put back to the stored value, or they would show something that is not in the entry.
        const bool male = entry->IsMaleMember()->GetAsBoolean();
        rbMaennlich->setChecked(male);
        rbWeiblich->setChecked(!male);
        return;
    }
    entry->IsMaleMember()->SetAsBoolean(rbMaennlich->isChecked());
}

// ---------------------------------------------------- communication means

TKommMittel* TfrmAdresse::KommMittelAt(int row) {
    // A row of the view is taken as the index into the list of hdlKomm, which is sorted by the
    // same handle. The empty row for a new means lies past the end and gives nullptr, as does -1.
    TKernList* list = hdlKomm.GetList();
    if (!list || row < 0 || row >= list->Count()) return nullptr;
    return dynamic_cast<TKommMittel*>(ObjectOf(list->GetElement(row)));
}

// Returns the element for the new row, or nullptr when there is no entry. A missing right raises
// an error, so the user learns why no row appears.
TKernElement* TfrmAdresse::xonKernGrid1NewAtEnd() {
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry) return nullptr;
    if (!MayWrite("kommMittel"))
        throw EGuiError(Translate("Keine Berechtigung zum Anlegen von Kommunikationsmitteln"));
    auto* means = dynamic_cast<TKommMittel*>(ExecuteCreateObjectCommand("KommMittel", nullptr));
    // Linked right after its creation: the means belongs to the entry only through this link, and
    // the grid lists what belongs to the entry.
    if (means) means->SetEintragObject(entry);
    return means;
}

void TfrmAdresse::mnuKommPopup(TKommMittel* means) {
    // Cleared first, so that a menu opened beside the rows does not leave the commands pointing at
    // the means of the last popup.
    kommUnderMouse_ = nullptr;
    for (QAction* item : {itmKommLoeschen, itmEMail, itmHomepage, itmAnrufen, itmNormalisieren, itmNormalisiert})
        item->setVisible(false);
    if (!means) return;
    try {
        kommUnderMouse_ = means;
        TKommMittelTyp* type = means->TypObject();
        // The letter decides which commands fit: "E" offers mail, "H" the homepage, and "T", "M"
        // and "F" dialling. A means without a kind gives an empty letter and offers none of these.
        const std::string letter = type ? type->InternerTypMember()->GetAsString() : "";
        // A means of another entry, as a union grid can show it, cannot be deleted from here even
        // with the delete right on it.
        itmKommLoeschen->setVisible(means->EintragObject() == GetAdresseintrag() && Allowed(means, 4));
        itmEMail->setVisible(letter == "E");
        itmHomepage->setVisible(letter == "H");
        // Dialling also needs an extension that can do it. The normalized number and the
        // normalizing command depend on the same condition, the command on the write right as
        // well.
        const bool dial = (letter == "T" || letter == "M" || letter == "F") && ExtensionManager::HasDialExtension();
        itmAnrufen->setVisible(dial);
        itmNormalisiert->setVisible(dial);
        if (dial)
            itmNormalisiert->setText(
                ToQString(Format(Translate("Eingehend:%s"), {means->NormalizedZielMember()->GetAsString()})));
        itmNormalisieren->setVisible(dial && Allowed(means, 2, "normalizedZiel"));
    } catch (const std::exception&) {
        // A menu that cannot be prepared shows what it has.
    }
}

void TfrmAdresse::itmKommLoeschenClick() {
    if (!kommUnderMouse_) return;
    if (GetGuiHelper()->MsgBox(Translate("Möchten Sie dieses Kommunikationsmittel wirklich löschen?"), "",
                               {TMsgButtons::YesNo, TMsgIcon::Question, 0}) != TMsgAnswer::Yes)
        return;
    // The member is cleared before the delete, so that no later command can reach the deleted
    // object; the local copy is used for the call itself.
    TKommMittel* means = kommUnderMouse_;
    kommUnderMouse_ = nullptr;
    means->Delete();
}

void TfrmAdresse::itmEMailClick() {
    // The stored address is turned into a mail link, and the operating environment is asked to
    // open it through the GUI helper.
    if (kommUnderMouse_) GetGuiHelper()->ExecuteUrl(MailUrl(kommUnderMouse_->ZieladresseMember()->GetAsString()));
}

void TfrmAdresse::itmHomepageClick() {
    if (!kommUnderMouse_) return;
    // The test below is made on the completed address, which is also the one that is opened, and
    // not on the stored text.
    const std::string url = HomepageUrl(kommUnderMouse_->ZieladresseMember()->GetAsString());
    // Only a web address: a stored "file:" or other scheme opens nothing.
    if (!IsWebUrl(url)) throw EGuiError(Format(Translate("Die Adresse %s wird nicht geöffnet."), {url}));
    GetGuiHelper()->ExecuteUrl(url);
}

void TfrmAdresse::itmAnrufenClick() {
    if (kommUnderMouse_) kommUnderMouse_->Call();
}

// Does not depend on the means under the mouse, although the menu offers the command only for a
// number that can be dialled.
void TfrmAdresse::itmNormalisierenClick() { Dialogs().Normalize(window()); }

// ----------------------------------------------------------- the accounts

void TfrmAdresse::edtPersonenkontoButtonClick() {
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry || !MayWrite("PERSONENKONTO")) return;
    // The present account is passed in as the starting value, and the returned text is written
    // back without a further test.
    entry->PersonenkontoMember()->SetAsString(
        app::Debitoren::ChooseDebitor(entry->PersonenkontoMember()->GetAsString(), entry));
}

void TfrmAdresse::edtKrediCodeButtonClick() {
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry || !MayWrite("KREDICODE")) return;
    // The wait cursor lasts for the call of the extension and ends with the scope, also when the
    // call throws.
    app::TWaitCursorScope wait;
    // The extension gets the present code and returns the chosen one as a variant, which is stored
    // as text.
    const Variant code =
        CallExtension(ExtensionManager::GetKredi(), "SelectKreditor", {Variant(entry->KrediCodeMember()->GetAsString())});
    entry->KrediCodeMember()->SetAsString(code.AsString());
}

// ------------------------------------------------------ the duplicate check

void TfrmAdresse::SubscribeDoubletMembers(TKernSubscriber*) {}

// Adds no finds on the base form; the descendants fill the list with the search for their own
// kind.
void TfrmAdresse::FindDoublets(TKernObjectList&) {}

void TfrmAdresse::queDoubletsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    if (resubscribe) {
        // Another object in the form asks for a new round of subscriptions, because the watched
        // members belong to the entry. This one is made even while the form is empty.
        KernExpressionHandle.GetValueElement()->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
        if (GetAdresseintrag()) SubscribeDoubletMembers(subscriber);
    }
    // A run without an entry is no opening of one; a form shown again for
    // another entry opens that one.
    TAdresseintrag* entry = GetAdresseintrag();
    if (!entry) return;
    // Compares the object with the one of the last run. Going from entry A to entry B rearms the
    // check for B, while a changed name within B does not; the first entry is only recorded.
    if (entry != checkedEntry_) {
        if (checkedEntry_) doubletCheck_.Rearm();
        checkedEntry_ = entry;
    }
    // The finds are left in the member list, and the flag tells the timer that they have not been
    // shown. The timer is needed because a modal dialog must not open within a query.
    if (doubletCheck_.Run(*doublets_)) {
        doubletsPending_ = true;
        tmrDoubletsDlg->start();
    }
}

void TfrmAdresse::tmrDoubletsDlgTimer() {
    tmrDoubletsDlg->stop();
    if (!doubletsPending_) return;
    // Cleared before the dialog opens: it runs an event loop of its own, and a second timer shot
    // in it must not open the same finds again.
    doubletsPending_ = false;
    Dialogs().ShowDoublets(window(), *doublets_);
}

TFormClass AdresseFormClass() { return ProvidedFormClass<TfrmAdresse>(); }

}  // namespace kalmor
