/*
 * Builds the grid form that lists activities, with its cell editors and two alternative filter
 * panels, and two smaller lists beside it. The constructor creates all controls once;
 * SetRootObject then decides from the kind of root which panel is visible, what its controls are
 * bound to and whether filtering is on. The chosen type is not kept in the form: TypFilter finds
 * the reference in the root container, FillTypen shows it in a combo and TypChosen writes it back.
 * Both combos share that path and the flag fillingTypen_, which tells refilling from a user's
 * choice.
 */
#include "gui/business/activities/frmAktivitaetList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/BusinessCommands.h"
#include "business/common/CmdFactory.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "gui/business/activities/AktivitaetRules.h"
#include "gui/business/activities/FieldRows.h"
#include "gui/business/activities/frmAktivitaet.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "gui/platform/Guarded.h"
#include "kern/KernMember.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

using fieldrows::Column;

}  // namespace

TfrmAktivitaetList::TfrmAktivitaetList() {
    setObjectName("frmAktivitaetList");
    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 2, 4, 2);
    // Both controls start without a handle, because SetRootObject gives them the container as
    // their element and takes it away again for other roots.
    chkShowAll = fieldrows::AppliedCheckBox(pnlTop, "chkShowAll", "Alle anzeigen (sonst nur unerledigte)", "showAll",
                                            nullptr);
    edtTermin = fieldrows::Bound<TXonKernDatePickerEdit>(pnlTop, "edtTermin", "bisTermin", nullptr);
    edtTermin->setFixedWidth(120);
    edtTermin->SetShowCheckBox(true);
    cmbAktivitaetPend = new QComboBox(pnlTop);
    cmbAktivitaetPend->setObjectName("cmbAktivitaetPend");
    cmbAktivitaetPend->setMinimumWidth(160);
    top->addWidget(chkShowAll);
    top->addSpacing(12);
    top->addWidget(new QLabel(Tr("bis Termin"), pnlTop));
    top->addWidget(edtTermin);
    top->addSpacing(12);
    top->addWidget(new QLabel(Tr("Aktivitätstyp"), pnlTop));
    top->addWidget(cmbAktivitaetPend);
    top->addStretch(1);
    // The panel goes above everything the base form has laid out. The cast is unchecked, so the
    // base form's layout must be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, pnlTop);
    pnlTop->hide();
    connect(cmbAktivitaetPend, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([this, index] { cmbAktivitaetPendChange(index); }); });
    connect(btnOpenDokpfad, &QToolButton::clicked, this, [this] { Guarded([this] { btnOpenDokpfadClick(); }); });
    auto* lblAktivitaet = new QLabel(Tr("Aktivitätstyp"), pnlDateFilter);
    lblAktivitaet->setObjectName("lblAktivitaet");
    // This panel is placed by coordinates, not by a layout: the label ends at 472 + 84 = 556 and
    // the combo starts at 558 and ends at 728. A wider label text needs both geometries changed.
    lblAktivitaet->setGeometry(472, 6, 84, 18);
    cmbAktivitaet = new QComboBox(pnlDateFilter);
    cmbAktivitaet->setObjectName("cmbAktivitaet");
    cmbAktivitaet->setGeometry(558, 3, 170, 24);
    connect(cmbAktivitaet, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([this, index] { cmbAktivitaetChange(index); }); });
    pnlDateFilter->hide();

    QWidget* view = &theGrid->View();
    TdbmQOR* module = dbmQOR();
    fieldrows::FollowSpaceOf(hdlSystem, "hdlSystem", &hdlContainer);
    TKernElementHandle* system = &hdlSystem;
    hdlValueSetKontaktart.SetName("hdlValueSetKontaktart");
    hdlValueSetKontaktart.SetValueSetName("KontaktArt");
    hdlValueSetKontaktart.Sorted = true;
    if (module) hdlValueSetKontaktart.SetKernHandle(&module->hdlQorSystem);
    // The list is built last, after the value set name, the sorting and the system handle have
    // been set.
    hdlValueSetKontaktart.BuildValueList();
    cmbTyp = NewColumnCombo(view, "cmbTyp", system, "aktivitaetstyp", {{"self", 200}});
    cmbKontaktart = NewColumnCombo(view, "cmbKontaktart", &hdlValueSetKontaktart, "", {{"self", 150}});
    cmbBearbeiterAktiv =
        NewColumnCombo(view, "cmbBearbeiterAktiv", module ? &module->hdlBearbeiterAktiv : nullptr, "", {{"self", 200}});
    cmbProjektAll = NewColumnCombo(view, "cmbProjektAll", system, "qorsession->first.projekteaktiv.list",
                                   {{"self", 120}, {"beschrieb", 190}, {"betreffend", 186}});
    // The three columns need 120 + 190 + 186 = 496, so the drop-down is made wide enough to show
    // them side by side, whatever the width of the cell.
    cmbProjektAll->Combo().DropDownWidth = 500;
    // The expression starts at the activity of the row, so the phases offered depend on the
    // project already chosen there.
    cmbPhase->Combo().SetLookupExpression("projekt.allephasen.list->oclAsType(Projektphase)->select(aktiv)");
    edtKontakt = new TKernLinkEdit(view, "edtKontakt");
    edtKontakt->setObjectName("edtKontakt");
    edtKontakt->hide();
    edtKontakt->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtKontakt->SetShowRemoveButton(true);
    edtKontakt->Rules().OnSelectObject = [](TKernObject*& object) {
        // The parameter is a reference to the object to be linked. If the search returns nothing,
        // or something other than a TAdresseintrag, it keeps its incoming value.
        if (auto* address = dynamic_cast<TAdresseintrag*>(TfrmAktivitaet::ChooseAddress()(Translate("Adresse wählen"), nullptr)))
            object = address;
    };
}

TfrmAktivitaetList::~TfrmAktivitaetList() {
    // Qt deletes the child widgets only in the QWidget destructor, after the handle members of
    // this class are gone. The controls must therefore let go of their handles here, while those
    // still exist.
    fieldrows::ReleaseColumnCombos(*this);
    chkShowAll->Binding().SetKernHandle(nullptr);
    edtTermin->Binding().SetKernHandle(nullptr);
}

void TfrmAktivitaetList::FormCreate() {
    TProvidedFrm<TfrmProjektEintragList>::FormCreate();
    edtTermin->SetDate(BisTerminVorgabe());
}

// The last argument names the cell editor and must match the name given to the control in the
// constructor, so rename both together. One employee combo serves both erfasser and zustaendig.
std::vector<TDesignColumn> TfrmAktivitaetList::DesignColumns() {
    return {Column("typ", "Typ", 90, "cmbTyp"),
            Column("kontaktart", "Kontaktart", 74, "cmbKontaktart"),
            Column("datum", "Datum", 78),
            Column("erfasser", "Erfasser", 90, "cmbBearbeiterAktiv"),
            Column("termin", "Termin", 78),
            Column("zustaendig", "Zuständig", 90, "cmbBearbeiterAktiv"),
            Column("projekt", "Projekt", 110, "cmbProjektAll"),
            Column("phase", "Phase", 64, "cmbPhase"),
            Column("adresseintrag", "Kontakt", 130, "edtKontakt"),
            Column("titel", "Titel", 200)};
}

void TfrmAktivitaetList::SetRootObject(TKernObject* root) {
    // The entries are refreshed before the base class receives the root. A null root fails every
    // cast below and ends with both panels hidden and the filter off.
    if (auto* container = dynamic_cast<TContainer*>(root)) container->RefreshEintraege();
    btnOpenDokpfad->setVisible(root && root->ClassType() == TAktivitaetenContainer::StaticClass());
    // This must come before the FillTypen calls, since TypFilter and Typen read the root back
    // through GetRootObject.
    TProvidedFrm<TfrmProjektEintragList>::SetRootObject(root);
    if (!permanentAddRow_) theGrid->Grid().SetAddMode(TxonAddMode::amNone);
    if (auto* aktivitaeten = dynamic_cast<TAktivitaetenContainer*>(root)) {
        pnlDateFilter->hide();
        chkShowAll->Binding().SetElement(aktivitaeten);
        edtTermin->Binding().SetElement(aktivitaeten);
        pnlTop->show();
        SetFilterActive(true);
        FillTypen(cmbAktivitaetPend);
    } else {
        chkShowAll->Binding().SetElement(nullptr);
        edtTermin->Binding().SetElement(nullptr);
        pnlTop->hide();
        auto* wrapper = dynamic_cast<TWrapperLinkContainer*>(root);
        auto* role = wrapper ? dynamic_cast<TWrapperLinkRolle*>(wrapper->RolleObject()) : nullptr;
        // The role's value has three states: null means no date filter panel at all, while true
        // and false both show the panel and only set whether the filter starts on.
        if (role && !role->DefaultFilteredMember()->IsNull()) {
            pnlDateFilter->show();
            SetFilterActive(role->DefaultFilteredMember()->GetAsBoolean());
            FillTypen(cmbAktivitaet);
        } else {
            pnlDateFilter->hide();
            SetFilterActive(false);
        }
    }
    // The date boxes keep their ticks when the root changes, so the new container's flag is
    // brought into line with them.
    UpdateDateFilter();
}

// A date filter container filters by date while a date box is ticked.
void TfrmAktivitaetList::UpdateDateFilter() {
    auto* dated = dynamic_cast<TDateFilterContainer*>(GetRootObject());
    if (!dated) return;
    const bool byDate = chkEinzelnerTag->isChecked() || chkDatumsintervall->isChecked();
    // Writes only on a difference, so showing a list does not modify a container that already
    // agrees. A null flag counts as different and becomes an explicit true or false.
    if (dated->dateFilterMember()->IsNull() || dated->dateFilterMember()->GetAsBoolean() != byDate)
        dated->dateFilterMember()->SetAsBoolean(byDate);
}

void TfrmAktivitaetList::DateBoxChanged() {
    UpdateDateFilter();
    // Either a ticked date box or a chosen type is enough to keep the filter on; item 0 is the
    // empty one and does not count.
    SetFilterActive(chkEinzelnerTag->isChecked() || chkDatumsintervall->isChecked() || cmbAktivitaet->currentIndex() > 0);
}

std::vector<TAktivitaetsTyp*> TfrmAktivitaetList::Typen() {
    std::vector<TAktivitaetsTyp*> types;
    TKernObject* root = GetRootObject();
    TKernSystem* system = root ? root->GetKernSystem() : nullptr;
    if (!system) return types;
    TKernIndirectElement result;
    // If the evaluation fails the result is empty, and the combo then offers just its empty item.
    if (!TryEvaluateOcl(system, "aktivitaetstyp->orderby(bezeichnung)", &result)) return types;
    if (auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue()))
        for (int i = 0; i < list->Count(); ++i)
            if (auto* typ = dynamic_cast<TAktivitaetsTyp*>(list->GetKernObject(i))) types.push_back(typ);
    return types;
}

TKernObjectReference* TfrmAktivitaetList::TypFilter() {
    TKernObject* root = GetRootObject();
    if (auto* aktivitaeten = dynamic_cast<TAktivitaetenContainer*>(root)) return aktivitaeten->typFilterMember();
    if (auto* dated = dynamic_cast<TDateFilterContainer*>(root)) return dated->typFilterMember();
    return nullptr;
}

void TfrmAktivitaetList::FillTypen(QComboBox* combo) {
    TKernObjectReference* filter = TypFilter();
    // Clearing and filling a QComboBox emits currentIndexChanged. Without the flag, adding the
    // first item would reach TypChosen with index 0 and erase the container's filter before it is
    // read below.
    fillingTypen_ = true;
    combo->clear();
    combo->addItem(QString());
    // Position 0 is the empty item, so types count from 1: with types A, B, C and a filter on B,
    // selected becomes 2. Without a filter it stays 0.
    int selected = 0, index = 1;
    TKernObject* current = filter ? filter->GetKernObject() : nullptr;
    for (TAktivitaetsTyp* typ : Typen()) {
        combo->addItem(ToQString(typ->BezeichnungMember()->GetAsString()));
        if (typ == current) selected = index;
        ++index;
    }
    combo->setCurrentIndex(selected);
    fillingTypen_ = false;
}

void TfrmAktivitaetList::cmbAktivitaetPendChange(int index) { TypChosen(index); }
void TfrmAktivitaetList::cmbAktivitaetChange(int index) { TypChosen(index); }

// The empty item clears the type filter and leaves the filter switch as it
// is; a type filters by that type.
void TfrmAktivitaetList::TypChosen(int index) {
    if (fillingTypen_) return;
    TKernObjectReference* filter = TypFilter();
    if (!filter) return;
    // Also covers -1, which Qt reports when a combo has no current item.
    if (index <= 0) {
        filter->SetKernObject(nullptr);
        return;
    }
    const std::vector<TAktivitaetsTyp*> types = Typen();
    // The types are evaluated afresh and may be fewer than when the combo was filled. With three
    // types, index 3 picks types[2] and index 4 is ignored.
    if (index - 1 >= static_cast<int>(types.size())) return;
    filter->SetKernObject(types[index - 1]);
    SetFilterActive(true);
}

void TfrmAktivitaetList::btnOpenDokpfadClick() { OpenParentDokPfad(GetRootObject()); }

void OpenParentDokPfad(TKernObject* root) {
    auto* container = dynamic_cast<TLinkContainer*>(root);
    if (!container) return;
    std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand("CMDOPENDOKPFAD");
    if (!command) return;
    // The element has to be set before Execute, as it tells the command which entry to work on.
    if (auto* kern = dynamic_cast<TCmdKern*>(command.get())) kern->SetElement(container->GetParent());
    command->Execute();
}

TfrmAktivitaetListOffen::TfrmAktivitaetListOffen() {
    setObjectName("frmAktivitaetListOffen");
    // SetRootObject reads this flag on each call and switches the grid's add mode off, so setting
    // it once here is enough.
    permanentAddRow_ = false;
}

std::vector<TDesignColumn> TfrmAktivitaetListOffen::DesignColumns() {
    // Starts from the inherited columns and swaps just the project editor, so changes to the base
    // list carry over. The match is on the expression "projekt", which must stay the same in both
    // places.
    std::vector<TDesignColumn> columns = TfrmAktivitaetList::DesignColumns();
    for (TDesignColumn& column : columns)
        if (column.Expression == "projekt") column.Control = "cmbProjekt";
    return columns;
}

TfrmAktivitaetstypList::TfrmAktivitaetstypList() { setObjectName("frmAktivitaetstypList"); }

std::vector<TDesignColumn> TfrmAktivitaetstypList::DesignColumns() { return {Column("bezeichnung", "Bezeichnung", 384)}; }

TFormClass AktivitaetListFormClass() { return ProvidedFormClass<TfrmAktivitaetList>(); }
TFormClass AktivitaetListOffenFormClass() { return ProvidedFormClass<TfrmAktivitaetListOffen>(); }
TFormClass AktivitaetstypListFormClass() { return ProvidedFormClass<TfrmAktivitaetstypList>(); }

}  // namespace kalmor
