#include "gui/business/activities/frmAktivitaetList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "business/common/BusinessCommands.h"
#include "business/common/CmdFactory.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "gui/business/activities/AktivitaetRules.h"
#include "gui/business/activities/FieldRows.h"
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
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, pnlTop);
    pnlTop->hide();
    connect(cmbAktivitaetPend, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([this, index] { cmbAktivitaetPendChange(index); }); });
    connect(btnOpenDokpfad, &QToolButton::clicked, this, [this] { Guarded([this] { btnOpenDokpfadClick(); }); });
}

TfrmAktivitaetList::~TfrmAktivitaetList() {
    chkShowAll->Binding().SetKernHandle(nullptr);
    edtTermin->Binding().SetKernHandle(nullptr);
}

void TfrmAktivitaetList::FormCreate() {
    TProvidedFrm<TfrmQorKernGridList>::FormCreate();
    edtTermin->SetDate(BisTerminVorgabe());
}

std::vector<TDesignColumn> TfrmAktivitaetList::DesignColumns() {
    return {Column("typ", "Typ", 64),           Column("kontaktart", "Kontaktart", 64),
            Column("datum", "Datum", 64),       Column("erfasser", "Erfasser", 90),
            Column("termin", "Termin", 64),     Column("zustaendig", "Zuständig", 90),
            Column("projekt", "Projekt", 110),  Column("phase", "Phase", 64),
            Column("adresseintrag", "Kontakt", 110), Column("titel", "Titel", 200)};
}

void TfrmAktivitaetList::SetRootObject(TKernObject* root) {
    if (auto* container = dynamic_cast<TContainer*>(root)) container->RefreshEintraege();
    btnOpenDokpfad->setVisible(root && root->ClassType() == TAktivitaetenContainer::StaticClass());
    TProvidedFrm<TfrmQorKernGridList>::SetRootObject(root);
    if (!permanentAddRow_) theGrid->Grid().SetAddMode(TxonAddMode::amNone);
    if (auto* aktivitaeten = dynamic_cast<TAktivitaetenContainer*>(root)) {
        chkShowAll->Binding().SetElement(aktivitaeten);
        edtTermin->Binding().SetElement(aktivitaeten);
        pnlTop->show();
        aktivitaeten->FilteredMember()->SetAsBoolean(true);
        FillTypen();
    } else {
        chkShowAll->Binding().SetElement(nullptr);
        edtTermin->Binding().SetElement(nullptr);
        pnlTop->hide();
        if (auto* sql = dynamic_cast<TSqlLinkContainer*>(root)) sql->FilteredMember()->SetAsBoolean(false);
    }
}

std::vector<TAktivitaetsTyp*> TfrmAktivitaetList::Typen() {
    std::vector<TAktivitaetsTyp*> types;
    TKernObject* root = GetRootObject();
    TKernSystem* system = root ? root->GetKernSystem() : nullptr;
    if (!system) return types;
    TKernIndirectElement result;
    if (!TryEvaluateOcl(system, "aktivitaetstyp->orderby(bezeichnung)", &result)) return types;
    if (auto* list = dynamic_cast<TKernObjectList*>(result.GetHeldValue()))
        for (int i = 0; i < list->Count(); ++i)
            if (auto* typ = dynamic_cast<TAktivitaetsTyp*>(list->GetKernObject(i))) types.push_back(typ);
    return types;
}

void TfrmAktivitaetList::FillTypen() {
    auto* container = dynamic_cast<TAktivitaetenContainer*>(GetRootObject());
    fillingTypen_ = true;
    cmbAktivitaetPend->clear();
    cmbAktivitaetPend->addItem(QString());
    int selected = 0, index = 1;
    TKernObject* current = container ? container->typFilterMember()->GetKernObject() : nullptr;
    for (TAktivitaetsTyp* typ : Typen()) {
        cmbAktivitaetPend->addItem(ToQString(typ->BezeichnungMember()->GetAsString()));
        if (typ == current) selected = index;
        ++index;
    }
    cmbAktivitaetPend->setCurrentIndex(selected);
    fillingTypen_ = false;
}

void TfrmAktivitaetList::cmbAktivitaetPendChange(int index) {
    if (fillingTypen_) return;
    auto* container = dynamic_cast<TAktivitaetenContainer*>(GetRootObject());
    if (!container) return;
    if (index <= 0) {
        container->typFilterMember()->SetKernObject(nullptr);
        return;
    }
    const std::vector<TAktivitaetsTyp*> types = Typen();
    if (index - 1 >= static_cast<int>(types.size())) return;
    container->typFilterMember()->SetKernObject(types[index - 1]);
    container->FilteredMember()->SetAsBoolean(true);
}

void TfrmAktivitaetList::btnOpenDokpfadClick() { OpenParentDokPfad(GetRootObject()); }

void OpenParentDokPfad(TKernObject* root) {
    auto* container = dynamic_cast<TLinkContainer*>(root);
    if (!container) return;
    std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand("CMDOPENDOKPFAD");
    if (!command) return;
    if (auto* kern = dynamic_cast<TCmdKern*>(command.get())) kern->SetElement(container->GetParent());
    command->Execute();
}

TfrmAktivitaetListOffen::TfrmAktivitaetListOffen() {
    setObjectName("frmAktivitaetListOffen");
    permanentAddRow_ = false;
}

TfrmAktivitaetstypList::TfrmAktivitaetstypList() { setObjectName("frmAktivitaetstypList"); }

std::vector<TDesignColumn> TfrmAktivitaetstypList::DesignColumns() { return {Column("bezeichnung", "Bezeichnung", 384)}; }

TFormClass AktivitaetListFormClass() { return ProvidedFormClass<TfrmAktivitaetList>(); }
TFormClass AktivitaetListOffenFormClass() { return ProvidedFormClass<TfrmAktivitaetListOffen>(); }
TFormClass AktivitaetstypListFormClass() { return ProvidedFormClass<TfrmAktivitaetstypList>(); }

}  // namespace kalmor
