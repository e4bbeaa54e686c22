/*
 * Turns typed search text into like conditions and runs two tools on the database: the conflict
 * search and the normalisation of stored numbers. EscapedPattern is the one place where a pattern
 * is made; the literal conditions quote its result, while the pattern functions hand it out for
 * binding as a parameter. LikeSubject supplies the matching column side, and both sides follow the
 * same dialect test. The conflict search combines such conditions with links followed from the
 * address entries it finds.
 */
#include "gui/business/addresses/AddressToolRules.h"

#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

TKernClassRTInfo* ClassInfo(TKernSystem* system, const char* name) {
    return system->GetSystemRTInfo()->FindClassByExpressionName(name);
}

// Keeps each list free of nulls and duplicates, since one project can be reached through several
// address entries as well as through its own text.
void AddOnce(TKernObjectList* list, TKernObject* object) {
    if (object && !list->Includes(object)) list->AddKernObject(object);
}

void AddAll(TKernObjectList* list, TKernObjectList* from) {
    for (int i = 0; i < from->Count(); ++i) AddOnce(list, from->GetKernObject(i));
}

}  // namespace

namespace {

bool ComparesByCollation() { return SqlHelper().GetDialect() == TSqlDialect::sdMsSql; }

// Escapes each wildcard so that it stands for itself. "[" is escaped only on SQL Server, where it
// opens a character class. With anyStart, "50%_[a" becomes "%50!%!_![a%" there and "%50!%!_[A%"
// elsewhere, unless caseAsStored keeps the "a".
std::string EscapedPattern(const std::string& typed, bool anyStart, bool caseAsStored) {
    const bool msSql = ComparesByCollation();
    const std::string value = msSql || caseAsStored ? typed : text::UpperCase(typed);
    std::string pattern = anyStart ? "%" : "";
    for (char c : value) {
        if (c == '%' || c == '_' || c == '!' || (msSql && c == '[')) pattern += '!';
        pattern += c;
    }
    return pattern + '%';
}

std::string LikeLiteralCondition(const std::string& column, const std::string& typed, bool anyStart) {
    // Wildcards are escaped first and the finished pattern is quoted afterwards, so quotes in the
    // typed text can't end the literal.
    return LikeSubject(column) + " like " + SqlHelper().QuotedString(EscapedPattern(typed, anyStart, false)) +
           " escape '!'";
}

}  // namespace

std::string ContainsLiteralCondition(const std::string& column, const std::string& typed) {
    return LikeLiteralCondition(column, typed, true);
}

std::string StartsWithLiteralCondition(const std::string& column, const std::string& typed) {
    return LikeLiteralCondition(column, typed, false);
}

std::string StartsWithPattern(const std::string& typed, bool caseAsStored) {
    return EscapedPattern(typed, false, caseAsStored);
}

std::string ContainsPattern(const std::string& typed, bool caseAsStored) {
    return EscapedPattern(typed, true, caseAsStored);
}

// Must be called with the same caseAsStored as the pattern it is compared to.
std::string LikeSubject(const std::string& column, bool caseAsStored) {
    return ComparesByCollation() || caseAsStored ? column : "upper(" + column + ")";
}

void SearchConflicts(TKernSystem* system, const std::string& text, TKernObjectList* customerProjects,
                     TKernObjectList* counterProjects) {
    customerProjects->Clear();
    counterProjects->Clear();
    // Trimming only decides whether to search; the conditions below use the text with its blanks
    // as typed. The lists are already empty by then, so old results don't linger.
    if (text::Trim(text).empty()) return;

    std::unique_ptr<TKernObjectList> found(
        TKernObjectList::CreateTypedList(system, TAbstractAdresseintrag::StaticClass()));
    system->FetchObjectsBySQLCondition(
        found.get(), ClassInfo(system, "Adresseintrag"),
        "(" + ContainsLiteralCondition("name", text) + ") or (" + ContainsLiteralCondition("alias", text) + ")", "");
    for (int i = 0; i < found->Count(); ++i) {
        auto* entry = dynamic_cast<TAbstractAdresseintrag*>(found->GetKernObject(i));
        if (!entry) continue;
        // An entry found by name or alias contributes its linked projects, whatever those
        // projects' own texts say.
        AddAll(customerProjects, entry->ProjekteMember());
        AddAll(counterProjects, entry->GegenprojekteMember());
    }

    TKernClassRTInfo* project = ClassInfo(system, "Projekt");
    // The first list was typed for address entries, so the project searches need a new one; reset
    // frees the old one.
    found.reset(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));
    system->FetchObjectsBySQLCondition(found.get(), project, ContainsLiteralCondition("verflechtungen", text), "");
    AddAll(customerProjects, found.get());
    // Without this the projects matched by "verflechtungen" could pass into counterProjects with
    // the next result.
    found->Clear();
    system->FetchObjectsBySQLCondition(found.get(), project, ContainsLiteralCondition("gegenverflechtungen", text),
                                       "");
    AddAll(counterProjects, found.get());
}

int NormalizeAllNumbers(TKernSystem* system, const std::function<void(int index, int count)>& progress) {
    std::unique_ptr<TKernObjectList> means(TKernObjectList::CreateTypedList(system, TKommMittel::StaticClass()));
    // Means without a type are left out too, because a null never satisfies "in".
    system->FetchObjectsBySQLCondition(
        means.get(), ClassInfo(system, "KommMittel"),
        "typ in (select kern_id from kommMittelTyp where internerTyp not in ('H', 'E'))", "");
    const int count = means->Count();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        auto* item = dynamic_cast<TKommMittel*>(means->GetKernObject(i));
        if (!item) continue;
        item->NormalizeZiel();
        // Failure is read from the outcome: an empty normalised number counts, whatever the
        // reason.
        if (item->NormalizedZielMember()->GetAsString().empty()) ++failures;
        // With 25 means this runs at 0, 10 and 20. The save comes after the item's own
        // normalisation, so it includes that item. The progress callback may be empty.
        if (i % 10 == 0) {
            if (progress) progress(i, count);
            GetUpdateDbTracker().UpdateDatabase();
        }
    }
    return failures;
}

std::string NormalizeResultText(int failures) {
    if (failures == 0) return Translate("Normalisierung erfolgreich abgeschlossen");
    return Format(Translate("Normalisierung bei %d Nummern fehlgeschlagen"), {failures});
}

}  // namespace kalmor
