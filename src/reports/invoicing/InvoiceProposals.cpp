/*
 * Builds the invoice proposal forms: for each project they show the open services, expenses,
 * outlays and prepayments of a chosen period, with boxes to tick by hand. TFaktVorschlagKern does
 * the work for the list forms and the single-project forms, and its art value decides which
 * columns, sections and totals exist. The form constructors lay out the bands once through
 * BuildBands; CreateReport then asks for the period, which the filters and renderers read from
 * Start and End while the bands are filled. Where there is an overview,
 * BearbeiterstufenMakeCurrent groups the services by employee level into objects of a local object
 * space and fills one shared Total object. The overview's footer reads that object, so the rows
 * must be computed before the footer of the same project is evaluated.
 */
#include "reports/invoicing/InvoiceProposals.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/Exception.h"
#include "business/common/AmountsAndTimes.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "kern/xonAttributes.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "reports/forms/ReportLocalSpace.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/invoicing/InvoiceProposalParts.h"
#include "reports/forms/BandComponents.h"

namespace kalmor {

using namespace faktvorschlag;
using A = TFaktVorschlagArt;

namespace {

// The model of the report's own object space.
std::vector<TLocalClass> LocalModel(A art) {
    // The members given to each class here decide which sums a form can store: SetCurr and SetInt
    // look them up by name and skip the ones that are not in the model. A new sum therefore needs
    // its name both here and where it is written.
    std::vector<TLocalAttribute> zeile = {{"Stufe", "XonString"}, {"Honorar", "XonCurrency"}};
    std::vector<TLocalAttribute> total = {{"Honorar", "XonCurrency"}, {"Spesen", "XonCurrency"},
                                          {"Gesamt", "XonCurrency"}, {"Vorschuss", "XonCurrency"}};
    // PInt shows recorded and billable effort side by side, so both classes get two effort members
    // in place of the single "Aufwand".
    if (art == A::PInt) {
        for (auto* v : {&zeile, &total}) {
            v->push_back({"AufwandInt", "Integer"});
            v->push_back({"AufwandExt", "Integer"});
        }
    } else {
        zeile.push_back({"Aufwand", "Integer"});
        total.push_back({"Aufwand", "Integer"});
    }
    if (art == A::P || art == A::PDet || art == A::PDetMwst) total.push_back({"Auslagen", "XonCurrency"});
    if (art == A::PDet || art == A::PDetMwst) {
        zeile.push_back({"Mwst", "XonCurrency"});
        for (const char* name : {"HonorarMwst", "SpesenMwst", "VorschussMwst", "AuslagenMwst"})
            total.push_back({name, "XonCurrency"});
    }
    return {{"BusinessClassesRoot", {}}, {"Stufenzeile", zeile}, {"Total", total}};
}

// The value of a sum or difference of member names ("honorar+mwst") on an
// object of the report's own space, as text: amounts with the currency's
// decimals, efforts as minutes when asked.
std::string LocalText(TKernObject* o, const std::string& expression, bool minutes) {
    const Variant value = LocalValue(o, expression);
    if (value.Kind() == VarKind::Currency) return CurrToStrNumber(value.AsCurrency(), FormatSettings().CurrencyDecimals);
    if (value.Kind() == VarKind::Int32 || value.Kind() == VarKind::Int64) {
        const int64_t number = value.AsInt64();
        return minutes ? FormatMinutes(1, static_cast<double>(number)) : std::to_string(number);
    }
    // An empty or null value prints as nothing, not as a zero.
    return value.IsEmptyOrNull() ? std::string() : value.AsString();
}

// A withheld value is written withheld (WithheldValues.h).
void SetCurr(TKernObject* o, const char* name, const TCheckedAmount& value) {
    // A name that is not found gives a null cast and the write is dropped without an error.
    // BearbeiterstufenMakeCurrent relies on this and writes the VAT and outlay sums for forms
    // whose model lacks those members.
    if (auto* member = dynamic_cast<TKernAttribute*>(o->FindMemberByName(name))) SetChecked(member, value);
}
void SetInt(TKernObject* o, const char* name, const TCheckedCount& value) {
    if (auto* member = dynamic_cast<TKernAttribute*>(o->FindMemberByName(name))) SetChecked(member, value);
}

}  // namespace

// ------------------------------------------------------- TFaktVorschlagKern

TFaktVorschlagKern::TFaktVorschlagKern(TrepQorKern& form, A art) : form_(form), art_(art) {
    // Orders projects by a text key made of the responsible person's name and the project code. P
    // and PInt take the project leader and put a space between the two, the others take "hBStv"
    // and join them directly: "Abt" and "12" give "Abt 12" or "Abt12". The comparison goes byte by
    // byte, so code "100" comes before "20", and a project without a person has an empty name and
    // comes early.
    cmpProjekte.OnCompare = [this](TKernDirectElement* a, TKernDirectElement* b) {
        const bool leader = art_ == A::P || art_ == A::PInt;
        auto key = [leader](TKernDirectElement* e) {
            auto* project = dynamic_cast<TKernObject*>(e);
            TKernObject* person = LinkedObject(project, leader ? "projektleiter" : "hBStv");
            auto* name = person ? dynamic_cast<TKernAttribute*>(person->FindMemberByName("name")) : nullptr;
            auto* code = project ? dynamic_cast<TKernAttribute*>(project->FindMemberByName("code")) : nullptr;
            return (name ? name->GetStringRepresentation(1) : std::string()) + (leader ? " " : "") +
                   (code ? code->GetStringRepresentation(1) : std::string());
        };
        return key(a).compare(key(b));
    };
    fltProjekte.OnFilter = [this](TKernDirectElement* e) { return ProjekteFilter(e); };
    fltDatum.OnFilter = [this](TKernDirectElement* e) { return DatumFilter(e); };
    fltVorschuss.OnFilter = [this](TKernDirectElement* e) { return VorschussFilter(e); };
    // Null and false both print as nothing; only a true value gives the "x".
    rndBoolean.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) -> std::string {
        auto* b = dynamic_cast<TBABoolean*>(ReadElement(e, expression));
        return b && !b->IsNull() && b->GetAsBoolean() ? "x" : "";
    };
    rndMinus.OnGetAsString = [](TKernDirectElement* e, int32_t rep, const std::string& expression) -> std::string {
        // Without this test a value the reader may not see would still leave a lone minus sign on
        // the page.
        if (!e || !MayReadAt(e, expression)) return "";
        return "- " + e->EvaluateExpressionAsString(expression, rep);
    };
    rndMinuten.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) -> std::string {
        return e ? MinutesText(ReadElement(e, expression)) : "";
    };
    // Both the element and the expression are ignored, since the period belongs to the report and
    // not to a project.
    rndPeriode.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string&) { return PeriodeText(); };
    // The three total renderers ignore the element they are given and evaluate the expression on
    // total_, so the footer shows whatever the last run of BearbeiterstufenMakeCurrent stored
    // there.
    rndTotal.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string& expression) {
        return LocalText(total_, expression, false);
    };
    rndTotalMinus.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string& expression) {
        return total_ ? "- " + LocalText(total_, expression, false) : std::string();
    };
    rndTotalMinuten.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string& expression) {
        return LocalText(total_, expression, true);
    };
    rndZeile.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        return LocalText(dynamic_cast<TKernObject*>(e), expression, false);
    };
    rndZeileMinuten.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        return LocalText(dynamic_cast<TKernObject*>(e), expression, true);
    };
    // Forms without an overview leave local_ and total_ unset. One Total object is created here
    // for the whole life of the kernel and overwritten for each project; the level rows are
    // created anew each time.
    if (HasOverview()) {
        local_ = std::make_unique<TReportLocalSpace>("FaktVorschlagLocal", LocalModel(art));
        total_ = local_->New("Total");
    }
}

TFaktVorschlagKern::~TFaktVorschlagKern() = default;

TKernSystem* TFaktVorschlagKern::LocalSystem() const { return local_ ? local_->System() : nullptr; }

// The list forms run over many projects and also ask for a project type; the other forms print one
// given project.
bool TFaktVorschlagKern::IsList() const {
    return art_ == A::P || art_ == A::PInt || art_ == A::PHBStv || art_ == A::PHBStvOK;
}
// BearbeiterstufenMakeCurrent uses local_ and total_ without testing them. It is attached only by
// BuildOverview, which BuildBands calls under this same condition, so the two must stay in step
// with the constructor.
bool TFaktVorschlagKern::HasOverview() const { return art_ != A::PHBStv && art_ != A::PHBStvOK; }
bool TFaktVorschlagKern::HasOutlays() const { return art_ == A::P || art_ == A::PDet || art_ == A::PDetMwst; }
bool TFaktVorschlagKern::HasCodes() const { return art_ != A::PHBStvOK && art_ != A::PDetOK; }

// Clears the former answers before asking, so a cancelled prompt does not leave the old period
// behind. The list forms ask for the project type as well. Returns false when the user declines,
// and the caller turns that into the cancel flag.
bool TFaktVorschlagKern::CreateReport(IReportPrompts& prompts) {
    Start = 0;
    End = 0;
    ProjectType.clear();
    const std::string caption = Translate("Datumsintervall");
    bool ok = IsList() ? prompts.AskPeriodProjectType("Datumsintervall", caption, Start, End, ProjectType)
                       : prompts.AskPeriod("Datumsintervall", caption, Start, End);
    if (!ok) return false;
    // The SQL form of the same period that InPeriod tests in memory. FetchDated receives both, so
    // the two must describe the same days; only the overview fetches this way, hence the
    // condition.
    if (HasOverview()) DateCondition = SqlHelper().BetweenDates("datum", Start, End);
    return true;
}

bool TFaktVorschlagKern::InPeriod(TKernObject* entry) const { return DatedBetween(entry, Start, End); }

// Lets a project into the list when it has the chosen type and at least one entry dated in the
// period, so projects with nothing to show take up no page.
bool TFaktVorschlagKern::ProjekteFilter(TKernDirectElement* element) const {
    auto* project = dynamic_cast<TKernObject*>(element);
    if (!project || !IsProject(project)) return false;
    // ProjectType holds the object id of the type as text, and an empty string accepts every type.
    // Once a type is chosen, a project without a type or whose type has no id is left out.
    if (!ProjectType.empty()) {
        TKernObject* type = LinkedObject(project, "typ");
        if (!type || !type->GetId() || std::to_string(type->GetId()->AsInteger()) != ProjectType) return false;
    }
    std::vector<const char*> links = {"OffeneLeistungen", "OffeneSpesen"};
    // Among the list forms only P prints outlays, so in the others an outlay alone must not bring
    // a project onto the list.
    if (art_ == A::P) links.push_back("offeneAuslagen");
    links.push_back("Vorschuesse");
    for (const char* name : links) {
        auto* list = dynamic_cast<TKernObjectList*>(project->FindMemberByName(name));
        if (!list) continue;
        for (int i = 0; i < list->Count(); ++i)
            if (InPeriod(list->GetKernObject(i))) return true;
    }
    return false;
}

// One filter serves several sections, so in the list forms the entry's class picks the test:
// services, expenses and, for P, outlays need only the period, while a prepayment must also not be
// "verrechnet" yet. Entries of any other class are refused. The single-project forms test the
// period alone and use VorschussFilter for prepayments.
bool TFaktVorschlagKern::DatumFilter(TKernDirectElement* element) const {
    auto* entry = dynamic_cast<TKernObject*>(element);
    if (!entry) return false;
    if (!IsList()) return InPeriod(entry);
    if (IsClass(entry, "OffeneLeistung") || IsClass(entry, "OffeneSpesen") ||
        (art_ == A::P && IsClass(entry, "OffeneAuslage")))
        return InPeriod(entry);
    if (IsClass(entry, "Vorschuss")) return InPeriod(entry) && !BoolOf(entry, "verrechnet");
    return false;
}

bool TFaktVorschlagKern::VorschussFilter(TKernDirectElement* element) const {
    auto* entry = dynamic_cast<TKernObject*>(element);
    return entry && InPeriod(entry) && !BoolOf(entry, "verrechnet");
}

// Supplies the rows of the overview band for one project: one "Stufenzeile" for each employee
// level found among the services of the period, in order of the level's index. As a side effect it
// stores the column sums and the expense, outlay and prepayment totals in total_. Throws when the
// root is not a project.
void TFaktVorschlagKern::BearbeiterstufenMakeCurrent(TKernElement* root, TKernIndirectElement* result) {
    auto* project = dynamic_cast<TKernObject*>(root);
    if (!project || !IsProject(project)) throw Exception("kein Projekt");
    auto* rows = new TKernObjectList(nullptr);
    // The result takes over the list before anything is computed, so an exception further down
    // does not leave it without an owner.
    result->SetOwnedValue(rows);
    const std::vector<TKernObject*> services = FetchDated(project, "OffeneLeistungen", DateCondition, Start, End);
    // The distinct levels of the services' employees by their order index.
    struct Sums {
        TCheckedCount ext, internal;
        TCheckedAmount honorar, mwst;
    };
    // Only the members this report shows are read: each is derived on
    // first reading.
    const bool internal = art_ == A::PInt, vat = art_ == A::PDet || art_ == A::PDetMwst;
    // The map finds the sums of a level but is ordered by pointer, which says nothing about print
    // order; the vector keeps the levels as they were first met and is the one that gets sorted.
    std::vector<TKernObject*> levels;
    std::map<TKernObject*, Sums> sums;
    for (TKernObject* s : services) {
        TKernObject* employee = LinkedObject(s, "bearbeiter");
        TKernObject* level = employee ? LinkedObject(employee, "stufe") : nullptr;
        // A service without an employee, or whose employee has no level, goes into no row. Since
        // the fee total is added up from the rows, it is not in the total either.
        if (!level) continue;
        // try_emplace creates zero sums only for a level not seen before. Two services of one
        // level with 60 and 30 minutes and fees of 150.00 and 75.00 thus end as one row with 90
        // minutes and 225.00.
        auto [it, added] = sums.try_emplace(level);
        if (added) levels.push_back(level);
        it->second.ext.Add(IntOf(s, "minutenExt"));
        if (internal) it->second.internal.Add(IntOf(s, "minutenInt"));
        it->second.honorar.Add(CurrOf(s, "wertExt"));
        if (vat) it->second.mwst.Add(CurrOf(s, "mwstBetrag"));
    }
    // Levels with equal "idx" stay in the order in which the services brought them up, and a
    // missing index counts as 0.
    std::stable_sort(levels.begin(), levels.end(),
                     [](TKernObject* a, TKernObject* b) { return IntOf(a, "idx").Value < IntOf(b, "idx").Value; });
    Sums all;
    for (TKernObject* level : levels) {
        const Sums& s = sums[level];
        TKernObject* row = local_->New("Stufenzeile");
        SetLocal(row, "Stufe", Variant(level->GetStringRepresentation(1)));
        if (art_ == A::PInt) {
            SetInt(row, "AufwandInt", s.internal);
            SetInt(row, "AufwandExt", s.ext);
        } else {
            SetInt(row, "Aufwand", s.ext);
        }
        SetCurr(row, "Honorar", s.honorar);
        // Written for every form; only models with a "Mwst" member keep it.
        SetCurr(row, "Mwst", s.mwst);
        rows->AddKernObject(row);
        // Adding the row sums instead of reading the services again makes the footer agree with
        // the printed rows.
        all.ext.Add(s.ext);
        all.internal.Add(s.internal);
        all.honorar.Add(s.honorar);
        all.mwst.Add(s.mwst);
    }
    // Every run writes all the totals its model has, zeros included. Leaving one out for a project
    // without entries would show the figure of the project before it.
    if (art_ == A::PInt) {
        SetInt(total_, "AufwandInt", all.internal);
        SetInt(total_, "AufwandExt", all.ext);
    } else {
        SetInt(total_, "Aufwand", all.ext);
    }
    SetCurr(total_, "Honorar", all.honorar);
    SetCurr(total_, "HonorarMwst", all.mwst);

    TCheckedAmount spesen, spesenMwst, auslagen, auslagenMwst, vorschuss, vorschussMwst;
    for (TKernObject* e : FetchDated(project, "OffeneSpesen", DateCondition, Start, End)) {
        spesen.Add(CurrOf(e, "wertExt"));
        if (vat) spesenMwst.Add(CurrOf(e, "mwstBetrag"));
    }
    if (HasOutlays())
        for (TKernObject* e : FetchDated(project, "offeneAuslagen", DateCondition, Start, End)) {
            auslagen.Add(CurrOf(e, "wertExt"));
            if (vat) auslagenMwst.Add(CurrOf(e, "mwstBetrag"));
        }
    for (TKernObject* a : FetchDated(project, "Vorschuesse", DateCondition, Start, End)) {
        // The VAT of a prepayment is not read but derived as open gross less open net: 1077.00
        // gross and 1000.00 net give 77.00.
        const TCheckedAmount net = CurrOf(a, "betragoffen");
        vorschuss.Add(net);
        if (vat) vorschussMwst.Add(CurrOf(a, "bruttobetragoffen") - net);
    }
    SetCurr(total_, "Spesen", spesen);
    SetCurr(total_, "Auslagen", auslagen);
    SetCurr(total_, "Vorschuss", vorschuss);
    SetCurr(total_, "SpesenMwst", spesenMwst);
    SetCurr(total_, "AuslagenMwst", auslagenMwst);
    SetCurr(total_, "VorschussMwst", vorschussMwst);
    // The net amount still to be invoiced, without VAT: a fee of 1000.00, expenses of 50.00,
    // outlays of 20.00 and prepayments of 300.00 give 770.00. The VAT parts are joined only in the
    // expressions of the footer.
    SetCurr(total_, "Gesamt", all.honorar + spesen + (HasOutlays() ? auslagen : TCheckedAmount()) - vorschuss);
}

// The period as each form words it. A start of 0 is an open start; an end of 0 or on the day of
// OpenEndDate is an open end, so that placeholder date is never printed.
std::string TFaktVorschlagKern::PeriodeText() const {
    const bool hasStart = Start != 0;
    const bool hasEnd = End != 0 && !SameDay(End, OpenEndDate());
    switch (art_) {
    case A::P:
    case A::PInt:
        // The order matters: the closed period is handled first, so the two tests after it each
        // mean that just one end is set.
        if (hasStart && hasEnd) return DateToStr(Start) + " - " + DateToStr(End);
        if (hasStart) return Translate("ab ") + DateToStr(Start);
        if (hasEnd) return Translate("bis ") + DateToStr(End);
        return "";
    case A::PHBStv:
    case A::PHBStvOK:
        if (!hasStart && !hasEnd) return "";
        // These two forms print the time of day as well, and an open side stays blank around the
        // dash.
        return (hasStart ? DateTimeToStr(Start) : "") + " - " + (hasEnd ? DateTimeToStr(End) : "");
    default:
        // Unlike the list forms, the single-project forms print the dash even when both ends are
        // open.
        return (hasStart ? DateToStr(Start) : "") + " - " + (hasEnd ? DateToStr(End) : "");
    }
}

namespace {

// A column of a section: caption, expression, width (0: the text column,
// which takes what the others leave), right-aligned, summed in the footer.
// A label of the overview reads the members of the local objects itself
// (lblbldTotEvaluate for the footer: on the Total object).
void LocalLabel(TQRKernLabel& label, TKernObject* on) { ReadLocally(label, on); }

// One entry of the column table in BuildSection. At most one column of a section may have width 0,
// because each of them would be given the whole remainder. The name becomes part of the label
// names, and an empty expression leaves just the box, in which case summed has no effect.
struct TColumn {
    const char* name;
    const char* caption;
    std::string expression;
    double width;
    bool right;
    bool summed;
    TKernAsStringRenderer* renderer;
    bool box = false;  // a box to tick in front of the value
};

}  // namespace

// Called once from the form's constructor, before any period is known, so only art_ may influence
// the layout. The other bands take the project band as their master and therefore follow each
// project.
void TFaktVorschlagKern::BuildBands(TQRKernBand& project) {
    BuildHeader(project);
    if (HasOverview()) BuildOverview(project);
    for (int section = 0; section < 4; ++section) BuildSection(project, section);
}

// Fills the project band: responsible person, period, project texts and the boxes for deciding
// what happens to the proposal. Positions run down the page through y.
void TFaktVorschlagKern::BuildHeader(TQRKernBand& project) {
    project.Height = 50;
    double y = 0;
    // The values right of the widest caption ("Hauptbearbeiter Stv.:").
    constexpr double valueX = 35;
    // The person shares its line with the period, so y does not move here and the single-project
    // forms merely leave the left side blank.
    if (art_ == A::P || art_ == A::PInt) {
        Text(project, "Projektleiter:", 0, y, valueX, true);
        Field(project, "lblProjektleiter", "projektleiter", valueX, y, 80);
    } else if (art_ == A::PHBStv || art_ == A::PHBStvOK) {
        Text(project, "Hauptbearbeiter Stv.:", 0, y, valueX, true);
        Field(project, "lblHBStv", "hBStv.name", valueX, y, 80);
    }
    Text(project, "Periode: ", 115, y, 14, true);
    // "self" only gives the label something to evaluate; the text comes from rndPeriode. The label
    // ends at 129 + 51 = 180 mm, the edge of the page.
    Field(project, "lblPeriode", "self", 129, y, 51, TLabelAlign::Left, &rndPeriode);
    y += 5;
    Text(project, "Projekt:", 0, y, valueX, true);
    Field(project, "lblCode", "code", valueX, y, 180 - valueX);
    y += 4.5;
    Text(project, "Beschrieb:", 0, y, valueX, true);
    Field(project, "lblBeschrieb", "beschrieb", valueX, y, 180 - valueX);
    y += 4.5;
    Text(project, "Betreffend:", 0, y, valueX, true);
    Field(project, "lblBetreffend", "betreffend", valueX, y, 180 - valueX);
    y += 7;
    Text(project, "Bearbeitung:", 0, y, 28, true);
    const bool single = !IsList();
    const std::vector<std::string> boxes = {
        "nicht fakturieren", "vortragen", "Rechnung stellen", "offener Rabatt von:", "verdeckte Korrektur von:",
        single ? "übertragen auf Mandat:" : "übertragen auf Projekt:", "Einträge gemäss Korrektur bearbeiten",
        "detaillierte Spesenübersicht beilegen", single ? "Mandat abschliessen" : "Projekt abschliessen"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Nine boxes in three columns of 54 mm, filled row by row. The integer division gives the
        // row: the fifth box, i = 4, lands in column 1 at x = 74 and in row 1, 5 mm below the
        // first.
        const double bx = 20 + static_cast<double>(i % 3) * 54;
        const double by = y + static_cast<double>(i / 3) * 5;
        Box(project, bx, by);
        Text(project, boxes[i], bx + 5, by, 49).Style.Size = 7.5;
    }
    // Replaces the height set at the start now that the content is known: the boxes start at y =
    // 21, their third row at 31, and the band ends at 38 mm.
    project.Height = y + 17;
}

// Lays out the overview band: a row for each level, a header with captions, and a footer whose
// lines all read total_. The rows come from OnMakeCurrent instead of an expression, as they exist
// only in the local object space.
void TFaktVorschlagKern::BuildOverview(TQRKernBand& project) {
    TQRKernBand& band = form_.theReport.NewKernBand("bndBearbeiterstufen");
    band.SetMaster(&project);
    band.OnMakeCurrent = [this](TKernElement* root, TKernIndirectElement* result, const std::string&) {
        BearbeiterstufenMakeCurrent(root, result);
    };
    band.Height = 4.5;
    band.Bands.SetHasHeader(true);
    band.Bands.SetHasFooter(true);
    TQRCustomBand& header = *band.GetHeaderBand();
    header.Name = "bndBearbeiterstufenKopf";
    header.Height = 11;
    Text(header, "Übersicht der Rechnungsbeträge:", 0, 0, 100, true);
    // The columns: level, effort (PInt: recorded and billable), fee, VAT, gross.
    struct TCol {
        const char* caption;
        const char* row;    // on the Stufenzeile
        const char* total;  // on the Total object, "" for none
        bool minutes;
    };
    std::vector<TCol> cols;
    if (art_ == A::PInt) {
        cols.push_back({"Aufwand erfasst:", "aufwandInt", "aufwandInt", true});
        cols.push_back({"verrechnet:", "aufwandExt", "aufwandExt", true});
    } else {
        cols.push_back({"Aufwand:", "aufwand", "aufwand", true});
    }
    cols.push_back({"Honorar:", "honorar", "honorar", false});
    if (HasVat()) {
        cols.push_back({"MWSt:", "mwst", "honorarmwst", false});
        cols.push_back({"Inkl.MWSt:", "honorar+mwst", "honorar + honorarmwst", false});
    }
    Text(header, "Bearbeiterstufe:", 0, 6, 45, true);
    LocalLabel(Field(band, "lblStufe", "stufe", 0, 0, 45, TLabelAlign::Left, &rndZeile), nullptr);
    // Columns are 25 mm wide with 2 mm between them. After the loop x is one step past the last
    // column, so x - 2 is its right edge: with one effort column and the fee, x ends at 104 and
    // the lines at 102.
    double x = 50;
    for (const TCol& c : cols) {
        Text(header, c.caption, x, 6, 25, true, TLabelAlign::Right);
        LocalLabel(Field(band, std::string("lblStufe_") + c.row, c.row, x, 0, 25, TLabelAlign::Right,
                         c.minutes ? &rndZeileMinuten : &rndZeile),
                   nullptr);
        x += 27;
    }
    Line(header, 0, 10.5, x - 2);
    // The footer: every value from the Total object.
    TQRCustomBand& footer = *band.GetFooterBand();
    footer.Name = "bndBearbeiterstufenFuss";
    double y = 1;
    Line(footer, 0, 0.5, x - 2);
    // Writes one footer line and moves y on by 4.5 mm, so calls must follow in print order. The
    // first label takes the plain name and later ones a number, such as lblTotSpesen,
    // lblTotSpesen2 and lblTotSpesen3, which keeps the names distinct.
    auto totalLine = [&](const char* name, const char* caption, std::vector<std::pair<double, std::string>> values,
                         TKernAsStringRenderer* renderer, bool bold) {
        Text(footer, caption, 0, y, 45, bold);
        int n = 0;
        for (auto& [at, expression] : values) {
            TQRKernLabel& l = Field(footer, std::string(name) + (n++ ? std::to_string(n) : ""), expression, at, y, 25,
                                    TLabelAlign::Right, renderer);
            l.Style.Bold = bold;
            LocalLabel(l, total_);
        }
        y += 4.5;
    };
    // Must match where the loop above placed the fee column: 50 + 27 = 77 after one effort column,
    // 50 + 54 = 104 after the two of PInt. Changing the step or the effort columns means changing
    // this too.
    const double honorarX = art_ == A::PInt ? 104 : 77;
    // Total Honorare: effort columns and the fee (and its VAT and gross).
    Text(footer, "Total Honorare:", 0, y, 45);
    x = 50;
    int i = 0;
    for (const TCol& c : cols) {
        LocalLabel(Field(footer, std::string("lblTotHonorare") + std::to_string(i++), c.total, x, y, 25,
                         TLabelAlign::Right, c.minutes ? &rndTotalMinuten : &rndTotal),
                   total_);
        x += 27;
    }
    y += 4.5;
    // Gives net, VAT and gross the same x positions as the fee, VAT and gross columns of the rows;
    // without VAT only the net value remains.
    auto vat = [&](const char* net, const char* mwst, const char* gross) {
        std::vector<std::pair<double, std::string>> v = {{honorarX, net}};
        if (HasVat()) {
            v.push_back({honorarX + 27, mwst});
            v.push_back({honorarX + 54, gross});
        }
        return v;
    };
    totalLine("lblTotSpesen", "Total Spesen:", vat("spesen", "spesenmwst", "spesen+spesenmwst"), &rndTotal, false);
    if (HasOutlays())
        totalLine("lblTotAuslagen", "Total Auslagen:", vat("auslagen", "auslagenmwst", "auslagen+auslagenmwst"),
                  &rndTotal, false);
    // Prepayments are stored as positive amounts and subtracted in "Gesamt", so the renderer puts
    // the minus sign in front.
    totalLine("lblTotVorschuss", "Total Vorschüsse:", vat("vorschuss", "vorschussmwst", "vorschuss+vorschussmwst"),
              &rndTotalMinus, false);
    // The rule spans the amount columns only: 54 + 25 = 79 mm with VAT, else the 25 mm of the
    // single one.
    Line(footer, honorarX, y + 0.5, HasVat() ? 79 : 25);
    y += 1;
    totalLine("lblTotGesamt", "Total:",
              vat("gesamt", "honorarmwst+spesenmwst-vorschussmwst", "gesamt+honorarmwst+spesenmwst-vorschussmwst"),
              &rndTotal, true);
    footer.Height = y + 4;
}

// Builds one detail section (0 services, 1 expenses, 2 outlays, 3 prepayments) in two steps: the
// switch picks title, source, filter and columns, then the common part places them in header, row
// and footer. A section that the form lacks creates no band at all.
void TFaktVorschlagKern::BuildSection(TQRKernBand& project, int section) {
    static const char* const names[] = {"Leistungen", "Spesen", "Auslagen", "Vorschuesse"};
    if (section == 2 && !HasOutlays()) return;
    std::vector<TColumn> cols;
    const bool codes = HasCodes();
    std::string expression;
    TKernFilter* filter = &fltDatum;
    const char* title = "";
    switch (section) {
    case 0:
        title = "Leistungen:";
        expression = "offeneLeistungen->orderby(datum)";
        cols.push_back({"Datum", "Datum:", "datum", 16, false, false, nullptr});
        cols.push_back({"Bearbeiter", "Bearbeiter:", "bearbeiter", 24, false, false, nullptr});
        // Where the code column is dropped, its 14 mm and the gap after it go to the text column.
        if (codes) cols.push_back({"Code", "Tätigkeit:", "typ.code", 14, false, false, nullptr});
        cols.push_back({"Text", "Text:", "textVoll", 0, false, false, nullptr});
        if (art_ == A::PInt) {
            cols.push_back({"MinInt", "Aufwand erf:", "minutenInt", 18, true, true, &rndMinuten});
            cols.push_back({"MinExt", "verr:", "minutenExt", 12, true, true, &rndMinuten});
        } else {
            cols.push_back({"MinExt", "Aufwand:", "minutenExt", 14, true, true, &rndMinuten});
        }
        cols.push_back({"Ansatz", "Ansatz:", "ansatzExt", 14, true, false, nullptr});
        cols.push_back({"Honorar", "Honorar:", "wertExt", 17, true, true, nullptr});
        if (HasVat()) {
            cols.push_back({"Mwst", "MWSt:", "mwstBetrag", 14, true, true, nullptr});
            cols.push_back({"Inkl", "Inkl.MWSt:", "wertExt+mwstbetrag", 17, true, true, nullptr});
        }
        cols.push_back({"Verdeckt", "Verdeckt ?", "verdeckt", 15, false, false, &rndBoolean, true});
        break;
    case 1:
        title = "Spesen:";
        expression = "offeneSpesen->orderby(datum)";
        cols.push_back({"Datum", "Datum:", "datum", 16, false, false, nullptr});
        cols.push_back({"Bearbeiter", "Bearbeiter:", "bearbeiter", 24, false, false, nullptr});
        if (codes) cols.push_back({"Code", "Code:", "typ.code", 14, false, false, nullptr});
        cols.push_back({"Text", "Text:", "typ.text + ' ' + text", 0, false, false, nullptr});
        cols.push_back({"Anzahl", "Anzahl/Kosten:", "anzahl", 23, true, false, nullptr});
        cols.push_back({"Betrag", "Betrag:", "wertExt", 17, true, true, nullptr});
        if (HasVat()) {
            cols.push_back({"Mwst", "MWSt:", "mwstBetrag", 14, true, true, nullptr});
            cols.push_back({"Inkl", "Inkl.MWSt:", "wertExt+mwstbetrag", 17, true, true, nullptr});
        }
        cols.push_back({"Rueck", "Rückerstatten ?", "ruckerstatten", 23, false, false, &rndBoolean});
        break;
    case 2:
        title = "Auslagen:";
        expression = "offeneAuslagen->orderby(datum)";
        if (!IsList()) filter = nullptr;
        cols.push_back({"Datum", "Datum:", "datum", 16, false, false, nullptr});
        cols.push_back({"Bearbeiter", "Bearbeiter:", "bearbeiter", 24, false, false, nullptr});
        cols.push_back({"Code", "Code:", "typ.code", 14, false, false, nullptr});
        cols.push_back({"Text", "Text:", "text", 0, false, false, nullptr});
        cols.push_back({"Einkauf", "Betrag Einkauf:", "anzahl", 24, true, false, nullptr});
        cols.push_back({"Weiter", "weiterleiten?", "if weiterleiten then 'x' else '' endif", 18, false, false, nullptr});
        cols.push_back({"Betrag", "Betrag:", "wertExt", 17, true, true, nullptr});
        break;
    default:
        title = "Vorschüsse:";
        expression = "vorschuesse->orderby(datum)";
        // In the single-project forms fltDatum tests the period alone, so settled prepayments need
        // this filter to stay out. In the list forms fltDatum makes that test itself.
        if (!IsList()) filter = &fltVorschuss;
        cols.push_back({"Datum", "Datum:", "datum", 16, false, false, nullptr});
        cols.push_back({"Bezeichnung", "Bezeichnung:", "bezeichnung", 0, false, false, nullptr});
        cols.push_back({"Betrag", "Betrag:", "betragoffen", 17, true, true, nullptr});
        if (HasVat()) {
            cols.push_back({"Inkl", "Inkl.MWSt:", "bruttobetragoffen", 17, true, true, nullptr});
            cols.push_back({"Mwst", "MWSt:", "bruttobetragoffen-betragoffen", 14, true, true, nullptr});
        }
        // No expression, so the row shows only an empty box to be ticked on paper.
        cols.push_back({"Verrechnen", "Verrechnen?", "", 19, false, false, nullptr, true});
        break;
    }
    const std::string base = std::string("bnd") + names[section];
    TQRKernBand& band = form_.theReport.NewKernBand(base);
    band.SetMaster(&project);
    band.Expression = expression;
    band.Filter = filter;
    band.Height = 4.5;
    band.Bands.SetHasHeader(true);
    band.Bands.SetHasFooter(true);
    TQRCustomBand& header = *band.GetHeaderBand();
    header.Name = base + "Kopf";
    header.Height = 11.5;
    Text(header, title, 0, 1.5, 60, true);
    TQRCustomBand& footer = *band.GetFooterBand();
    footer.Name = base + "Total";
    footer.Height = 7;
    // 1 mm between columns, 3 mm where a left-aligned one follows a
    // right-aligned amount (its caption would touch the amount's).
    const auto gapAfter = [&cols](size_t i) {
        return i + 1 < cols.size() && cols[i].right && !cols[i + 1].right ? 3.0 : 1.0;
    };
    // Everything but the text column, with a gap counted after the last column too. Prepayments
    // without VAT give 16+1, 0+1, 17+3 and 19+1, together 58, so the text column gets 180 - 58 =
    // 122 mm. Wider or additional columns shrink the text and must leave it a positive width.
    double fixed = 0;
    for (size_t i = 0; i < cols.size(); ++i) fixed += cols[i].width + gapAfter(i);
    double x = 0;
    bool totalWritten = false;
    for (size_t i = 0; i < cols.size(); ++i) {
        const TColumn& c = cols[i];
        const double width = c.width > 0 ? c.width : 180 - fixed;
        Text(header, c.caption, x, 6.5, width, true, c.right ? TLabelAlign::Right : TLabelAlign::Left);
        if (c.box) Box(band, x, 0);
        if (!c.expression.empty()) {
            // The value moves 6 mm to the right of its box and loses the same width, so it stays
            // inside the column: 15 mm leave 9 for the "x".
            const double at = c.box ? x + 6 : x;
            TQRKernLabel& value = Field(band, std::string("lbl") + names[section] + std::string(c.name), c.expression, at, 0,
                                        c.box ? width - 6 : width, c.right ? TLabelAlign::Right : TLabelAlign::Left,
                                        c.renderer);
            if (c.summed) {
                // The caption is written once, with the first summed column, however many sums the
                // footer holds.
                if (!totalWritten) {
                    Text(footer, "Total:", 0, 1.5, 30, true);
                    totalWritten = true;
                }
                Line(footer, x, 0.8, width);
                // The sum hangs on the value label just created, so it has to come after it.
                // Minutes are recognised by the renderer's address; a column of minutes with
                // another renderer would be summed up as a plain number.
                SumOf(footer, std::string("sum") + names[section] + std::string(c.name), value, x, 1.5, width,
                      c.renderer == &rndMinuten);
            }
        }
        x += width + gapAfter(i);
    }
    Line(header, 0, 11, 180);
}

// ------------------------------------------------------------ report forms

TrepFakturavorschlagP::TrepFakturavorschlagP(A art) : kern_(std::make_unique<TFaktVorschlagKern>(*this, art)) {
    SetTitle(art == A::PHBStv || art == A::PHBStvOK ? "Fakturavorschläge nach Hauptbearbeitern Stv"
                                                    : "Fakturavorschläge nach Projektleitern");
    // The band is given addresses inside kern_, so the kernel must not be replaced or released
    // while the band can still use them.
    detailBand.Filter = &kern_->fltProjekte;
    detailBand.Comparer = &kern_->cmpProjekte;
    // Each project begins a page, its bands below it with it.
    detailBand.ForceNewPage = true;
    // Runs when a report is created, not when the form is. The bands are not built again: their
    // filters and renderers look up the new period in kern_ when they are called.
    theReport.OnCreateReport = [this, art](TObject*, bool& cancel) {
        cancel = !kern_->CreateReport(Prompts());
        CompanyHeader(titleBand);
        SetTitle(art == A::PHBStv || art == A::PHBStvOK ? "Fakturavorschläge nach Hauptbearbeitern Stv"
                                                        : "Fakturavorschläge nach Projektleitern");
    };
    kern_->BuildBands(detailBand);
}

TrepFakturavorschlagP::~TrepFakturavorschlagP() = default;

TrepFakturavorschlagPDet::TrepFakturavorschlagPDet(A art)
    : kern_(std::make_unique<TFaktVorschlagKern>(*this, art)) {
    SetTitle("Fakturavorschlag");
    // Prints the single object behind the form's root handle, with "self" as its expression. No
    // project filter or comparer is needed here, but the root has to be a project, since the
    // overview throws on anything else.
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    theReport.OnCreateReport = [this](TObject*, bool& cancel) {
        cancel = !kern_->CreateReport(Prompts());
        CompanyHeader(bndHeader);
        SetTitle("Fakturavorschlag");
    };
    kern_->BuildBands(bndDetail);
}

TrepFakturavorschlagPDet::~TrepFakturavorschlagPDet() = default;

// Every form class of this family has to be entered here to be known to the report manager.
void RegisterFakturavorschlagReports() {
    TReportManager& manager = GetReportManager();
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagP>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagPInt>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagPHBStv>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagPHBStvOK>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagPDet>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagPDetOK>());
    manager.RegisterReport(ReportFormClassOf<TrepFakturavorschlagPDetMwst>());
}

namespace {
// Initialising this constant hands over the registration function during static initialisation.
// The order of that across source files is not fixed, so the function is passed on instead of the
// report manager being used right here.
const bool registered = AddReportRegistration(&RegisterFakturavorschlagReports);
}  // namespace

}  // namespace kalmor
