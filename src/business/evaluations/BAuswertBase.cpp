// The evaluation objects of the evaluation window: sums of the stored rows
// of an evaluation period (table AUSWERTSUMME, alias M) for an entry, one
// result (TAuswertSingle) or one row per group (TAuswertMulti and its kinds),
// with rates, percentages and margins derived from the sums; and the master
// (TAuswertMaster) that makes the evaluations an entry offers.
//
// An evaluation reads its rows with one grouped statement per batch of at
// most 200 ids of its id filters (two filters combine batch by batch); an id
// filter with no ids runs no statement. The statements hold only column
// names of the program, ids and numbers: every filter line must be a known
// column compared with an integer, groupings and id filter columns are known
// columns, and the id lists are integers, or the evaluation refuses to run.
//
// A sum made from a column of the period rows that the reader may not read
// (auswertung::MayReadPeriodColumn, the rows' own read check) is withheld
// (WithheldValues.h), and so is every rate, percentage and margin derived
// from it: the evaluations tell no more than the rows.
//
// Evaluations that compare employees are offered only to users with the
// right "benchmarking"; without it an employee's own entry offers none, and
// the overview and the employee comparison of a project show only the
// user's own rows.
#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/SystemDatabase.h"
#include "business/common/WithheldValues.h"
#include "business/evaluations/GroupQuery.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/evaluations/SumValues.h"
#include "business/common/glbProjekt.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "business/core/BusinessClassSupport.h"
#include "business/common/qorSessionAccess.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernStrings.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// InitIterator adds these as summed columns and AddSums fetches its values under the same names,
// so a column read there has to be listed here too; the row count CNT is the one name AddSums does
// not take from this list.
const char* const kSumColumns[] = {"MINUTENINTOFFEN",  "MINUTENINTVERRECHNET", "MINUTENINTOFFENUNPROD",
                                   "MINUTENINTVERRECHNETUNPROD", "MINUTENEXTOFFEN", "MINUTENEXTVERRECHNET",
                                   "WERTINTOFFEN",     "WERTINTVERRECHNET",    "WERTEXTOFFEN",
                                   "WERTEXTVERRECHNET", "WERTEXTINDIREKT",     "WERTEXTOFFENUNPROD",
                                   "WERTEXTVERRECHNETUNPROD", "KOSTENINDIREKT", "KOSTENDIREKT",
                                   "LEISTUNGCOUNT"};

// Every sum, rate and percentage of an evaluation.
const char* const kValueMembers[] = {
    "SumMinutenInt", "SumMinutenIntOffen", "SumMinutenIntVerrechnet", "SumMinutenExt", "SumMinutenExtOffen",
    "SumMinutenExtVerrechnet", "SumWertInt", "SumWertIntVerrechnet", "SumWertExt", "SumWertExtOffen",
    "SumWertExtVerrechnet", "SumKosten", "SumWertExtUnproduktiv", "SumMinutenIntUnproduktiv",
    "SumWertExtProduktivOffen", "SumWertExtProduktivVerrechnet", "SumMinutenIntProduktivOffen",
    "SumMinutenIntProduktivVerrechnet", "SumWertExtProduktiv", "SumMinutenIntProduktiv", "SumWertDiffVerrechnet",
    "SumMinutenDiffVerrechnet", "ProzWertExtVerrechnet", "ProzWertDiffVerrechnet", "ProzWertExtOffen",
    "ProzWertExtProduktiv", "ProzWertExtUnproduktiv", "ProzMinutenIntProduktiv", "ProzMinutenIntUnproduktiv",
    "ProzWertExtProduktivOffen", "ProzWertExtProduktivVerrechnet", "ProzMinutenIntProduktivOffen",
    "ProzMinutenIntProduktivVerrechnet", "SumGewinnKosten", "SumGewinnKalk", "SatzGewinnKosten", "SatzKosten",
    "SatzVerrProPraesenz", "Kostensum", "GewinnSum", "GewinnSatz", "Kostensatz", "SumNormkosten", "SatzNormkosten",
    "SumGewinnNormkosten", "SatzGewinnNormkosten"};

// The columns a filter, an id filter or a grouping may name.
const std::set<std::string> kFilterColumns = {"M.PROJEKT", "M.BEARBEITER", "M.PROJEKTLEITER", "M.HB", "M.TYP",
                                              "M.PHASE",   "PROJEKT",      "BEARBEITER",      "PHASE", "SK.KERN_ID"};
const std::set<std::string> kGroupColumns = {"M.BEARBEITER", "M.PROJEKTLEITER", "M.HB", "M.TYP", "M.PHASE"};
// The names under which the ids of employee, activity and phase groups come back from the query.
// NameRow picks the class by the kind of evaluation and reads the id by its alias, so the project
// leader and main employee groupings also use DETAILBEARB, as their ids are employee ids too.
const std::set<std::string> kGroupAliases = {"DETAILBEARB", "DETAILTAET", "DETAILPHASE"};

[[noreturn]] void Refuse(const std::string& what) {
    throw Exception(Format("TAuswertBase.Calculate: invalid %s", {what}));
}

// Takes an optional minus and one to ten digits, so 17 and -1 pass while an empty text, a lone
// minus, 1.5 and 1,2 fail. The scan counts back from the end so that the minus is left out.
bool IsId(const std::string& text) {
    const size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits == 0 || digits > 10) return false;
    return std::all_of(text.end() - static_cast<std::ptrdiff_t>(digits), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        if (std::string line = text::Trim(text.substr(from, end - from)); !line.empty()) lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// Builds the text that Lines later splits, with one entry to a line; null and empty text both
// start without a leading break.
void AppendLine(TxonString* member, const std::string& line) {
    const std::string text = member->IsNull() ? std::string() : member->GetAsString();
    member->SetAsString(text.empty() ? line : text + "\n" + line);
}

// The items of a comma text, trimmed, without empty ones.
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    for (const std::string& item : KernCommaTextItems(text))
        if (std::string t = text::Trim(item); !t.empty()) items.push_back(t);
    return items;
}

// The ids of a comma text; anything but an integer is refused.
std::vector<std::string> IdsOf(const std::string& text) {
    std::vector<std::string> ids = Items(text);
    for (const std::string& id : ids)
        if (!IsId(id)) Refuse("id list");
    return ids;
}

std::string Column(const std::string& text, const std::set<std::string>& allowed, const char* what) {
    // What goes on from here is the allowed name itself, not the caller's spelling, since trimming
    // and upper case must lead to an exact match: m.typ with blanks around it becomes M.TYP.
    const std::string column = text::UpperCase(text::Trim(text));
    if (!allowed.count(column)) Refuse(what);
    return column;
}

// A filter line: a known column, "=", an id.
std::string SafeFilter(const std::string& line) {
    // Splits at the first equals sign: M.HB = 12 is rebuilt as M.HB=12, and M.HB=1=2 is refused
    // because 1=2 is no id.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Refuse("filter");
    const std::string value = text::Trim(line.substr(eq + 1));
    if (!IsId(value)) Refuse("filter");
    return Column(line.substr(0, eq), kFilterColumns, "filter") + "=" + value;
}

std::string Joined(const std::vector<std::string>& items, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += (i > from ? "," : "") + items[i];
    return text;
}

// The batches of a list: a single empty one for an empty list.
std::vector<std::string> Batches(const std::vector<std::string>& ids) {
    std::vector<std::string> batches;
    // At 200 ids a statement, 450 ids give batches of 200, 200 and 50.
    for (size_t from = 0; from < ids.size(); from += kIdsPerStatement)
        batches.push_back(Joined(ids, from, std::min(ids.size(), from + kIdsPerStatement)));
    // Calculate loops over the batches of both id filters, so a filter that is not used must still
    // supply one round; the empty text makes it add no condition.
    if (batches.empty()) batches.emplace_back();
    return batches;
}

// The skill entry of the employee of a row for the year, filed in a folder
// together with the row's phase.
std::string SkillJoin(int year, const char* join) {
    // The folder test is a subselect, not a further join, so a skill entry that shares two folders
    // with the phase still matches a period row once and its sums are not doubled. The join
    // argument connects the folder links among themselves: those of the skill entry and those of
    // the phase on the same folder.
    return "SKILLEINTRAG SK ON SK.BEARBEITER=M.BEARBEITER AND SK.JAHR=" + std::to_string(year) +
           " AND SK.KERN_ID IN (SELECT XS.ORDEINTRAEGE FROM ORDNERLINK XS " + join +
           " ORDNERLINK XP ON XS.ORDNER=XP.ORDNER WHERE XP.ORDEINTRAEGE=M.PHASE)";
}

std::string SkillField(TAuswertMultiSkills* skills) {
    const std::string field = text::LowerCase(text::Trim(skills->skillfeldMember()->GetAsString()));
    // The field becomes a column name in the statement, so it is limited to the two known skill
    // fields; case and outer blanks do not matter.
    if (field != "skillfeld1" && field != "skillfeld2") Refuse("skill field");
    return field;
}

int32_t IntField(TGroupQuery& query, const char* name) {
    const Variant v = query.GetFieldValue(name);
    return v.IsEmptyOrNull() ? 0 : static_cast<int32_t>(v.AsInt64());
}
Currency CurrencyField(TGroupQuery& query, const char* name) {
    const Variant v = query.GetFieldValue(name);
    return v.IsEmptyOrNull() ? Currency{} : v.AsCurrency();
}
int32_t IdField(TGroupQuery& query, const char* name) {
    const Variant v = query.GetFieldValue(name);
    return v.IsEmptyOrNull() ? -1 : static_cast<int32_t>(v.AsInt64());
}

// The value is added to what the member already holds, which is what lets the batches of one
// evaluation build up a common sum; InitializeWerte must have set the members to zero before.
void AddTo(TBAInteger* member, const TCheckedCount& value) { SetChecked(member, RowCountOf(member).Add(value)); }
void AddTo(TBACurrency* member, const TCheckedAmount& value) { SetChecked(member, RowAmountOf(member).Add(value)); }
// Minutes as an amount, so that Ratio can divide by them and the productive minutes can be stored
// in currency members.
TCheckedAmount Minutes(const TCheckedCount& minutes) { return {curr::FromInt(minutes.Value), minutes.Withheld}; }
TCheckedCount Difference(const TCheckedCount& a, const TCheckedCount& b) {
    return {a.Value - b.Value, a.Withheld || b.Withheld};
}

// factor × a / b, to four decimals; 0 when b is 0; withheld with a or b.
TCheckedAmount Ratio(const TCheckedAmount& a, int64_t factor, const TCheckedAmount& b) {
    // Withheld is tested first, so a withheld divisor is not taken for a known 0. The factor is
    // multiplied by 10000 because b enters as its scaled integer: 250 of 1000 with factor 100 is
    // 250 × 1000000 / 10000000 = 25.
    if (a.Withheld || b.Withheld) return {Currency{}, true};
    return b.Value.Scaled == 0 ? Currency{} : curr::MulDiv(a.Value, factor * 10000, b.Value.Scaled);
}

std::string NoEntryCaption() { return Translate("keine Angabe"); }

TAuswertMaster* MasterOf(TAuswertBase* e) { return dynamic_cast<TAuswertMaster*>(e->MasterMember()->GetKernObject()); }

void DeleteRows(TAuswertMulti* multi) {
    TKernMultiLink* rows = multi->xDetailsMember();
    // Backwards, so that cutting a row from the evaluation does not shift the positions still to
    // come. The row is detached before its deletion, which leaves no link to a deleted object.
    for (int i = rows->Count() - 1; i >= 0; --i) {
        auto* row = static_cast<TAuswertSubDetail*>(rows->GetKernObject(i));
        row->SetMultiObject(nullptr);
        row->Delete();
    }
}

void DeleteEvaluation(TAuswertBase* e) {
    // The master is cleared first, so it does not hold on to an evaluation being deleted. The rows
    // go before the evaluation because they are reached through its link.
    e->MasterMember()->SetKernObject(nullptr);
    if (auto* multi = dynamic_cast<TAuswertMulti*>(e)) DeleteRows(multi);
    e->Delete();
}

// ------------------------------------------------------------ the query

void InitIterator(TAuswertBase* e, TGroupQuery& query, TAuswertPeriode* periode) {
    query.SetKernSystem(periode->GetKernSystem());
    query.SetTable("AUSWERTSUMME", "");
    for (const char* column : kSumColumns) query.AddSumColumn(column, "-");
    query.Joins().push_back("PROJEKT ON M.PROJEKT = PROJEKT.KERN_ID");
    query.Conditions().push_back("PERIODE=" + std::to_string(StoredIdOf(periode)));
    for (const std::string& line : Lines(e->_filtersMember()->GetAsString())) query.Conditions().push_back(SafeFilter(line));
    const std::vector<std::string> fields = Lines(e->_groupfieldsMember()->GetAsString());
    const std::vector<std::string> aliases = Lines(e->_groupaliasesMember()->GetAsString());
    // Field and alias belong together by line number, so texts of different length cannot be
    // paired.
    if (fields.size() != aliases.size()) Refuse("grouping");
    for (size_t i = 0; i < fields.size(); ++i)
        query.AddKeyColumn(Column(fields[i], kGroupColumns, "grouping"), Column(aliases[i], kGroupAliases, "grouping"));
    // Project, customer and skill evaluations bring their own key column; the employee, activity
    // and phase kinds depend on the grouping set through AddGroup.
    if (dynamic_cast<TAuswertMultiProjekte*>(e)) query.AddKeyColumn("PROJEKT", "-");
    if (dynamic_cast<TAuswertMultiAdressen*>(e)) query.AddKeyColumn("PROJEKT.KUNDE", "KUNDE");
    if (auto* skills = dynamic_cast<TAuswertMultiSkills*>(e)) {
        // The skill entries of the year in which the period ends decide, also for a period that
        // began in an earlier year. Period rows without a matching skill entry drop out through
        // the inner join.
        const int year = DecodeDate(periode->bisDatumMember()->GetAsDateTime()).Year;
        query.Joins().push_back(SkillJoin(year, "INNER JOIN"));
        query.AddKeyColumn("SK." + SkillField(skills), "SKILLFELD");
    }
}

// A summed column of a row of the query, withheld when the reader may not
// read that column of the period rows.
TCheckedCount CountColumn(TGroupQuery& q, const char* name) {
    return {IntField(q, name), !auswertung::MayReadPeriodColumn(glbProjekt::Session(), name)};
}
TCheckedAmount AmountColumn(TGroupQuery& q, const char* name) {
    return {CurrencyField(q, name), !auswertung::MayReadPeriodColumn(glbProjekt::Session(), name)};
}

// The sums of a row of the query into the evaluation.
void AddSums(TAuswertBase* e, TGroupQuery& q) {
    // A statement without groups returns a row even when nothing matched; its CNT of 0 keeps the
    // sums as they are.
    if (IntField(q, "CNT") <= 0) return;
    const TCheckedCount mio = CountColumn(q, "MINUTENINTOFFEN"), miv = CountColumn(q, "MINUTENINTVERRECHNET");
    const TCheckedCount miou = CountColumn(q, "MINUTENINTOFFENUNPROD"), mivu = CountColumn(q, "MINUTENINTVERRECHNETUNPROD");
    const TCheckedCount meo = CountColumn(q, "MINUTENEXTOFFEN"), mev = CountColumn(q, "MINUTENEXTVERRECHNET");
    const TCheckedAmount wio = AmountColumn(q, "WERTINTOFFEN"), wiv = AmountColumn(q, "WERTINTVERRECHNET");
    const TCheckedAmount weo = AmountColumn(q, "WERTEXTOFFEN"), wev = AmountColumn(q, "WERTEXTVERRECHNET");
    const TCheckedAmount weou = AmountColumn(q, "WERTEXTOFFENUNPROD"), wevu = AmountColumn(q, "WERTEXTVERRECHNETUNPROD");
    const TCheckedAmount kd = AmountColumn(q, "KOSTENDIREKT"), ki = AmountColumn(q, "KOSTENINDIREKT");
    AddTo(e->SumMinutenIntMember(), TCheckedCount(mio).Add(miv));
    AddTo(e->SumMinutenIntOffenMember(), mio);
    AddTo(e->SumMinutenIntVerrechnetMember(), miv);
    AddTo(e->SumMinutenExtMember(), TCheckedCount(meo).Add(mev));
    AddTo(e->SumMinutenExtOffenMember(), meo);
    AddTo(e->SumMinutenExtVerrechnetMember(), mev);
    AddTo(e->SumWertIntMember(), wio + wiv);
    AddTo(e->SumWertIntVerrechnetMember(), wiv);
    AddTo(e->SumWertExtMember(), weo + wev);
    AddTo(e->SumWertExtOffenMember(), weo);
    AddTo(e->SumWertExtVerrechnetMember(), wev);
    AddTo(e->SumKostenMember(), kd + ki);
    AddTo(e->SumWertExtUnproduktivMember(), weou + wevu);
    AddTo(e->SumMinutenIntUnproduktivMember(), Minutes(TCheckedCount(miou).Add(mivu)));
    AddTo(e->SumWertExtProduktivOffenMember(), weo - weou);
    AddTo(e->SumWertExtProduktivVerrechnetMember(), wev - wevu);
    // The period rows store totals and their unproductive part, so the productive part is the
    // difference: 90 open minutes with 30 unproductive leave 60. Difference withholds the result
    // when either side is withheld.
    AddTo(e->SumMinutenIntProduktivOffenMember(), Minutes(Difference(mio, miou)));
    AddTo(e->SumMinutenIntProduktivVerrechnetMember(), Minutes(Difference(miv, mivu)));
}

// Names a row of a multi evaluation after the object of its group.
void NameRow(TAuswertMulti* multi, TGroupQuery& q, TAuswertSubDetail* row) {
    TKernSystem* system = multi->GetKernSystem();
    TKernObject* object = nullptr;
    std::string caption, stufe;
    bool named = false;
    if (dynamic_cast<TAuswertMultiBearbeiter*>(multi)) {
        auto* employee = dynamic_cast<TProjektbearbeiter*>(FindStoredObject(system, IdField(q, "DETAILBEARB"), "Projektbearbeiter"));
        object = employee;
        // The level name is kept on the row so that Shown can later compare it with the chosen
        // levels; for projects the id of the project type takes its place.
        if (employee && employee->StufeObject()) stufe = employee->StufeObject()->GetStringRepresentation(1);
    } else if (dynamic_cast<TAuswertMultiProjekte*>(multi)) {
        auto* projekt = dynamic_cast<TProjekt*>(FindStoredObject(system, IdField(q, "PROJEKT"), "Projekt"));
        object = projekt;
        if (projekt && projekt->typObject()) stufe = std::to_string(StoredIdOf(projekt->typObject()));
    } else if (dynamic_cast<TAuswertMultiAdressen*>(multi)) {
        object = FindStoredObject(system, IdField(q, "KUNDE"), "Adresseintrag");
    } else if (dynamic_cast<TAuswertMultiTaetigkeiten*>(multi)) {
        object = FindStoredObject(system, IdField(q, "DETAILTAET"), "Taetigkeit");
    } else if (dynamic_cast<TAuswertMultiPhasen*>(multi)) {
        if (TKernObject* phase = FindStoredObject(system, IdField(q, "DETAILPHASE"), "Projektphase")) {
            // The variable object stays null here, so the block below does not replace this
            // caption with representation 1.
            caption = phase->GetStringRepresentation(3);
            named = true;
        }
    } else if (dynamic_cast<TAuswertMultiSkills*>(multi)) {
        const Variant v = q.GetFieldValue("SKILLFELD");
        if (!v.IsEmptyOrNull()) {
            caption = v.AsString();
            named = true;
        }
    }
    if (object) {
        caption = object->GetStringRepresentation(1);
        named = true;
    }
    // The flag named separates an object whose text is empty from a missing one. The missing one
    // gets the fixed caption, by which Shown recognises the row and keeps it visible.
    row->CaptionMember()->SetAsString(named ? caption : NoEntryCaption());
    row->stufeMember()->SetAsString(stufe);
}

// A single evaluation takes the sums itself; a multi evaluation passes them to the row of the
// group. The group's key text is stored on the row, so a group that turns up again in a later
// batch finds its row: with employees filtered in three batches, project 7 may come back three
// times and still ends as one row.
void AddFromIterator(TAuswertBase* e, TGroupQuery& q) {
    auto* multi = dynamic_cast<TAuswertMulti*>(e);
    if (!multi) return AddSums(e, q);
    if (IntField(q, "CNT") <= 0) return;
    const std::string key = q.KeyText();
    TAuswertSubDetail* row = nullptr;
    TKernMultiLink* rows = multi->xDetailsMember();
    for (int i = 0; i < rows->Count() && !row; ++i) {
        auto* candidate = static_cast<TAuswertSubDetail*>(rows->GetKernObject(i));
        if (candidate->groupStringMember()->GetAsString() == key) row = candidate;
    }
    if (!row) {
        row = TKernObject::CreateOfClass<TAuswertSubDetail>(multi->GetKernSystem());
        // Sets the sums to zero and calculated to false, so it has to come before the flag is set
        // to true below.
        row->InitializeWerte();
        row->groupStringMember()->SetAsString(key);
        row->SetMultiObject(multi);
        // Computed by its comparison, never on its own.
        row->calculatedMember()->SetAsBoolean(true);
    }
    AddSums(row, q);
    // Repeated after each addition, since ratios cannot be added up: they are worked out again
    // from the grown sums.
    row->CalcInternal();
    NameRow(multi, q, row);
}

// Whether a row of a multi evaluation is shown under the narrowed levels or
// project types: its level is one of the items, or it is the row without
// object.
bool Shown(TAuswertSubDetail* row, const std::string& items) {
    if (row->CaptionMember()->GetAsString() == NoEntryCaption()) return true;
    // With an empty item list just the row without object remains, which is why InitializeNew
    // fills the list with the existing levels or project types. Items are compared exactly, apart
    // from outer blanks.
    const std::vector<std::string> list = Items(items);
    return std::find(list.begin(), list.end(), text::Trim(row->stufeMember()->GetAsString())) != list.end();
}

}  // namespace

// ------------------------------------------------------------ TAuswertBase

void TAuswertBase::InitializeWerte() {
    // Goes by member name to treat minute counts and amounts alike; a name that yields neither
    // type is passed over. Clearing calculated at the end makes the next Calculate run. Since
    // batches add to the sums, a recalculation that skipped this step would count the old values
    // again.
    for (const char* name : kValueMembers) {
        TKernMember* member = FindMemberByName(name);
        // Known zeros: a value withheld by a calculation before is taken back.
        if (auto* integer = dynamic_cast<TBAInteger*>(member)) SetChecked(integer, TCheckedCount{});
        else if (auto* amount = dynamic_cast<TBACurrency*>(member)) SetChecked(amount, TCheckedAmount{});
    }
    calculatedMember()->SetAsBoolean(false);
}

void TAuswertBase::AddGroup(const std::string& groupfield, const std::string& groupalias) {
    AppendLine(_groupfieldsMember(), groupfield);
    AppendLine(_groupaliasesMember(), groupalias);
}

// The text is not checked here; SafeFilter does that when the statement is built, so a wrong
// filter shows up in Calculate.
void TAuswertBase::AddFilter(const std::string& filterstring) { AppendLine(_filtersMember(), filterstring); }

void TAuswertBase::SetIdFilter(TKernObjectList* objList, TClass objClass) {
    std::vector<std::string> ids;
    const char* field = nullptr;
    // The period rows have no column for addresses, so an address stands for its projects: an
    // address with projects 4 and 9 filters PROJEKT by 4 and 9.
    if (objClass && objClass->InheritsFrom(TAbstractAdresseintrag::StaticClass())) {
        field = "PROJEKT";
        for (int i = 0; i < objList->Count(); ++i)
            if (auto* address = dynamic_cast<TAbstractAdresseintrag*>(objList->GetKernObject(i))) {
                TKernMultiLink* projects = address->ProjekteMember();
                for (int j = 0; j < projects->Count(); ++j) ids.push_back(std::to_string(StoredIdOf(projects->GetKernObject(j))));
            }
    } else {
        auto is = [objClass](TClass cls) { return objClass && objClass->InheritsFrom(cls); };
        if (is(TProjekt::StaticClass())) field = "PROJEKT";
        else if (is(TProjektbearbeiter::StaticClass())) field = "BEARBEITER";
        else if (is(TProjektPhase::StaticClass())) field = "PHASE";
        else if (is(TTaetigkeit::StaticClass())) field = "M.TYP";
        else if (is(TSkillEintrag::StaticClass())) field = "SK.KERN_ID";
        for (int i = 0; i < objList->Count(); ++i) ids.push_back(std::to_string(StoredIdOf(objList->GetKernObject(i))));
    }
    idFilterListMember()->SetAsString(Joined(ids, 0, ids.size()));
    // A class without a column of its own leaves the filter field as it was, and the ids are still
    // stored. A caller that wants another column for the same ids sets the field after this call,
    // as TAuswertMultiOrdner does.
    if (field) IdFilterFieldMember()->SetAsString(field);
}

void TAuswertBase::GetIdFilterList(std::vector<std::string>& idList) {
    // A list of its own takes precedence over the entries of the master's container and is checked
    // id by id. The container's entries are read at calculation time, so an evaluation offered for
    // a container compares what it holds then.
    if (const std::string own = idFilterListMember()->GetAsString(); !text::Trim(own).empty()) {
        idList = IdsOf(own);
        return;
    }
    TAuswertMaster* master = MasterOf(this);
    auto* container = master ? dynamic_cast<TContainer*>(master->EintragMember()->GetKernObject()) : nullptr;
    if (!container) return;
    TKernObjectList* entries = container->EintraegeMember();
    // Entries without a stored id are left out, as -1 would match rows that have no object in that
    // column.
    for (int i = 0; i < entries->Count(); ++i)
        if (const int32_t id = StoredIdOf(entries->GetKernObject(i)); id != -1) idList.push_back(std::to_string(id));
}

// The shared part of the calculation: it checks master, entry and period, builds the id lists and
// adds the result rows to sums the caller has set to zero. Derived values and the calculated flag
// are left to the overriding methods.
void TAuswertBase::Calculate() {
    TAuswertMaster* master = MasterOf(this);
    if (!master) throw Exception("TAuswertBase.Calculate: no master");
    auto* periode = dynamic_cast<TAuswertPeriode*>(master->PeriodeMember()->GetKernObject());
    if (!master->EintragMember()->GetKernObject() || !periode) throw Exception("TAuswertBase.Calculate: no entry or period");
    const std::string field = text::Trim(IdFilterFieldMember()->GetAsString());
    const std::string field2 = text::Trim(IdFilterField2Member()->GetAsString());
    std::vector<std::string> a, b;
    if (!field.empty()) {
        Column(field, kFilterColumns, "id filter");
        GetIdFilterList(a);
        // No ids must mean no rows. Going on would hand Batches an empty list, whose one empty
        // batch adds no condition and would sum the whole period.
        if (a.empty()) return;
    }
    if (!field2.empty()) {
        Column(field2, kFilterColumns, "id filter");
        b = IdsOf(IdFilterList2Member()->GetAsString());
    }
    // Each pair of batches is a statement of its own: 450 and 250 ids make 3 × 2 = 6. A period row
    // matches one pair as long as no id is listed twice, so the partial sums add up to the total.
    for (const std::string& batchA : Batches(a))
        for (const std::string& batchB : Batches(b)) {
            TGroupQuery query;
            InitIterator(this, query, periode);
            // A filter on skill entries needs the SK table. A skill evaluation has it from
            // InitIterator already, and joining it again would use the alias SK twice.
            if (text::UpperCase(field) == "SK.KERN_ID" && !dynamic_cast<TAuswertMultiSkills*>(this))
                query.Joins().push_back(SkillJoin(DecodeDate(periode->bisDatumMember()->GetAsDateTime()).Year, "JOIN"));
            if (!batchA.empty()) query.Conditions().push_back(field + " in (" + batchA + ")");
            if (!batchB.empty()) query.Conditions().push_back(field2 + " in (" + batchB + ")");
            for (query.Open(); !query.Eof(); query.Next()) AddFromIterator(this, query);
        }
}

// Derives from the basic sums and writes none of them, so it may run again after further rows were
// added. The values are read with their withheld mark, and Ratio passes that on to the percentages
// and rates.
void TAuswertBase::CalcInternal() {
    const TCheckedAmount po = RowAmountOf(SumWertExtProduktivOffenMember());
    const TCheckedAmount pv = RowAmountOf(SumWertExtProduktivVerrechnetMember());
    const TCheckedAmount mpo = RowAmountOf(SumMinutenIntProduktivOffenMember());
    const TCheckedAmount mpv = RowAmountOf(SumMinutenIntProduktivVerrechnetMember());
    const TCheckedAmount produktiv = po + pv, minutenProduktiv = mpo + mpv;
    const TCheckedAmount wertExt = RowAmountOf(SumWertExtMember());
    const TCheckedAmount offen = RowAmountOf(SumWertExtOffenMember());
    const TCheckedAmount verrechnet = RowAmountOf(SumWertExtVerrechnetMember());
    const TCheckedAmount kosten = RowAmountOf(SumKostenMember());
    // Internal less external value of the billed work: 1200 internal and 1000 external give 200.
    const TCheckedAmount diff = RowAmountOf(SumWertIntVerrechnetMember()) - verrechnet;
    const TCheckedAmount allMinutes = Minutes(RowCountOf(SumMinutenIntMember()));
    SetChecked(SumWertExtProduktivMember(), produktiv);
    SetChecked(SumMinutenIntProduktivMember(), minutenProduktiv);
    SetChecked(SumWertDiffVerrechnetMember(), diff);
    SetChecked(SumMinutenDiffVerrechnetMember(),
               Difference(RowCountOf(SumMinutenIntVerrechnetMember()), RowCountOf(SumMinutenExtVerrechnetMember())));
    // External shares refer to the whole external value: 750 billed of 1000 is 75. The productive
    // open and billed shares further down refer to the productive part instead, so those two
    // together give 100, up to rounding, unless that part is 0.
    SetChecked(ProzWertExtVerrechnetMember(), Ratio(verrechnet, 100, wertExt));
    SetChecked(ProzWertDiffVerrechnetMember(), Ratio(diff, 100, wertExt));
    SetChecked(ProzWertExtOffenMember(), Ratio(offen, 100, wertExt));
    SetChecked(ProzWertExtProduktivMember(), Ratio(produktiv, 100, wertExt));
    SetChecked(ProzWertExtUnproduktivMember(), Ratio(RowAmountOf(SumWertExtUnproduktivMember()), 100, wertExt));
    SetChecked(ProzMinutenIntProduktivMember(), Ratio(minutenProduktiv, 100, allMinutes));
    SetChecked(ProzMinutenIntUnproduktivMember(), Ratio(RowAmountOf(SumMinutenIntUnproduktivMember()), 100, allMinutes));
    SetChecked(ProzWertExtProduktivOffenMember(), Ratio(po, 100, produktiv));
    SetChecked(ProzWertExtProduktivVerrechnetMember(), Ratio(pv, 100, produktiv));
    SetChecked(ProzMinutenIntProduktivOffenMember(), Ratio(mpo, 100, minutenProduktiv));
    SetChecked(ProzMinutenIntProduktivVerrechnetMember(), Ratio(mpv, 100, minutenProduktiv));
    // The profit sets costs against billed value, SumGewinnKalk against open value as well: with
    // 300 open, 1000 billed and costs of 600 they are 400 and 700.
    const TCheckedAmount gewinn = verrechnet - kosten;
    SetChecked(SumGewinnKostenMember(), gewinn);
    SetChecked(SumGewinnKalkMember(), offen + verrechnet - kosten);
    // Per hour: an amount times 60 divided by the minutes.
    const TCheckedAmount satzGewinn = Ratio(gewinn, 60, allMinutes), satzKosten = Ratio(kosten, 60, allMinutes);
    SetChecked(SatzGewinnKostenMember(), satzGewinn);
    SetChecked(SatzKostenMember(), satzKosten);
    // Sets billed productive value against billed productive minutes, not against the total
    // minutes of the two rates above.
    SetChecked(SatzVerrProPraesenzMember(), Ratio(pv, 60, mpv));
    SetChecked(KostensumMember(), kosten);
    SetChecked(GewinnSumMember(), gewinn);
    SetChecked(GewinnSatzMember(), satzGewinn);
    SetChecked(KostensatzMember(), satzKosten);
    for (TxonCurrency* norm : {SumNormkostenMember(), SatzNormkostenMember(), SumGewinnNormkostenMember(),
                               SatzGewinnNormkostenMember()})
        SetChecked(norm, TCheckedAmount{});
}

void TAuswertBase::DeriveDoCalculate(TKernElement*, bool) {
    // Evaluating the derived member is what starts a pending calculation. Its value is true when
    // this derivation had to calculate and false when the evaluation was finished before; a null
    // flag counts as not calculated.
    const bool calculate = calculatedMember()->IsNull() || !calculatedMember()->GetAsBoolean();
    if (calculate) Calculate();
    DoCalculateMember()->SetAsBoolean(calculate);
}

// The order matters: the sums are zeroed because Calculate of the base adds to them, and the
// derived values need the finished sums. The flag is set last, so an exception leaves the
// evaluation uncalculated and the next call starts over from zero.
void TAuswertSingle::Calculate() {
    if (IsTrue(calculatedMember())) return;
    InitializeWerte();
    TAuswertBase::Calculate();
    CalcInternal();
    calculatedMember()->SetAsBoolean(true);
}

void TAuswertMulti::Calculate() {
    if (IsTrue(calculatedMember())) return;
    InitializeWerte();
    // Rows of an earlier calculation would be found again by their key text and added to, so they
    // go first. The sums land in the rows, which AddFromIterator also derives and names; the
    // evaluation's own values remain zero.
    DeleteRows(this);
    TAuswertBase::Calculate();
    calculatedMember()->SetAsBoolean(true);
}

void TAuswertMulti::DeriveDetails(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DetailsSubscriber_.get() : nullptr;
    TKernObjectList* shown = DetailsMember();
    // Hands on the calculated rows that pass the chosen levels or project types. Hidden rows stay
    // in xDetails, so a changed choice needs a new pass over the rows and no statement.
    shown->Clear();
    TKernMultiLink* rows = xDetailsMember();
    WatchMember(rows, s, RequestResubscribe);
    auto* byLevel = dynamic_cast<TAuswertMultiBearbeiter*>(this);
    auto* byType = dynamic_cast<TAuswertMultiProjekte*>(this);
    if (byLevel) Subscribe(byLevel->StufenMember(), s, RequestReevaluate);
    if (byType) Subscribe(byType->ProjektTypenMember(), s, RequestReevaluate);
    for (int i = 0; i < rows->Count(); ++i) {
        auto* row = static_cast<TAuswertSubDetail*>(rows->GetKernObject(i));
        if (byLevel && !Shown(row, byLevel->StufenMember()->GetAsString())) continue;
        if (byType && !Shown(row, byType->ProjektTypenMember()->GetAsString())) continue;
        shown->AddKernObject(row);
    }
}

void TAuswertMultiBearbeiter::InitializeNew() {
    TAuswertMulti::InitializeNew();
    // Starts with the names of the existing levels, so their employees are shown from the
    // beginning. The comma left at the end yields an empty item, which Items drops.
    std::string levels;
    TKernClass* all = GetKernSystem()->GetClassByExpressionName("BearbeiterStufe");
    for (int i = 0; i < all->Count(); ++i)
        if (auto* level = dynamic_cast<TBearbeiterStufe*>(all->GetKernObject(i)))
            levels += level->BezeichnungMember()->GetAsString() + ", ";
    StufenMember()->SetAsString(levels);
}

void TAuswertMultiProjekte::InitializeNew() {
    TAuswertMulti::InitializeNew();
    std::string types;
    TKernClass* all = GetKernSystem()->GetClassByExpressionName("Projekttyp");
    // Ids instead of names, matching the type id that NameRow stores on a project row: types 3 and
    // 7 give 3,7 and a trailing comma.
    for (int i = 0; i < all->Count(); ++i) types += std::to_string(StoredIdOf(all->GetKernObject(i))) + ",";
    ProjektTypenMember()->SetAsString(types);
}

// ------------------------------------------------------------ folders

namespace {

TClass ClassOf(TBATypeList* types) {
    TKernClassRTInfo* info = types->Count() > 0 ? types->Items(0) : nullptr;
    return info ? info->GetObjectClass() : nullptr;
}

std::unique_ptr<TKernObjectList> EntriesOf(TAbstractOrdner* folder, TClass cls) {
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(folder->GetKernSystem(), cls));
    // Takes in the entries of nested folders too, so a row for a direct sub-folder stands for the
    // whole branch under it.
    folder->GetEintraegeRekursiv(cls, list.get());
    return list;
}

// A row of a folder comparison: the sums over the entries of a sub-folder.
TAuswertSubDetail* FolderRow(TAuswertMulti* multi, TAuswertMaster* master, TKernObject* folder) {
    auto* row = TKernObject::CreateOfClass<TAuswertSubDetail>(multi->GetKernSystem());
    row->InitializeWerte();
    row->SetMultiObject(multi);
    // The row runs its own statement, so it needs the master for entry and period. Rows made by
    // AddFromIterator do without, as their sums are handed to them. The calculated flag stays
    // false here, and the caller sets the id filter before calling Calculate.
    row->MasterMember()->SetKernObject(master);
    row->CaptionMember()->SetAsString(folder->GetStringRepresentation(1));
    return row;
}

bool IsCalculated(TAuswertBase* e) { return IsTrue(e->calculatedMember()); }

}  // namespace

void TAuswertMultiOrdner::Calculate() {
    if (IsCalculated(this)) return;
    TAuswertMaster* master = MasterOf(this);
    auto* folder = master ? dynamic_cast<TOrdner*>(master->EintragMember()->GetKernObject()) : nullptr;
    if (!folder) throw Exception("TAuswertMultiOrdner.Calculate: the entry is no folder");
    InitializeWerte();
    DeleteRows(this);
    const TClass cls = ClassOf(KlassentypMember());
    TKernMultiLink* subfolders = folder->xSubordnerMember();
    const std::string field = IdFilterFieldMember()->GetAsString();
    // Without a class to compare no row is made. Otherwise there is one row for each direct
    // sub-folder with entries of the class, and each runs its own calculation with those entries
    // as id filter.
    for (int i = 0; cls && i < subfolders->Count(); ++i) {
        auto* sub = dynamic_cast<TAbstractOrdner*>(subfolders->GetKernObject(i));
        if (!sub) continue;
        const std::unique_ptr<TKernObjectList> entries = EntriesOf(sub, cls);
        if (entries->Count() == 0) continue;
        TAuswertSubDetail* row = FolderRow(this, master, sub);
        row->SetIdFilter(entries.get(), cls);
        // SetIdFilter has just set the column that belongs to the class, so an own column has to
        // be written after it. This is how a folder of employees is compared by M.PROJEKTLEITER
        // instead of BEARBEITER.
        if (!text::Trim(field).empty()) row->IdFilterFieldMember()->SetAsString(field);
        row->Calculate();
    }
    calculatedMember()->SetAsBoolean(true);
}

void TAuswertProjection::Calculate() {
    if (IsCalculated(this)) return;
    TAuswertMaster* master = MasterOf(this);
    auto* target = dynamic_cast<TOrdner*>(ProjectionOrdnerMember()->GetKernObject());
    if (!master || !master->PeriodeMember()->GetKernObject() || !target)
        throw Exception("TAuswertProjection.Calculate: no period or projection folder");
    InitializeWerte();
    DeleteRows(this);
    // Crosses two id filters: the entry of the master supplies the first, the entries of a
    // sub-folder of the projection folder the second. For project 5 and a sub-folder with
    // employees 3 and 4 the row sums what matches PROJEKT in (5) and BEARBEITER in (3,4).
    TKernObject* entry = master->EintragMember()->GetKernObject();
    std::unique_ptr<TKernObjectList> compared;
    TClass cls = ClassOf(KlassentypMember());
    if (auto* folder = dynamic_cast<TAbstractOrdner*>(entry)) {
        if (!cls) {
            // Without a class set, the first entry found decides what the folder is taken to hold;
            // entries of unrelated classes then stay out.
            const std::unique_ptr<TKernObjectList> any = EntriesOf(folder, TUserEintrag::StaticClass());
            if (any->Count() == 0) return;
            cls = any->GetKernObject(0)->ClassType();
            // Kinds of address are replaced by TAdresseintrag, so the comparison does not hang on
            // the kind of the first address found.
            if (cls->InheritsFrom(TAbstractAdresseintrag::StaticClass())) cls = TAdresseintrag::StaticClass();
        }
        compared = EntriesOf(folder, cls);
        if (compared->Count() == 0) return;
    } else if (auto* user = dynamic_cast<TUserEintrag*>(entry)) {
        cls = user->ClassType();
        compared.reset(TKernObjectList::CreateTypedList(GetKernSystem(), cls));
        compared->AddKernObject(user);
    } else if (auto* container = dynamic_cast<TLinkContainer*>(entry)) {
        cls = container->GetEintraegeType();
        compared.reset(TKernObjectList::CreateTypedList(GetKernSystem(), TUserEintrag::StaticClass()));
        TKernObjectList* entries = container->EintraegeMember();
        for (int i = 0; i < entries->Count(); ++i) compared->AddKernObject(entries->GetKernObject(i));
    } else {
        return;
    }
    // Type 1 compares by projects, 2 by employees; null and other numbers mean phases. Column and
    // class have to be chosen alike, since the ids put in the column come from entries of that
    // class.
    const int32_t type = projectionTypeMember()->IsNull() ? 0 : projectionTypeMember()->GetAsInteger();
    const char* column = type == 1 ? "PROJEKT" : type == 2 ? "BEARBEITER" : "PHASE";
    const TClass byClass = type == 1   ? TProjekt::StaticClass()
                           : type == 2 ? TProjektbearbeiter::StaticClass()
                                       : TProjektPhase::StaticClass();
    TKernMultiLink* subfolders = target->xSubordnerMember();
    for (int i = 0; i < subfolders->Count(); ++i) {
        auto* sub = dynamic_cast<TAbstractOrdner*>(subfolders->GetKernObject(i));
        if (!sub) continue;
        const std::unique_ptr<TKernObjectList> entries = EntriesOf(sub, byClass);
        // An empty second list would add no condition, so a sub-folder without matching entries is
        // passed over instead of showing the entry's full sums.
        if (entries->Count() == 0) continue;
        TAuswertSubDetail* row = FolderRow(this, master, sub);
        row->SetIdFilter(compared.get(), cls);
        std::vector<std::string> ids;
        for (int j = 0; j < entries->Count(); ++j) ids.push_back(std::to_string(StoredIdOf(entries->GetKernObject(j))));
        row->IdFilterList2Member()->SetAsString(Joined(ids, 0, ids.size()));
        row->IdFilterField2Member()->SetAsString(column);
        row->Calculate();
    }
    calculatedMember()->SetAsBoolean(true);
}

// ------------------------------------------------------------ the master

namespace {

// The ids of the projects of the addresses in the list.
std::string ProjectIdsOf(const std::vector<TAbstractAdresseintrag*>& addresses) {
    std::vector<std::string> ids;
    for (TAbstractAdresseintrag* address : addresses) {
        TKernMultiLink* projects = address->ProjekteMember();
        for (int i = 0; i < projects->Count(); ++i)
            if (const int32_t id = StoredIdOf(projects->GetKernObject(i)); id != -1) ids.push_back(std::to_string(id));
    }
    return Joined(ids, 0, ids.size());
}

// Creates the evaluations for one master and puts them in its list in the order of the calls. The
// variants differ in how they narrow the rows: a fixed filter line, an id filter, or for the two
// skill evaluations whatever the caller passes in.
class TOffers {
public:
    TOffers(TAuswertMaster* master, TKernObjectList* list) : master_(master), list_(list) {}

    TAuswertBase* Add(TClass cls, const char* caption) {
        auto* e = static_cast<TAuswertBase*>(TKernObject::CreateOfClass(cls, master_->GetKernSystem()));
        // Creating an evaluation runs no statement; it waits with known zeros until it is
        // calculated. The master must be set, because Calculate takes entry and period from it and
        // throws without one.
        e->InitializeWerte();
        e->CaptionMember()->SetAsString(caption);
        e->MasterMember()->SetKernObject(master_);
        list_->AddKernObject(e);
        return e;
    }
    // An evaluation with a filter on one column.
    TAuswertBase* Filtered(TClass cls, const char* caption, const std::string& column, int32_t id) {
        TAuswertBase* e = Add(cls, caption);
        e->AddFilter(column + "=" + std::to_string(id));
        return e;
    }
    // An evaluation over the ids of an id filter (the container's entries
    // when no ids are given).
    TAuswertBase* IdFiltered(TClass cls, const char* caption, const char* column, const std::string& ids = {}) {
        TAuswertBase* e = Add(cls, caption);
        e->IdFilterFieldMember()->SetAsString(column);
        if (!ids.empty()) e->idFilterListMember()->SetAsString(ids);
        return e;
    }
    // Makes one evaluation for each of the two skill fields; restrict is applied to both, so they
    // cover the same period rows.
    void Skills(const std::function<void(TAuswertBase*)>& restrict) {
        for (const auto& [field, caption] :
             {std::pair{"skillfeld1", "Skill Kompetenz"}, std::pair{"skillfeld2", "Skill Entwicklung"}}) {
            auto* skills = static_cast<TAuswertMultiSkills*>(Add(TAuswertMultiSkills::StaticClass(), caption));
            skills->skillfeldMember()->SetAsString(field);
            restrict(skills);
        }
    }

private:
    TAuswertMaster* master_;
    TKernObjectList* list_;
};

TAuswertBase* Grouped(TAuswertBase* e, const char* field, const char* alias) {
    e->AddGroup(field, alias);
    return e;
}

}  // namespace

void TAuswertMaster::AddUserEintragProjections(TKernObject* eintrag, TKernObjectList* list, int32_t requestedEvent,
                                               TKernSubscriber* subscriber) {
    TClass cls = nullptr;
    // A container is matched by its declared entry type, another entry by its own class; with
    // neither there is nothing to offer.
    if (auto* container = dynamic_cast<TLinkContainer*>(eintrag)) cls = container->GetEintraegeType();
    else if (dynamic_cast<TUserEintrag*>(eintrag)) cls = eintrag->ClassType();
    if (!cls) return;
    // The kinds of address share this one name, so a projection set up for addresses serves them
    // alike; other classes go by their expression name.
    std::string name = "AdressEintrag";
    if (!cls->InheritsFrom(TAbstractAdresseintrag::StaticClass())) {
        TKernClassRTInfo* info = GetKernSystem()->GetSystemRTInfo()->GetClasses().FindByClass(cls);
        if (!info) return;
        name = info->GetExpressionName();
    }
    TKernClass* projections = GetKernSystem()->GetClassByExpressionName("AuswertClassProjection");
    Subscribe(projections, subscriber, requestedEvent);
    for (int i = 0; i < projections->Count(); ++i) {
        auto* projection = dynamic_cast<TAuswertClassProjection*>(projections->GetKernObject(i));
        if (!projection) continue;
        // Subscribed before the comparison, because a projection that does not match now may be
        // renamed to match later.
        Subscribe(projection->ClassNameMember(), subscriber, requestedEvent);
        if (!text::SameText(projection->ClassNameMember()->GetAsString(), name)) continue;
        Subscribe(projection->OrdnerMember(), subscriber, requestedEvent);
        TKernObject* folder = projection->OrdnerMember()->GetKernObject();
        auto* e = TKernObject::CreateOfClass<TAuswertProjection>(GetKernSystem());
        e->InitializeWerte();
        if (TKernClassRTInfo* info = GetKernSystem()->GetSystemRTInfo()->GetClasses().FindByClass(cls))
            e->KlassentypMember()->Add(info);
        e->ProjectionOrdnerMember()->SetKernObject(folder);
        if (!projection->projectionTypeMember()->IsNull())
            e->projectionTypeMember()->SetAsInteger(projection->projectionTypeMember()->GetAsInteger());
        e->CaptionMember()->SetAsString(folder ? folder->GetStringRepresentation(1) : std::string());
        e->MasterMember()->SetKernObject(this);
        list->AddKernObject(e);
    }
}

void TAuswertMaster::DeriveAuswertungen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuswertungenSubscriber_.get() : nullptr;
    TKernObjectList* list = AuswertungenMember();
    // The old evaluations are noted and the list is emptied before one is deleted, so neither the
    // loop nor the list meets a deleted object. The last ones added go first.
    std::vector<TAuswertBase*> old;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* e = dynamic_cast<TAuswertBase*>(list->GetKernObject(i))) old.push_back(e);
    list->Clear();
    for (auto it = old.rbegin(); it != old.rend(); ++it) DeleteEvaluation(*it);
    // These subscriptions come before the early return, so a master still lacking entry or period
    // is derived again once one is set.
    Subscribe(PeriodeMember(), s, RequestResubscribe);
    Subscribe(EintragMember(), s, RequestResubscribe);
    Subscribe(useSkillsMember(), s, RequestReevaluate);
    TKernObject* entry = EintragMember()->GetKernObject();
    auto* periode = dynamic_cast<TAuswertPeriode*>(PeriodeMember()->GetKernObject());
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    if (!entry || !periode || !login) return;
    // A new calculation of the period changes lastCalc, which rebuilds the offers and so drops
    // results summed from the old rows.
    Subscribe(periode->lastCalcMember(), s, RequestReevaluate);
    Subscribe(periode->useTypMember(), s, RequestReevaluate);
    Subscribe(periode->usePhasenMember(), s, RequestReevaluate);
    const bool benchmarking = login->HasClassRight(kRightBenchmarking, nullptr, "", false, s);
    const bool useTyp = IsTrue(periode->useTypMember()), usePhasen = IsTrue(periode->usePhasenMember());
    const bool useSkills = IsTrue(useSkillsMember());
    const int32_t id = StoredIdOf(entry);
    TOffers offers(this, list);
    auto projections = [&] { AddUserEintragProjections(entry, list, RequestResubscribe, s); };
    const TClass single = TAuswertSingle::StaticClass(), bearbeiter = TAuswertMultiBearbeiter::StaticClass(),
                 projekte = TAuswertMultiProjekte::StaticClass(), adressen = TAuswertMultiAdressen::StaticClass(),
                 taetigkeiten = TAuswertMultiTaetigkeiten::StaticClass(), phasen = TAuswertMultiPhasen::StaticClass();

    if (dynamic_cast<TProjektbearbeiter*>(entry)) {
        if (!benchmarking) return;
        const std::string by = "M.BEARBEITER";
        offers.Filtered(TAuswertBearbeiterDetail::StaticClass(), "Übersicht", by, id);
        offers.Filtered(projekte, "Projekte", by, id);
        offers.Filtered(adressen, "Kunden", by, id);
        // Filtered to this employee's own work and grouped by the leader or main employee it was
        // done for. Both are employees themselves, hence the alias DETAILBEARB, from which NameRow
        // looks up an employee.
        Grouped(offers.Filtered(bearbeiter, "für Projektleiters", by, id), "M.PROJEKTLEITER", "DETAILBEARB");
        Grouped(offers.Filtered(bearbeiter, "für Hauptbearbeiters", by, id), "M.HB", "DETAILBEARB");
        if (useTyp) Grouped(offers.Filtered(taetigkeiten, "Taetigkeiten", by, id), "M.TYP", "DETAILTAET");
        if (usePhasen) Grouped(offers.Filtered(phasen, "Phasen", by, id), "M.PHASE", "DETAILPHASE");
        auto* employee = static_cast<TProjektbearbeiter*>(entry);
        // Here the employee is the leader and the filter moves to M.PROJEKTLEITER, so the rows
        // cover the work of others as well. The offer depends on projects that name him leader
        // now, while the rows hold the leader stored when they were calculated.
        if (employee->LeiterProjekteMember()->Count() > 0) {
            offers.Filtered(projekte, "Projekte als Projektleiter", "M.PROJEKTLEITER", id);
            Grouped(offers.Filtered(bearbeiter, "Bearbeiters als Projektleiter", "M.PROJEKTLEITER", id), "M.BEARBEITER",
                    "DETAILBEARB");
        }
        if (employee->HBProjekteMember()->Count() > 0) {
            offers.Filtered(projekte, "Projekte als Hauptbearbeiter", "M.HB", id);
            Grouped(offers.Filtered(bearbeiter, "Bearbeiters als Hauptbearbeiter", "M.HB", id), "M.BEARBEITER",
                    "DETAILBEARB");
        }
        if (useSkills) offers.Skills([&](TAuswertBase* e) { e->AddFilter(by + "=" + std::to_string(id)); });
        projections();
    } else if (dynamic_cast<TProjekt*>(entry)) {
        const std::string by = "M.PROJEKT";
        // Without the right to compare employees only the user's own rows.
        const std::string own = "M.BEARBEITER=" + std::to_string(StoredIdOf(login));
        TAuswertBase* overview = offers.Filtered(single, "Übersicht", by, id);
        TAuswertBase* employees = Grouped(offers.Filtered(bearbeiter, "Bearbeiters", by, id), "M.BEARBEITER", "DETAILBEARB");
        if (!benchmarking) {
            overview->AddFilter(own);
            employees->AddFilter(own);
        }
        if (useTyp) Grouped(offers.Filtered(taetigkeiten, "Taetigkeiten", by, id), "M.TYP", "DETAILTAET");
        if (usePhasen) Grouped(offers.Filtered(phasen, "Phasen", by, id), "M.PHASE", "DETAILPHASE");
        if (useSkills) offers.Skills([&](TAuswertBase* e) { e->AddFilter(by + "=" + std::to_string(id)); });
        projections();
    } else if (dynamic_cast<TTaetigkeit*>(entry)) {
        // Without useTyp the processor stores -1 as activity in its rows, so an activity would
        // find nothing.
        if (!useTyp) return;
        const std::string by = "M.TYP";
        offers.Filtered(single, "Übersicht", by, id);
        if (benchmarking) Grouped(offers.Filtered(bearbeiter, "Bearbeiters", by, id), "M.BEARBEITER", "DETAILBEARB");
        offers.Filtered(projekte, "Projekte", by, id);
        offers.Filtered(adressen, "Kunden", by, id);
        projections();
    } else if (dynamic_cast<TProjektPhase*>(entry)) {
        if (!usePhasen) return;
        const std::string by = "M.PHASE";
        offers.Filtered(single, "Übersicht", by, id);
        Grouped(offers.Filtered(bearbeiter, "Bearbeiters", by, id), "M.BEARBEITER", "DETAILBEARB");
        if (useSkills) offers.Skills([&](TAuswertBase* e) { e->AddFilter(by + "=" + std::to_string(id)); });
        projections();
    } else if (auto* address = dynamic_cast<TAbstractAdresseintrag*>(entry)) {
        // No projects: the id filter runs no statement and the sums stay 0.
        const std::string ids = ProjectIdsOf({address});
        auto over = [&](TClass cls, const char* caption) { return offers.IdFiltered(cls, caption, "M.PROJEKT", ids); };
        over(single, "Übersicht");
        projections();
        over(projekte, "Projekte");
        if (benchmarking) Grouped(over(bearbeiter, "Bearbeiters"), "M.BEARBEITER", "DETAILBEARB");
        if (useTyp) Grouped(over(taetigkeiten, "Taetigkeiten"), "M.TYP", "DETAILTAET");
        if (usePhasen) Grouped(over(phasen, "Phasen"), "M.PHASE", "DETAILPHASE");
    } else if (auto* container = dynamic_cast<TContainer*>(entry)) {
        // These blocks are not alternatives: a container that may hold several kinds of entry gets
        // the comparisons of each kind. Apart from addresses the id lists are left empty, so the
        // entries are read when an evaluation is calculated.
        if (container->HasEintragType(TProjektbearbeiter::StaticClass()) && benchmarking) {
            Grouped(offers.IdFiltered(bearbeiter, "Bearbeitervergleich", "M.BEARBEITER"), "M.BEARBEITER", "DETAILBEARB");
            // The entries are compared in their role as project leaders: filter and grouping use
            // the same column, so an employee of the container who led nothing has no row.
            Grouped(offers.IdFiltered(bearbeiter, "Projektleitervergleich", "M.PROJEKTLEITER"), "M.PROJEKTLEITER",
                    "DETAILBEARB");
            Grouped(offers.IdFiltered(bearbeiter, "Hauptbearbeitervergleich", "M.HB"), "M.HB", "DETAILBEARB");
            if (useTyp) Grouped(offers.IdFiltered(taetigkeiten, "Tätigkeitenvergleich", "M.BEARBEITER"), "M.TYP", "DETAILTAET");
            if (usePhasen)
                Grouped(offers.IdFiltered(phasen, "Projektphasenvergleich", "M.BEARBEITER"), "M.PHASE", "DETAILPHASE");
            offers.IdFiltered(projekte, "Projekte", "M.BEARBEITER");
            offers.IdFiltered(adressen, "Kundenvergleich", "M.BEARBEITER");
            if (useSkills) offers.Skills([](TAuswertBase* e) { e->IdFilterFieldMember()->SetAsString("M.BEARBEITER"); });
        }
        if (container->HasEintragType(TProjekt::StaticClass())) {
            offers.IdFiltered(projekte, "Projektvergleich", "M.PROJEKT");
            offers.IdFiltered(adressen, "Kundenvergleich", "M.PROJEKT");
            if (benchmarking)
                Grouped(offers.IdFiltered(bearbeiter, "Bearbeitervergleich", "M.PROJEKT"), "M.BEARBEITER", "DETAILBEARB");
            if (useTyp) Grouped(offers.IdFiltered(taetigkeiten, "Tätigkeitenvergleich", "M.PROJEKT"), "M.TYP", "DETAILTAET");
            if (useSkills) offers.Skills([](TAuswertBase* e) { e->IdFilterFieldMember()->SetAsString("M.PROJEKT"); });
        }
        if (container->HasEintragType(TAbstractAdresseintrag::StaticClass())) {
            std::vector<TAbstractAdresseintrag*> addresses;
            TKernObjectList* entries = container->EintraegeMember();
            for (int i = 0; i < entries->Count(); ++i)
                if (auto* a = dynamic_cast<TAbstractAdresseintrag*>(entries->GetKernObject(i))) addresses.push_back(a);
            const std::string ids = ProjectIdsOf(addresses);
            // An address entry without projects compares nothing: a list
            // that names no project keeps every statement away.
            auto over = [&](TClass cls, const char* caption) {
                // Left empty, the list would make GetIdFilterList take the container's own
                // entries, and address ids would be compared with M.PROJEKT.
                return offers.IdFiltered(cls, caption, "M.PROJEKT", ids.empty() ? std::string("-1") : ids);
            };
            over(adressen, "Adressenvergleich");
            over(projekte, "Projektvergleich");
            if (benchmarking) Grouped(over(bearbeiter, "Bearbeitervergleich"), "M.BEARBEITER", "DETAILBEARB");
            if (useTyp) Grouped(over(taetigkeiten, "Tätigkeitenvergleich"), "M.TYP", "DETAILTAET");
        }
        if (container->HasEintragType(TTaetigkeit::StaticClass()) && useTyp) {
            Grouped(offers.IdFiltered(taetigkeiten, "Tätigkeitenvergleich", "M.TYP"), "M.TYP", "DETAILTAET");
            if (benchmarking)
                Grouped(offers.IdFiltered(bearbeiter, "Bearbeitervergleich", "M.TYP"), "M.BEARBEITER", "DETAILBEARB");
            offers.IdFiltered(projekte, "Projektvergleich", "M.TYP");
            offers.IdFiltered(adressen, "Kundenvergleich", "M.TYP");
        }
        if (container->HasEintragType(TProjektPhase::StaticClass()) && usePhasen) {
            Grouped(offers.IdFiltered(phasen, "Projektphasenvergleich", "M.PHASE"), "M.PHASE", "DETAILPHASE");
            Grouped(offers.IdFiltered(taetigkeiten, "Tätigkeitenvergleich", "M.PHASE"), "M.TYP", "DETAILTAET");
            if (benchmarking)
                Grouped(offers.IdFiltered(bearbeiter, "Bearbeitervergleich", "M.PHASE"), "M.BEARBEITER", "DETAILBEARB");
            offers.IdFiltered(projekte, "Projektvergleich", "M.PHASE");
            if (useSkills) offers.Skills([](TAuswertBase* e) { e->IdFilterFieldMember()->SetAsString("M.PHASE"); });
        }
        if (container->HasEintragType(TSkillEintrag::StaticClass()) && useSkills) {
            // The skill entries filter the period rows through the join that Calculate adds for
            // this column: an employee's row counts when its phase lies in a folder with one of
            // these entries for the year.
            Grouped(offers.IdFiltered(bearbeiter, "Bearbeitervergleich", "SK.KERN_ID"), "M.BEARBEITER", "DETAILBEARB");
            offers.IdFiltered(projekte, "Projektvergleich", "SK.KERN_ID");
        }
        if (auto* folder = dynamic_cast<TOrdner*>(container); folder && folder->xSubordnerMember()->Count() > 0) {
            WatchMember(folder->xSubordnerMember(), s, RequestResubscribe);
            // Looks through the nested folders as well, so a comparison is offered when entries of
            // the class lie anywhere below the folder.
            auto holds = [&](TClass cls) { return EntriesOf(folder, cls)->Count() > 0; };
            auto byFolder = [&](const char* caption, const char* className, const char* field = nullptr) {
                auto* e = static_cast<TAuswertMultiOrdner*>(offers.Add(TAuswertMultiOrdner::StaticClass(), caption));
                e->KlassentypMember()->Add(GetKernSystem()->GetSystemRTInfo()->FindClassByExpressionName(className));
                // Without a field the rows filter by the column that SetIdFilter assigns to the
                // class; the leader and main employee comparisons use the employee class with
                // another column.
                if (field) e->IdFilterFieldMember()->SetAsString(field);
            };
            if (holds(TProjekt::StaticClass())) byFolder("Projektordnervergleich", "Projekt");
            if (benchmarking && holds(TProjektbearbeiter::StaticClass())) {
                byFolder("Bearbeiterordnervergleich", "Projektbearbeiter");
                byFolder("Projektleiterordnervergleich", "Projektbearbeiter", "M.PROJEKTLEITER");
                byFolder("Hauptbearbeiterordnervergleich", "Projektbearbeiter", "M.HB");
            }
            if (usePhasen && holds(TProjektPhase::StaticClass())) byFolder("Phasenordnervergleich", "Projektphase");
            if (useTyp && holds(TTaetigkeit::StaticClass())) byFolder("Tätigkeitenordnervergleich", "Taetigkeit");
            if (holds(TAdresseintrag::StaticClass())) byFolder("Adressenordnervergleich", "Adresseintrag");
        }
        if (auto* folder = dynamic_cast<TAbstractOrdner*>(container)) {
            // Folders take their projections from projection links, other link containers with
            // skill entries from the class projections.
            std::unique_ptr<TKernObjectList> links(
                TKernObjectList::CreateTypedList(GetKernSystem(), TAuswertProjectionLink::StaticClass()));
            folder->GetParentAuswertProjections(links.get(), s, RequestResubscribe);
            for (int i = 0; i < links->Count(); ++i) {
                auto* link = dynamic_cast<TAuswertProjectionLink*>(links->GetKernObject(i));
                TKernObject* target = link ? link->auswertProjectionsMember()->GetKernObject() : nullptr;
                // A link without a target has no folder to compare with and is passed over.
                if (!target) continue;
                auto* e = static_cast<TAuswertProjection*>(
                    offers.Add(TAuswertProjection::StaticClass(), ""));
                e->CaptionMember()->SetAsString(target->GetStringRepresentation(1));
                e->ProjectionOrdnerMember()->SetKernObject(target);
                if (!link->projectionTypeMember()->IsNull())
                    e->projectionTypeMember()->SetAsInteger(link->projectionTypeMember()->GetAsInteger());
            }
        } else if (dynamic_cast<TLinkContainer*>(container) && container->HasEintragType(TSkillEintrag::StaticClass())) {
            projections();
        }
    }
}

void TAuswertMaster::Delete() {
    TKernObjectList* list = AuswertungenMember();
    std::vector<TAuswertBase*> evaluations;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* e = dynamic_cast<TAuswertBase*>(list->GetKernObject(i))) evaluations.push_back(e);
    // The same order as in DeriveAuswertungen: empty the list, delete the evaluations from the
    // last to the first, and then the master itself, so no evaluation is left pointing to a
    // deleted master.
    list->Clear();
    for (auto it = evaluations.rbegin(); it != evaluations.rend(); ++it) DeleteEvaluation(*it);
    TBusinessClassesRoot::Delete();
}

}  // namespace kalmor
