/*
 * Each search takes one address object and adds its likely duplicates to the caller's list. For
 * companies, persons, simple addresses and couples, a condition is built as text while TParams
 * collects the typed names beside it, and Fetch runs the two together; ids are numbers and go
 * straight into the text. The contact search issues no condition of its own but climbs to the
 * top-most parent company, lets Gather collect the contacts below it and compares their names in
 * memory. A search that lacks the names it needs returns early and leaves the list as it was.
 */
#include "gui/business/addresses/AddressDoublets.h"

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "gui/business/addresses/AddressToolRules.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSqlParamCondition.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The parameters of one condition, numbered as they are added.
class TParams {
public:
    // ":pN" for the value.
    std::string Add(std::string value) {
        // The value is stored before the number is taken, so numbering starts at 1: the first
        // value answers ":p1" and sits at index 0 of values_.
        values_.push_back(std::move(value));
        return ":p" + std::to_string(values_.size());
    }
    // "<column> like :pN escape '!'" for the texts beginning with typed.
    std::string StartsWith(const std::string& column, const std::string& typed, bool caseAsStored = false) {
        // Column and pattern get the same caseAsStored, otherwise an upper-cased column could meet
        // a mixed-case pattern. Typed "Mei_er" on "name" gives "upper(name) like :p1 escape '!'"
        // with the value "MEI!_ER%"; on SQL Server the column stays bare and the value is
        // "Mei!_er%".
        return LikeSubject(column, caseAsStored) + " like " + Add(StartsWithPattern(typed, caseAsStored)) +
               " escape '!'";
    }
    const std::vector<std::string>& Values() const { return values_; }

private:
    std::vector<std::string> values_;
};

// The entry's id as a number for the statement (-1 for one not stored).
std::string IdText(TKernObject* object) { return std::to_string(object->GetId()->AsInteger()); }

// The entry only supplies the system to search in. A class name the runtime info doesn't know runs
// no statement and leaves the list untouched.
void Fetch(TKernObject* entry, const char* className, const std::string& where, const TParams& params,
           TKernObjectList& list) {
    TKernSystem* system = entry->GetKernSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName(className);
    if (info) FetchObjectsBySQLParams(system, &list, info, where, "", params.Values());
}

}  // namespace

void FindFirmaDoublets(TFirma* firma, TKernObjectList& list) {
    const std::string name = firma->NameMember()->GetAsString();
    // An empty name would become the pattern "%" and match every company that has a name.
    if (name.empty()) return;
    TParams params;
    const std::string where = "kern_id<>" + IdText(firma) + " and " + params.StartsWith("name", name);
    Fetch(firma, "Firma", where, params, list);
}

void FindPersonDoublets(TPerson* person, TKernObjectList& list) {
    const std::string name = person->NameMember()->GetAsString();
    const std::string vorname = person->VornameMember()->GetAsString();
    if (name.empty() || vorname.empty()) return;
    TParams params;
    // One statement each: the parameters are numbered in their order.
    const std::string byName = params.StartsWith("name", name);
    const std::string byVorname = params.StartsWith("vorname", vorname);
    const std::string where = "kern_id<>" + IdText(person) + " and " + byName + " and " + byVorname;
    Fetch(person, "Person", where, params, list);
}

void FindEinfacheAdresseDoublets(TEinfacheAdresse* entry, TKernObjectList& list) {
    const std::string name = entry->NameMember()->GetAsString();
    const std::string vorname = entry->VornameMember()->GetAsString();
    if (name.empty() || vorname.empty()) return;
    TParams params;
    const std::string byName = params.StartsWith("name", name);
    const std::string byVorname = params.StartsWith("vorname", vorname);
    // An empty text is let through here: its pattern is just "%", which matches every value that
    // isn't null.
    const std::string byZuHanden = params.StartsWith("zuhanden", entry->ZuHandenMember()->GetAsString());
    const std::string where = "kern_id<>" + IdText(entry) + " and " + byName + " and " + byVorname + " and " + byZuHanden;
    Fetch(entry, "EinfacheAdresse", where, params, list);
}

// Builds one condition per side and requires both, so a couple is found whichever way round its
// partners are stored. Each side is tested against partner A and partner B alike.
void FindPaarDoublets(TPaar* paar, TKernObjectList& list) {
    struct Side {
        TPerson* person;
        TxonString* name;
        TxonString* vorname;
    };
    const Side sides[] = {{paar->personAObject(), paar->NameAMember(), paar->VornameAMember()},
                          {paar->personBObject(), paar->NameBMember(), paar->VornameBMember()}};
    // Shared by both sides because they end up in one statement: the first side takes :p1 to :p4,
    // the second :p5 to :p8.
    TParams params;
    std::string conditions[2];
    for (int i = 0; i < 2; ++i) {
        TPerson* person = sides[i].person;
        std::string name, vorname;
        if (person) {
            name = person->NameMember()->GetAsString();
            vorname = person->VornameMember()->GetAsString();
        } else {
            name = sides[i].name->GetAsString();
            vorname = sides[i].vorname->GetAsString();
            // One incomplete side ends the whole search, even when the other side has a linked
            // person.
            if (name.empty() || vorname.empty()) return;
            std::unique_ptr<TKernObjectList> persons(
                TKernObjectList::CreateTypedList(paar->GetKernSystem(), TPerson::StaticClass()));
            // The person lookup is a statement of its own, so it needs its own numbering from :p1;
            // adding to params would shift the couple's placeholders.
            TParams personParams;
            const std::string personName = personParams.StartsWith("name", name, true);
            const std::string personVorname = personParams.StartsWith("vorname", vorname, true);
            Fetch(paar, "Person", "(" + personName + ") and (" + personVorname + ")", personParams, *persons);
            if (persons->Count() > 0) person = dynamic_cast<TPerson*>(persons->GetKernObject(0));
        }
        // Name and first name are bound twice, once per partner column, because every Add hands
        // out a new number.
        const std::string nameA = params.StartsWith("nameA", name, true);
        const std::string vornameA = params.StartsWith("vornameA", vorname, true);
        const std::string nameB = params.StartsWith("nameB", name, true);
        const std::string vornameB = params.StartsWith("vornameB", vorname, true);
        std::string byName = "((" + nameA + ") and (" + vornameA + ")) or ((" + nameB + ") and (" + vornameB + "))";
        // A known person widens the condition by its id, so couples linked to it are found even if
        // their stored names differ.
        if (person) {
            const std::string id = IdText(person);
            byName = "(personA=" + id + ") or (personB=" + id + ") or (" + byName + ")";
        }
        conditions[i] = std::move(byName);
    }
    // The brackets around each side are needed: the conditions hold "or" at their top level, and
    // "and" binds more tightly.
    Fetch(paar, "Paar", "kern_id<>" + IdText(paar) + " and (" + conditions[0] + ") and (" + conditions[1] + ")",
          params, list);
}

namespace {

// A linked person's names win outright; the contact's own fields aren't consulted even if the
// person's are empty.
std::pair<std::string, std::string> NamePair(TKontakt* kontakt) {
    if (TPerson* person = kontakt->PersonObject())
        return {person->NameMember()->GetAsString(), person->VornameMember()->GetAsString()};
    return {kontakt->NameMember()->GetAsString(), kontakt->VornameMember()->GetAsString()};
}

// Searching backwards from position 0 can only hit at the very start, which makes this a prefix
// test: "Meierhans" begins with "meier", "Obermeier" doesn't. An empty start fits every value.
bool BeginsWith(const std::string& value, const std::string& start) {
    return text::UpperCase(value).rfind(text::UpperCase(start), 0) == 0;
}

// Walks depth first, a company's own contacts before those of its subsidiaries. The visited set
// ends the recursion when a company is reached again, so loops among subsidiaries terminate and no
// company's contacts are collected twice.
void Gather(TFirma* firma, std::set<TFirma*>& visited, std::vector<TKontakt*>& contacts) {
    if (!firma || !visited.insert(firma).second) return;
    TKernMultiLink* own = firma->KontakteMember();
    for (int i = 0; i < own->Count(); ++i)
        if (auto* kontakt = dynamic_cast<TKontakt*>(own->GetKernObject(i))) contacts.push_back(kontakt);
    TKernMultiLink* subsidiaries = firma->TochterfirmenMember();
    for (int i = 0; i < subsidiaries->Count(); ++i) Gather(dynamic_cast<TFirma*>(subsidiaries->GetKernObject(i)), visited, contacts);
}

}  // namespace

void FindKontaktDoublets(TKontakt* kontakt, TKernObjectList& list) {
    const auto [name, vorname] = NamePair(kontakt);
    // Only a contact without a linked person must have both names.
    if (!kontakt->PersonObject() && (name.empty() || vorname.empty())) return;
    TFirma* top = kontakt->FirmaObject();
    if (!top) return;
    std::set<TFirma*> chain{top};
    while (TFirma* parent = top->MutterfirmaObject()) {
        // A parent already in the chain means there is no top to start from. If A's parent is B
        // and B's parent is A, the climb goes from A to B, meets A again and gives up with nothing
        // found.
        if (!chain.insert(parent).second) return;
        top = parent;
    }
    std::set<TFirma*> visited;
    std::vector<TKontakt*> contacts;
    Gather(top, visited, contacts);
    for (TKontakt* other : contacts) {
        // The contact's own company belongs to the group, so the contact can turn up among the
        // candidates.
        if (other == kontakt) continue;
        const auto [otherName, otherVorname] = NamePair(other);
        // Either name is enough here, unlike the person search, which demands both.
        if (BeginsWith(otherName, name) || BeginsWith(otherVorname, vorname)) list.AddKernObject(other);
    }
}

}  // namespace kalmor
