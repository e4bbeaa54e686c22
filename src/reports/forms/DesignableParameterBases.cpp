/*
 * Gives report forms their parameters as variables for expressions. The constructors create
 * attributes and declare them once; later setters change the attribute's value in place, so the
 * variable need not be declared again. In a screen run the defaults are set first, then the
 * question starts from the current values or from today's date, and a refused question calls
 * CancelReport. The cross table form goes further: its answer creates helper objects in the object
 * space, offers them to the layout through a handle and deletes them with the form.
 */
#include "reports/forms/DesignableParameterBases.h"

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "base/Text.h"
#include "platform/DateTime.h"
#include "reports/forms/DesignableReports.h"
#include "reports/service/ReportService.h"

namespace kalmor {

namespace {

// Counts months from 0 so that the year can be carried by division. December plus 1 gives 12,
// hence one year on and month 0, January.
TDateTime FirstOfMonth(TDateTime day, int monthsAhead) {
    const DateParts d = DecodeDate(day);
    int month = d.Month - 1 + monthsAhead;
    // Integer division rounds towards zero, so a negative month is lowered by 11 first. January
    // minus 1 gives -1, and (-1 - 11) / 12 is -1: the previous year. The next line turns the -1
    // into 11, December.
    int year = d.Year + (month >= 0 ? month / 12 : (month - 11) / 12);
    month = ((month % 12) + 12) % 12;
    return EncodeDate(year, month + 1, 1);
}

// An attribute of the object space's type of that name, so that the
// variable holding it has its type; untyped without an object space.
template <class T>
std::unique_ptr<T> NewAttribute(const char* typeName) {
    if (TKernSystem* system = TKernSystem::FindDefaultSystem())
        if (TKernValueTypeInfo* type = system->GetSystemTypeInfo()->GetAttributeTypeInfoByName(typeName)) {
            std::unique_ptr<TKernDirectElement> element(type->NewDirectElementWithType(nullptr));
            // Released only after the cast has shown the element to be a T; otherwise the smart
            // pointer destroys it and the untyped attribute below is used.
            if (dynamic_cast<T*>(element.get())) return std::unique_ptr<T>(static_cast<T*>(element.release()));
        }
    return std::make_unique<T>(nullptr);
}

}  // namespace

// ------------------------------------------------------------- periods

TrbVonBisBase::TrbVonBisBase()
    : vonDatum_(NewAttribute<TBADate>("Date")), bisDatum_(NewAttribute<TBADate>("Date")) {
    DefineVariable("varVonDatum", vonDatum_.get());
    DefineVariable("varBisDatum", bisDatum_.get());
}

TrbVonBisBase::~TrbVonBisBase() = default;

TDateTime TrbVonBisBase::VonDatum() const { return vonDatum_->GetAsDate(); }
TDateTime TrbVonBisBase::BisDatum() const { return bisDatum_->GetAsDate(); }

void TrbVonBisBase::SetPeriod(TDateTime from, TDateTime to) {
    vonDatum_->SetAsDate(from);
    bisDatum_->SetAsDate(to);
}

void TrbVonBisBase::SetDefaultParameters() {
    promptCaption_ = "Datumsintervall";
    // The last day is the first of the next month less one day, which needs no table of month
    // lengths: in February 2024 it is 1 March less 1, the 29th.
    SetPeriod(FirstOfMonth(Today(), 0), FirstOfMonth(Today(), 1) - 1);
}

void TrbVonBisBase::AskParameters() {
    // The dialog works on copies, so a cancelled question leaves the period as it was.
    TDateTime from = VonDatum(), to = BisDatum();
    if (!Prompts().AskPeriod("Periode", Translate(promptCaption_), from, to)) {
        CancelReport();
        return;
    }
    SetPeriod(from, to);
}

void TrbVonBisJahr::SetDefaultParameters() {
    promptCaption_ = "Jahr auswählen";
    const int year = DecodeDate(Today()).Year;
    SetPeriod(EncodeDate(year, 1, 1), EncodeDate(year, 12, 31));
}

void TrbVonBisJahr::AskParameters() {
    // The question starts from the current year, whatever period is set at that moment.
    int32_t year = DecodeDate(Today()).Year;
    const bool confirmed = Prompts().AskYear("Jahr", Translate(promptCaption_), year);
    // The dialog may have changed the year before it was cancelled, so it is put back. The period
    // is then set ahead of CancelReport and covers the whole current year even in a cancelled run.
    if (!confirmed) year = DecodeDate(Today()).Year;
    SetPeriod(EncodeDate(year, 1, 1), EncodeDate(year, 12, 31));
    if (!confirmed) CancelReport();
}

void TrbVonBisLastMonth::SetDefaultParameters() {
    promptCaption_ = "Datumsintervall";
    // On 15 January 2024 this gives 1 December 2023 to 31 December 2023.
    SetPeriod(FirstOfMonth(Today(), -1), FirstOfMonth(Today(), 0) - 1);
}

// Sets no caption either, so promptCaption_ keeps what it held.
void TrbVonBisNoMonth::SetDefaultParameters() { SetPeriod(0, 0); }

// ------------------------------------------------------ project types

TrbFaktVorschBase::TrbFaktVorschBase()
    : auftrag_(NewAttribute<TBABoolean>("Boolean")),
      intern_(NewAttribute<TBABoolean>("Boolean")),
      produkt_(NewAttribute<TBABoolean>("Boolean")) {
    DefineVariable("varAuftrag", auftrag_.get());
    DefineVariable("varIntern", intern_.get());
    DefineVariable("varProdukt", produkt_.get());
}

TrbFaktVorschBase::~TrbFaktVorschBase() = default;

void TrbFaktVorschBase::SetDefaultParameters() { SetPeriod(0, 0); }

void TrbFaktVorschBase::AskParameters() {
    TDateTime from = VonDatum(), to = BisDatum();
    std::string projectType;
    if (!Prompts().AskPeriodProjectType("Periode", Translate(promptCaption_), from, to, projectType)) {
        CancelReport();
        return;
    }
    SetPeriod(from, to);
    // An answer that is no object id, or that no ProjektTyp has, arrives as nullptr, and
    // SetProjectType then switches all three flags on.
    SetProjectType(ProjectTypeOfId(projectType));
}

TKernObject* TrbFaktVorschBase::ProjectTypeOfId(const std::string& id) {
    // Only an object id goes into the expression.
    if (!IsObjectIdText(id)) return nullptr;
    TKernIndirectElement result;
    GetOclEngine().Evaluate("ProjektTyp.allInstances->select(kernid=" + id + ")->first", nullptr, nullptr, false, &result);
    TKernElement* value = result.GetHeldValue();
    // The result may hold a reference to the object or the object itself, so both are tried. When
    // nothing was found, the casts give nullptr.
    if (auto* reference = dynamic_cast<TKernObjectReference*>(value)) return reference->GetKernObject();
    return dynamic_cast<TKernObject*>(value);
}

bool TrbFaktVorschBase::Auftrag() const { return auftrag_->GetAsBoolean(); }
bool TrbFaktVorschBase::Intern() const { return intern_->GetAsBoolean(); }
bool TrbFaktVorschBase::Produkt() const { return produkt_->GetAsBoolean(); }

void TrbFaktVorschBase::SetProjectType(TKernObject* projectType) {
    // Without a chosen project type the variable has no object to take its type from. Passing the
    // class type keeps varProjekttyp typed, so expressions that use its members can still be
    // checked.
    TKernMetaElement* type = nullptr;
    if (TKernSystem* system = TKernSystem::FindDefaultSystem())
        type = system->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("ProjektTyp");
    // Declared again on every call, because here the value is the object itself and not an
    // attribute that can be changed in place.
    DefineVariable("varProjekttyp", projectType, type);
    std::string id;
    if (projectType)
        if (TKernMember* entry = projectType->FindMemberByName("EintragID")) id = entry->GetStringRepresentation(1);
    // No project type sets all three flags. A type with the id "ProjekttypUnproduktiv" sets
    // varIntern alone, and one with another id, or without an EintragID member, sets none.
    auftrag_->SetAsBoolean(!projectType || id == "ProjekttypProduktiv");
    intern_->SetAsBoolean(!projectType || id == "ProjekttypUnproduktiv");
    produkt_->SetAsBoolean(!projectType || id == "ProjekttypProdukt");
}

// ------------------------------------------------------ reference date

TrbStichdatumBase::TrbStichdatumBase() : stichDatum_(NewAttribute<TBADate>("Date")) {
    DefineVariable("varStichDatum", stichDatum_.get());
}

TrbStichdatumBase::~TrbStichdatumBase() = default;

TDateTime TrbStichdatumBase::StichDatum() const { return stichDatum_->GetAsDate(); }

void TrbStichdatumBase::SetDefaultParameters() {
    promptCaption_ = "Stichdatum";
    // Today serves as the date the question starts from, and it stays in place when the question
    // is cancelled.
    stichDatum_->SetAsDate(Today());
}

void TrbStichdatumBase::AskParameters() {
    TDateTime date = StichDatum();
    if (!Prompts().AskDate("Stichdatum", Translate("Stichdatum wählen"), date)) {
        CancelReport();
        return;
    }
    stichDatum_->SetAsDate(date);
}

// ------------------------------------------------------- cross tables

TrbKreuztabelleBase::TrbKreuztabelleBase() : firstDay_(NewAttribute<TBADate>("Date")) {
    // Receives its date in CreateContainers; the default parameters of this form set only the
    // caption.
    DefineVariable("varVonDatum", firstDay_.get());
}

TrbKreuztabelleBase::~TrbKreuztabelleBase() {
    // The list refers to the containers deleted below, so it has to go first.
    containerList_.reset();
    glbProjekt::BeginSystemContext();
    // The catch keeps exceptions from leaving the destructor, which would end the program, and
    // makes sure that EndSystemContext is reached to match the Begin above.
    try {
        for (TKreuztabellenContainer* c : containers_) c->Delete();
    } catch (...) {
        // The object space may be gone before the form.
    }
    glbProjekt::EndSystemContext();
}

TDateTime TrbKreuztabelleBase::FirstDay() const { return firstDay_->GetAsDate(); }

TKernElement* TrbKreuztabelleBase::HandleValue(const std::string& name) const {
    // Null until a month has been chosen. Names other than this one go on to the base form's
    // handles.
    if (text::SameText(name, "hdlKreuztabellenContainer")) return containerList_ ? containerList_->GetHeldValue() : nullptr;
    return TrbQorBase::HandleValue(name);
}

void TrbKreuztabelleBase::SetDefaultParameters() { promptCaption_ = "Monat auswählen"; }

void TrbKreuztabelleBase::AskParameters() {
    const DateParts today = DecodeDate(Today());
    int32_t month = today.Month, year = today.Year;
    // On a cancelled question no containers are created, and the list and first day of an earlier
    // choice remain.
    if (!Prompts().AskMonth("Monat", Translate(promptCaption_), month, year)) {
        CancelReport();
        return;
    }
    CreateContainers(EncodeDate(year, month, 1));
}

void TrbKreuztabelleBase::CreateContainers(TDateTime day) {
    // Any day of the month may be passed; it is moved to the first.
    firstDay_->SetAsDate(FirstOfMonth(day, 0));
    TKernObject* root = GetRootObject();
    // One row for each entry of a container, or the root alone if it is anything else. Without a
    // root there are no rows, and the handle gets an empty list.
    std::vector<TKernObject*> rows;
    if (auto* container = dynamic_cast<TContainer*>(root)) {
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->Count(); ++i)
            if (TKernObject* o = entries->GetKernObject(i)) rows.push_back(o);
    } else if (root) {
        rows.push_back(root);
    }
    // Marks where this call's containers begin. With three rows, a second choice starts at 3: the
    // list below takes containers 3 to 5, while the destructor deletes all six.
    const size_t first = containers_.size();
    // One row that is not a TProjektbearbeiter makes this false for all rows, so every container
    // of a call gets the same excludeFerien value.
    bool employees = !rows.empty();
    for (TKernObject* row : rows) employees = employees && dynamic_cast<TProjektbearbeiter*>(row);
    for (TKernObject* row : rows) {
        TKernSystem* system = row->GetKernSystem();
        // A row that belongs to no system gets no container, so the list can be shorter than the
        // rows.
        if (!system) continue;
        auto* c = static_cast<TKreuztabellenContainer*>(system->CreateNewObjectByExpressionName("KreuztabellenContainer"));
        c->ParentEintragMember()->SetKernObject(row);
        c->intervalMember()->SetAsInteger(1);
        c->startDateMember()->SetAsDate(FirstDay());
        c->groupingMember()->SetAsInteger(-3);
        c->excludeFerienMember()->SetAsBoolean(employees);
        containers_.push_back(c);
    }
    // The handle shows the month just chosen; the containers of an earlier
    // choice stay until the form goes.
    auto* list = new TKernObjectList(nullptr);
    for (size_t i = first; i < containers_.size(); ++i) {
        TKreuztabellenContainer* c = containers_[i];
        // All containers are of one class, so the first is enough to give the list its type. An
        // empty list stays untyped.
        if (i == first)
            if (auto* type = dynamic_cast<TKernValueTypeInfo*>(c->GetKernType()))
                if (TKernListTypeInfo* listType = c->GetKernSystem()->GetSystemTypeInfo()->GetListTypeInfoByElement(type))
                    list->SetKernType(listType);
        list->AddKernObject(c);
    }
    if (!containerList_) containerList_ = std::make_unique<TKernIndirectElement>();
    // Puts the new list in place of the previous one. The containers themselves are not deleted
    // here; containers_ keeps them for the destructor.
    containerList_->SetOwnedValue(list);
}

namespace {
// The constant exists for its initialiser, which registers the forms at program start. A further
// form of this kind has to be added to the list to be registered here.
const bool designable = AddDesignableReports([] {
    return std::vector{
        Designable<TrbVonBisBase>(),
        Designable<TrbVonBisJahr>(),
        Designable<TrbVonBisLastMonth>(),
        Designable<TrbVonBisNoMonth>(),
        Designable<TrbFaktVorschBase>(),
        Designable<TrbStichdatumBase>(),
        Designable<TrbKreuztabelleBase>(),
    };
});
}  // namespace

}  // namespace kalmor
