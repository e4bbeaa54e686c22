/*
 * Adapts data of an older release in two stages that share one TLegacyRuleContext.
 * PrepareLegacySource changes the source database itself with SQL: it adds missing columns, fills
 * them, replaces nulls and deletes orphaned rows. ApplyLegacyColumnRules touches no data; for one
 * target column it writes SQL text into ValueExpr or SourceExpr, first from a table of simple
 * rules, then from coded special cases that need a cast, a subquery or a choice. The source
 * version and the columns actually present decide which rules and fixes hold. Some rules read
 * columns that the first stage creates or cleans, so the repair has to come first.
 */
#include "dbsetup/LegacyColumnRules.h"

#include <algorithm>
#include <initializer_list>

#include "base/Exception.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for umlauts.
std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Compares without regard to case, because column names read from a database can come back in
// either case.
bool Has(const std::vector<std::string>& list, const std::string& name) {
    const std::string u = Upper(name);
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return Upper(s) == u; });
}

// Compares exactly, unlike Has: a table or column name in lower case matches nothing here.
bool In(const std::string& s, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

// Doubles each apostrophe so that the text cannot end the literal early: O'Neil becomes 'O''Neil'.
std::string SqlLiteral(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// A rule that only names a table, a column and a source version limit.
enum class Acts : uint8_t { Value, Select };
// The conditions are joined by "and"; a null or 0 condition is left out. Expr is SQL text, not a
// plain value: a string constant has to carry its own quotes, as 'MS Sans Serif' does, while an
// unquoted name such as WERTEXT refers to a source column.
struct SimpleRule {
    const char* Table;   // null: every table
    const char* Column;
    int64_t Below;       // the rule holds for source versions below this; 0: any version
    const char* SourceHas;  // the source table must have this column; null: no condition
    Acts Act;
    const char* Expr;
};

// Order counts when two rows match the same column and write the same field, since the later one
// wins. Rows that write different fields add up: ADRESSEINTRAG.ISMALE gets ValueExpr "1" for any
// version and, below 5300000, SourceExpr "1" as well, which also overrides what an old row holds.
constexpr SimpleRule kSimpleRules[] = {
    {nullptr, "USESPESEN", 0, nullptr, Acts::Value, "1"},                    // 1
    {nullptr, "RECHUSESPESEN", 0, nullptr, Acts::Value, "1"},
    {"ABSTRACTORDNER", "SHOWDIALOG", 0, nullptr, Acts::Value, "1"},          // 2
    {"ABSTRACTORDNER", "ALLOWSHOWALL", 0, nullptr, Acts::Value, "1"},
    {"PROJEKTPHASE", "AKTIV", 0, nullptr, Acts::Value, "1"},                 // 3
    {nullptr, "BESCHAEFTIGUNGSGRAD", 0, nullptr, Acts::Value, "100"},        // 4
    {"GRIDCOLDEF", "TITELCOLOR", 0, nullptr, Acts::Value, "-2147483633"},    // 5
    {"GRIDCOLDEF", "TITELFONTCOLOR", 0, nullptr, Acts::Value, "-2147483640"},
    {"GRIDCOLDEF", "TITELFONTSIZE", 0, nullptr, Acts::Value, "8"},
    {"GRIDCOLDEF", "TITELFONTNAME", 0, nullptr, Acts::Value, "'MS Sans Serif'"},
    {"GRIDCOLDEF", "COLOR", 0, nullptr, Acts::Value, "-2147483643"},
    {"GRIDCOLDEF", "FONTCOLOR", 0, nullptr, Acts::Value, "-2147483640"},
    {"GRIDCOLDEF", "FONTSIZE", 0, nullptr, Acts::Value, "8"},
    {"GRIDCOLDEF", "FONTNAME", 0, nullptr, Acts::Value, "'MS Sans Serif'"},
    {"OFFENELEISTUNG", "XWERTEXT", 0, "WERTEXT", Acts::Value, "WERTEXT"},  // 6
    {"OFFENELEISTUNG", "VERRWERTEXT", 0, "WERTEXT", Acts::Value, "WERTEXT"},
    {"VERRECHNETELEISTUNG", "XWERTEXT", 0, "WERTEXT", Acts::Value, "WERTEXT"},
    {"VERRECHNETELEISTUNG", "VERRWERTEXT", 0, "WERTEXT", Acts::Value, "WERTEXT"},
    {"OFFENELEISTUNG", "XMINUTENEXT", 0, "MINUTENEXT", Acts::Value, "MINUTENEXT"},  // 7
    {"OFFENELEISTUNG", "VERRMINUTENEXT", 0, "MINUTENEXT", Acts::Value, "MINUTENEXT"},
    {"VERRECHNETELEISTUNG", "XMINUTENEXT", 0, "MINUTENEXT", Acts::Value, "MINUTENEXT"},
    {"VERRECHNETELEISTUNG", "VERRMINUTENEXT", 0, "MINUTENEXT", Acts::Value, "MINUTENEXT"},
    {"OFFENESPESEN", "XWERTEXT", 0, "WERTEXTFW", Acts::Value, "WERTEXTFW"},  // 8
    {"OFFENESPESEN", "VERRWERTEXT", 0, "WERTEXTFW", Acts::Value, "WERTEXTFW"},
    {"VERRECHNETESPESEN", "XWERTEXT", 0, "WERTEXTFW", Acts::Value, "WERTEXTFW"},
    {"VERRECHNETESPESEN", "VERRWERTEXT", 0, "WERTEXTFW", Acts::Value, "WERTEXTFW"},
    {"PROJEKTPHASE", "VERRECHENBAR", 0, nullptr, Acts::Value, "1"},          // 9
    {"BEARBEITERPHASELINK", "XPLANKOSTENLEISTUNG", 0, nullptr, Acts::Value, "0"},  // 10
    {"BEARBEITERPHASELINK", "XPLANKOSTENSPESEN", 0, nullptr, Acts::Value, "0"},
    {"BERICHT", "AKTIV", 0, nullptr, Acts::Value, "1"},                      // 12
    {"BERICHT", "DEFAULTLINKTOROOT", 0, nullptr, Acts::Value, "1"},
    {"QORCONSTRAINT", "AKTIV", 0, nullptr, Acts::Value, "1"},                // 13
    {"LINKTYP", "CREATELINK", 0, nullptr, Acts::Value, "1"},                 // 15
    {"PROJEKTEINTRAGSTYP", "AKTIV", 0, nullptr, Acts::Value, "1"},           // 16
    {"OFFENESPESEN", "XWERTINTFW", 0, "WERTINTFW", Acts::Value, "WERTINTFW"},  // 17
    {"VERRECHNETESPESEN", "XWERTINTFW", 0, "WERTINTFW", Acts::Value, "WERTINTFW"},
    {"OFFENESPESEN", "XWERTKOSTEN", 0, "WERTKOSTEN", Acts::Value, "WERTKOSTEN"},
    {"VERRECHNETESPESEN", "XWERTKOSTEN", 0, "WERTKOSTEN", Acts::Value, "WERTKOSTEN"},
    {"OFFENESPESEN", "ISBRUTTO", 4102000, nullptr, Acts::Select, "0"},     // 18
    {"VERRECHNETESPESEN", "ISBRUTTO", 4102000, nullptr, Acts::Select, "0"},
    {"OFFENESPESEN", "FREIGABE", 4102000, nullptr, Acts::Value, "1"},
    {"VERRECHNETESPESEN", "FREIGABE", 4102000, nullptr, Acts::Value, "1"},
    {"NOTIZ", "DATUM", 4300000, nullptr, Acts::Select, "creationdatetime"},  // 19
    {"RECHNUNG", "XBETRAGBEZAHLT", 4302000, "BETRAGBEZAHLT", Acts::Select, "betragbezahlt"},  // 20
    {"RECHNUNG", "BHPERSONENKONTO", 0, "BHPKNR", Acts::Select, "BHPKNR"},  // 22
    {"PROJEKT", "XPERSONENKONTO", 0, "PERSONENKONTO", Acts::Select, "PERSONENKONTO"},  // 23
    {"TAETIGKEITPHASELINK", "AKTIV", 0, nullptr, Acts::Value, "1"},          // 25
    {"PROJEKTPHASE", "XSTARTDATUM", 0, "STARTDATUM", Acts::Select, "STARTDATUM"},  // 26
    {"PROJEKTPHASE", "XENDDATUM", 0, "ENDDATUM", Acts::Select, "ENDDATUM"},
    {"PROJEKTPHASE", "PAUSCHALSPESEN", 4505000, "PAUSCHAL", Acts::Select, "PAUSCHAL"},  // 27
    {"PROJEKTPHASE", "PAUSCHALAUSLAGEN", 4505000, "PAUSCHAL", Acts::Select, "PAUSCHAL"},
    {"ADRESSEINTRAG", "AKTIV", 0, nullptr, Acts::Value, "1"},                // 28
    {"ADRESSEINTRAG", "ISMALE", 0, nullptr, Acts::Value, "1"},
    {"ADRESSEINTRAG", "ISMALE", 5300000, nullptr, Acts::Select, "1"},
    {"RECHNUNGVORSCHUSSLINK", "XBETRAGNETTO", 5004000, nullptr, Acts::Select, "BETRAG"},  // 29
    {"RECHNUNG", "VERRVORSCHUSSEFFEKTIVMITMWST", 0, nullptr, Acts::Value, "NULL"},  // 30
    {"RECHNUNG", "VERRPROJEKTLEITER", 0, nullptr, Acts::Value, "-1"},
    {"RECHNUNG", "VERRHB", 0, nullptr, Acts::Value, "-1"},
    {"GRIDCOLDEF", "DPLINKROLLE", 5006000, nullptr, Acts::Select, "LINKROLLE"},  // 31
    {"GRIDCOLDEF", "DPORDNER", 5006000, nullptr, Acts::Select, "ORDNER"},
    {"VORSCHUSS", "AUTOAUFRECHNUNG", 5008000, nullptr, Acts::Value, "1"},    // 32
    {"PROJEKTEINTRAGSTYP", "DPPROJEKTTYPEN", 5202000, "PROJEKTTYPEN", Acts::Select, "PROJEKTTYPEN"},  // 36
    {"PROJEKTEINTRAGSTYP", "VERRECHENBAR", 5202000, nullptr, Acts::Value, "1"},
    {"TAETIGKEITPHASELINK", "VERRECHENBAR", 5202000, nullptr, Acts::Value, "1"},
    {"SPESENTYPPHASELINK", "VERRECHENBAR", 5202000, nullptr, Acts::Value, "1"},
    {"AUSLAGETYPPHASELINK", "VERRECHENBAR", 5202000, nullptr, Acts::Value, "1"},
    {"ABSTRACTORDNER", "STICHWORT", 5202000, nullptr, Acts::Value, "0"},
    {"PROJEKT", "XZAHLUNGSTYP", 5212000, "ZAHLUNGSTYP", Acts::Select, "ZAHLUNGSTYP"},  // 38
    {"TARIFSTUFE", "AKTIV", 5212000, nullptr, Acts::Value, "1"},
    {"BEARBEITERSTUFE", "AKTIV", 5212000, nullptr, Acts::Value, "1"},
    {"BUDGETCHANGE", "MODIFIER", 5212000, nullptr, Acts::Select, "-1"},
    {"PROJEKTTYP", "AKTIV", 0, nullptr, Acts::Value, "1"},                   // 39
    {"ADRESSEINTRAG", "BRIEFANREDETEMPLATE", 5301000, nullptr, Acts::Select, "BRIEFANREDE"},  // 40
    {"ADRESSEINTRAG", "ANREDETEMPLATE", 5301000, nullptr, Acts::Select, "ANREDE"},
    {"BEARBEITERPHASELINK", "AKTIV", 0, nullptr, Acts::Value, "1"},          // 41
    {"ABWESENHEIT", "AKTIV", 0, nullptr, Acts::Value, "1"},
};

// Rule 35: the first pair whose target column is C and whose source column the source has.
constexpr std::pair<const char*, const char*> kProjektPairs[] = {
    {"DPPROJEKTTYP", "PROJEKTTYP"},
    {"DPMWST", "MWST"},
    {"XMWSTTYP", "XMWSTTYPLEISTUNGEN"},
    {"XKOSTENSTELLELEISTUNGEN", "KOSTENSTELLELEISTUNGEN"},
    {"XKOSTENSTELLESPESEN", "KOSTENSTELLESPESEN"},
    {"XKOSTENSTELLEAUSLAGEN", "KOSTENSTELLEAUSLAGEN"},
    {"XANSATZEXT", "ANSATZEXT"},
    {"XANSATZKOSTEN", "ANSATZKOSTEN"},
    {"XANSATZBEARBEITER", "ANSATZBEARBEITER"},
    {"XTAGESPAUSCHALEEXT", "TAGESPAUSCHALEEXT"},
};

// The expression is evaluated by the source database, so the cast must be in its dialect. Without
// SourceSql a default TSqlHelper supplies the syntax; it is declared outside the choice because
// the reference has to stay valid until the call.
std::string IntCast(const TLegacyRuleContext& ctx, const std::string& expr) {
    TSqlHelper fallback;
    const TSqlHelper& sql = ctx.SourceSql ? *ctx.SourceSql : fallback;
    return sql.CastExpr(expr, TFieldType::ftInteger);
}

}  // namespace

// Expects table and column names in upper case, as they are compared exactly; the names in src may
// have any case. A column that no rule matches keeps the expressions it came with. The special
// cases run after the simple rules and replace what those wrote to the same field.
void ApplyLegacyColumnRules(TdpColDef& col, const std::string& table, const std::vector<std::string>& src,
                            const TLegacyRuleContext& ctx) {
    const std::string& T = table;
    const std::string& C = col.Name;
    // A context left at the default version 0 counts as older than every limit, so all the
    // version-bound rules become candidates.
    const int64_t V = ctx.SourceVersion;
    // Without the callback the answer is "no", so rules that depend on another table's columns are
    // skipped instead of selecting a column that may not exist.
    auto tableHas = [&](const char* t, const std::string& c) { return ctx.SourceTableHas && ctx.SourceTableHas(t, c); };
    auto value = [&](std::string e) { col.ValueExpr = std::move(e); };
    auto select = [&](std::string e) { col.SourceExpr = std::move(e); };

    // There is no break: a column can collect a ValueExpr from one row and a SourceExpr from
    // another.
    for (const SimpleRule& r : kSimpleRules) {
        if (r.Table && T != r.Table) continue;
        if (C != r.Column) continue;
        if (r.Below && V >= r.Below) continue;
        // Guards expressions that name an old column. OFFENELEISTUNG.XWERTEXT takes WERTEXT if the
        // source has it; otherwise the row is passed over and the query never mentions a missing
        // column.
        if (r.SourceHas && !Has(src, r.SourceHas)) continue;
        (r.Act == Acts::Value ? col.ValueExpr : col.SourceExpr) = r.Expr;
    }
    // An existing AKTIV carries over its state; where the source has none, the phases become
    // active.
    if (T == "PROJEKTPHASE" && C == "XAKTIV") value(Has(src, "AKTIV") ? "AKTIV" : "1");  // 9
    // 11: the old yearly columns of a user's year without their X.
    if (T == "BEARBEITERJAHR" && C.size() > 1 && (C[0] == 'X' || C[0] == 'x') && Has(src, C.substr(1))) {
        // Dropping the first letter gives the old name: XFERIEN is read from FERIEN. The condition
        // above has made sure that the source has that column.
        const std::string base = C.substr(1);
        // These columns change their unit by the factor 60. The cast surrounds the product, so
        // fractions survive the multiplication: 7.5 becomes 450, whereas casting first would lose
        // the half. The other columns are taken over unchanged.
        if (C.find("SOLL") != std::string::npos || C == "XFERIEN")
            value(IntCast(ctx, base + "*60"));
        else
            value(Upper(base));
    }
    if (V < 4000000 && T == "BEARBEITERJAHR" && In(C, {"FERIEN", "FERIENVORTRAG", "UEBERZEITVORTRAG"}) && Has(src, C))
        select(IntCast(ctx, C + "*60"));  // 14
    // The missing OLDAUSWAHLTYP, not a version, marks the old layout. The former AUSWAHLTYP moves
    // to OLDAUSWAHLTYP and AUSWAHLTYP restarts at 0; both rules must hold together, or the old
    // value would be lost or kept twice.
    if (T == "PROPERTY" && !Has(src, "OLDAUSWAHLTYP")) {  // 21
        if (C == "AUSWAHLTYP") select("0");
        if (C == "OLDAUSWAHLTYP") select("AUSWAHLTYP");
    }
    // In these versions the personal data is in BENUTZER, in the row with the same KERN_ID. The
    // correlated subquery fetches it column by column and gives NULL where no such row exists. The
    // tableHas test comes last and drops columns that this source's BENUTZER lacks.
    if (V < 4500000 && T == "PROJEKTBEARBEITER" &&  // 24
        In(C, {"EINTRAGID", "STRINGREPEXPRESSION", "CREATIONDATETIME", "MODIFIEDDATETIME", "BEMERKUNG", "CREATOR",
               "MODIFIER", "XDOKPFAD", "NEWLYCREATEDBY", "LOGINNAME", "KUERZEL", "PASSWD", "BESCHAEFTIGUNGSGRAD", "NAME"}) &&
        tableHas("BENUTZER", C))
        select(Format("(SELECT %s FROM BENUTZER WHERE BENUTZER.KERN_ID=PROJEKTBEARBEITER.KERN_ID)", {C}));
    if (V < 5006000 && T == "GRIDCOLDEF" && C == "DPKLASSE" && tableHas("GRIDCOLDEF", "KLASSE")) select("KLASSE");  // 31
    if (V < 5100000 && T == "PROJEKTBEARBEITER") {  // 33
        if (C == "XLOHN" && tableHas("PROJEKTBEARBEITER", "LOHN")) select("LOHN");
        if (C == "XGEMEINKOSTEN" && tableHas("PROJEKTBEARBEITER", "GEMEINKOSTEN")) select("GEMEINKOSTEN");
        if (C == "XBESCHAEFTIGUNGSGRAD") {
            // The same boundary as in rule 24: from 4500000 on the value is read from
            // PROJEKTBEARBEITER itself, before that from BENUTZER. If an older BENUTZER lacks the
            // column too, nothing is set.
            if (V > 4499999)
                select("BESCHAEFTIGUNGSGRAD");
            else if (tableHas("BENUTZER", "BESCHAEFTIGUNGSGRAD"))
                select("(SELECT BESCHAEFTIGUNGSGRAD FROM BENUTZER WHERE BENUTZER.KERN_ID=PROJEKTBEARBEITER.KERN_ID)");
        }
    }
    // Entries without a year are dated to the year before the conversion: with CurrentYear 2010
    // they get 2009.
    if (T == "SKILLEINTRAG" && C == "JAHR") value(std::to_string(ctx.CurrentYear - 1));  // 34
    if (V < 5202000 && T == "PROJEKT") {  // 35
        for (const auto& [target, source] : kProjektPairs) {
            // If the source lacks the old column, the target column keeps its present expressions:
            // DPMWST is read from MWST only where MWST exists.
            if (C == target && Has(src, source)) {
                select(source);
                break;
            }
        }
    }
    if (V < 5209000 && T == "KREDITOR" && C == "XFAELLIGDATUM" && tableHas("KREDITOR", "FAELLIGDATUM"))
        select("FAELLIGDATUM");  // 37
    // Holds for any source version. The holder is free text, so it must pass through SqlLiteral to
    // be a valid SQL expression.
    if (T == "DBVERSION" && C == "UPGRADELOCK") value(SqlLiteral(ctx.LockHolder));  // 42
}

}  // namespace kalmor

namespace kalmor {

namespace {

// Runs the fix statements on the source connection. It owns neither the connection nor the log
// function and must not outlive them; PrepareLegacySource keeps it as a local for that reason.
class SourceFixer {
public:
    // log_ is a reference to a std::function, so a lambda passed directly would be converted to a
    // temporary and leave the reference dangling. The caller has to hold the function object.
    SourceFixer(IKernDataBase& db, const std::function<void(const std::string&)>& log) : db_(db), log_(log) {}
    void Run(const std::string& sql) {
        // Assigning a one-element list replaces the query's whole text, so no earlier statement is
        // left in it. Nothing is caught here: an exception from a statement ends the remaining
        // fixes.
        WithQuery(db_, [&](IKernQuery& q) {
            q.GetSQL() = {sql};
            q.ExecSQL();
        });
    }
    // Does nothing without an open transaction, so it can follow an ALTER TABLE whether or not
    // that ended the transaction by itself.
    void Commit() {
        if (db_.GetInTransaction()) db_.Commit();
    }
    // The log function may be empty; calling an empty std::function would throw.
    void Log(const std::string& message) const {
        if (log_) log_(message);
    }
    // Asks the database on each call, so columns added by an earlier fix are included.
    std::vector<std::string> Columns(const std::string& table) {
        std::vector<std::string> list;
        db_.GetFieldNames(table, list);
        return list;
    }

private:
    IKernDataBase& db_;
    const std::function<void(const std::string&)>& log_;
};

}  // namespace

// Changes the source for good: rows are deleted and columns added. Column lists for
// ApplyLegacyColumnRules have to be read after this call, since rule 22, for example, looks for
// the BHPKNR that may be created here.
void PrepareLegacySource(IKernDataBase& source, const std::vector<std::string>& tables, const TLegacyRuleContext& ctx,
                         const std::function<void(const std::string&)>& log) {
    SourceFixer fx(source, log);
    const int64_t V = ctx.SourceVersion;
    for (const std::string& table : tables) {
        // A snapshot from before this table's fixes: has() goes on answering "no" for a column
        // added further down, so conditions below describe the table as it was found.
        const std::vector<std::string> cols = fx.Columns(table);
        auto has = [&](const char* c) { return Has(cols, c); };
        if (In(table, {"OFFENELEISTUNG", "VERRECHNETELEISTUNG", "OFFENESPESEN", "VERRECHNETESPESEN"})) {
            fx.Log(Format("%s: deleting records where datum is null", {table}));
            // The root rows go first, because they are found through the table's own rows; in the
            // other order they would remain as orphans.
            fx.Run(Format("delete from businessClassesRoot where kern_id in (select kern_id from %s where datum is null)", {table}));
            fx.Run(Format("delete from %s where datum is null", {table}));
        }
        // Clears the nulls before rule 20 reads this column into XBETRAGBEZAHLT.
        if (V < 3103005 && table == "RECHNUNG" && has("BETRAGBEZAHLT"))
            fx.Run("update rechnung set betragbezahlt=0 where betragbezahlt is null");
        // A missing BELEGNR stands for a missing BHPKNR as well; GEBUCHT can already be there and
        // has its own test, because adding an existing column fails.
        if (V < 3105000 && table == "RECHNUNG" && !has("BELEGNR")) {
            fx.Run("ALTER TABLE RECHNUNG ADD BELEGNR VARCHAR(255)");
            fx.Run("ALTER TABLE RECHNUNG ADD BHPKNR VARCHAR(255)");
            if (!has("GEBUCHT")) fx.Run("ALTER TABLE RECHNUNG ADD GEBUCHT INTEGER");
            fx.Commit();
            fx.Run("UPDATE RECHNUNG SET RECHNUNG.BELEGNR = (SELECT BELEG.BELEGNR FROM BELEG WHERE RECHNUNG.BUCHUNGSBELEG = BELEG.KERN_ID)");
            // A voucher can have several bookings, and a subquery used as a value may return one
            // row at most; MAX reduces them to one.
            fx.Run("UPDATE RECHNUNG SET RECHNUNG.BHPKNR = (SELECT MAX(BUCHUNG.PKNR) FROM BUCHUNG, BELEG WHERE RECHNUNG.BUCHUNGSBELEG = "
                   "BELEG.KERN_ID AND BUCHUNG.BELEG = BELEG.KERN_ID)");
            fx.Run("UPDATE RECHNUNG SET RECHNUNG.GEBUCHT = (SELECT BELEG.GEBUCHT FROM BELEG WHERE RECHNUNG.BUCHUNGSBELEG = "
                   "BELEG.KERN_ID) WHERE (RECHNUNG.GEBUCHT = 0) AND (RECHNUNG.BUCHUNGSBELEG <> -1)");
            fx.Run("UPDATE RECHNUNG SET GEBUCHT=0 WHERE GEBUCHT IS NULL");
        }
        if (V < 3106000 && table == "BENUTZERRECHT" && has("BENUTZER_O")) {
            if (!has("ORDERIDX")) {
                fx.Log(Format("%s: creating field ORDERIDX", {table}));
                fx.Run("ALTER TABLE BENUTZERRECHT ADD ORDERIDX INTEGER");
                fx.Commit();
            }
            // Runs before the copy so that ORDERIDX gets no nulls either.
            fx.Run("UPDATE BENUTZERRECHT SET BENUTZER_O=0 WHERE BENUTZER_O IS NULL");
            fx.Log(Format("%s: copying BENUTZER_O to ORDERIDX", {table}));
            fx.Run("UPDATE BENUTZERRECHT SET ORDERIDX = BENUTZER_O");
        }
        if (V < 3106000 && table == "GRIDCOLDEF" && has("ORDNER_O")) {
            if (!has("ORDERIDX")) {
                fx.Log(Format("%s: creating field ORDERIDX", {table}));
                fx.Run("ALTER TABLE GRIDCOLDEF ADD ORDERIDX INTEGER");
                fx.Commit();
            }
            fx.Run("UPDATE GRIDCOLDEF SET ORDNER_O=0 WHERE ORDNER_O IS NULL");
            fx.Run("UPDATE GRIDCOLDEF SET LINKROLLE_O=0 WHERE LINKROLLE_O IS NULL");
            fx.Log(Format("%s: copying ORDNER_O, LINKROLLE_O to ORDERIDX", {table}));
            // The order of the two copies decides: with ORDNER_O 3 and LINKROLLE_O 5 the second
            // one wins and ORDERIDX is 5; with 3 and 0 it stays 3. Rows with 0 in both are
            // skipped, and the last statement gives them 0 if ORDERIDX is still null.
            fx.Run("UPDATE GRIDCOLDEF SET ORDERIDX = ORDNER_O WHERE ORDNER_O <> 0");
            fx.Run("UPDATE GRIDCOLDEF SET ORDERIDX = LINKROLLE_O WHERE LINKROLLE_O <> 0");
            fx.Run("UPDATE GRIDCOLDEF SET ORDERIDX = 0 WHERE ORDERIDX IS NULL");
        }
        if (V < 3108000 && table == "PROJEKT" && has("ERSTELLER") && !has("CREATOR")) {
            fx.Run("ALTER TABLE PROJEKT ADD CREATOR INTEGER");
            fx.Commit();
            // Resolves the creator's text to a user id in steps: first by KUERZEL, then by NAME
            // for rows still null, so that a match by KUERZEL is not overwritten. What remains
            // unresolved gets -1.
            fx.Run("UPDATE PROJEKT SET CREATOR = (SELECT KERN_ID FROM BENUTZER WHERE KUERZEL = PROJEKT.ERSTELLER) WHERE ERSTELLER "
                   "<> '' AND CREATOR IS NULL");
            fx.Run("UPDATE PROJEKT SET CREATOR = (SELECT KERN_ID FROM BENUTZER WHERE NAME = PROJEKT.ERSTELLER) WHERE ERSTELLER "
                   "<> '' AND CREATOR IS NULL");
            fx.Run("UPDATE PROJEKT SET CREATOR = -1 WHERE CREATOR IS NULL");
        }
        if (table == "BEARBEITERJAHR") {
            fx.Run("UPDATE BEARBEITERJAHR SET JAHR=0 WHERE JAHR IS NULL");
            // Rule 14 multiplies this column by 60, and NULL times 60 would stay NULL.
            fx.Run("UPDATE BEARBEITERJAHR SET FERIENVORTRAG=0 WHERE FERIENVORTRAG IS NULL");
        }
        if (table == "PROJEKTBEARBEITER" && has("EINTRITTPER"))
            fx.Run("UPDATE PROJEKTBEARBEITER SET EINTRITTPER='1900-01-01' WHERE EINTRITTPER IS NULL");
        // In these versions a rate of 0 is turned into NULL, which keeps "no rate" distinct from a
        // number in later calculations.
        if (V < 3202000 && In(table, {"PROJEKTBEARBEITER", "BEARBEITERLINK", "ANSATZ"})) {
            for (const char* c : {"ANSATZEXT", "ANSATZKOSTEN", "ANSATZBEARBEITER", "TAGESPAUSCHALEEXT"})
                fx.Run(Format("UPDATE %s SET %s=NULL WHERE %s=0", {table, c, c}));
        }
        if (table == "BEARBEITERLINK" && has("TYP")) {
            std::string set;
            // Collects the four assignments into one UPDATE, so the links of TYP 2 are rewritten
            // in a single pass. The comma is put before each part but the first. A link whose
            // BEARBEITER has no matching row gets NULL.
            for (const char* c : {"ANSATZEXT", "ANSATZKOSTEN", "ANSATZBEARBEITER", "TAGESPAUSCHALEEXT"})
                set += Format("%s%s=(SELECT %s FROM PROJEKTBEARBEITER WHERE (BEARBEITERLINK.BEARBEITER=PROJEKTBEARBEITER.KERN_ID))",
                              {set.empty() ? "" : ", ", c, c});
            fx.Run("UPDATE BEARBEITERLINK SET " + set + " WHERE TYP=2");
        }
        if (V < 4003000 && In(table, {"BEARBEITERPHASELINK", "PROJEKTPHASE"})) {
            // The list serves two tables, so each column is tested before it is named in a
            // statement.
            for (const char* c : {"XPLANKOSTENLEISTUNG", "XPLANKOSTENSPESEN", "XPLANSPESENWERT", "XPLANMINUTENINT", "XPLANWERTEXT"})
                if (has(c)) fx.Run(Format("UPDATE %s SET %s = NULL WHERE %s=-1", {table, c, c}));
        }
        if (V < 4300000 && table == "BERICHT") {
            // A null in an existing column means 0 here, whereas a wholly missing
            // DEFAULTLINKTOROOT gets 1 from rule 12.
            for (const char* c : {"DEFAULTLINKTOROOT", "DEFAULTMAKENOTIZ", "DEFAULTLINKTOOPTARG"})
                if (has(c)) fx.Run(Format("UPDATE BERICHT SET %s = 0 WHERE %s IS NULL", {c, c}));
        }
        if (V < 4304000 && table == "DOKUMENT") {
            if (!has("PFAD")) {
                fx.Run("ALTER TABLE DOKUMENT ADD PFAD VARCHAR(255)");
                fx.Commit();
                fx.Run("UPDATE DOKUMENT SET DOKUMENT.PFAD = (SELECT PFAD FROM FILEDOK WHERE FILEDOK.KERN_ID = DOKUMENT.KERN_ID) "
                       "WHERE DOKUMENT.KERN_TYPE=71");
            }
            // The folder is recognised by its name, in either spelling, and by its old type 12.
            // ABSTRACTORDNER must be changed first, since the next statement finds the matching
            // root rows by the new type 300.
            fx.Run("UPDATE ABSTRACTORDNER SET KERN_TYPE=300 WHERE KERN_TYPE=12 AND (BEZEICHNUNG ='persönliche Ordner' OR "
                   "BEZEICHNUNG ='persoenliche Ordner')");
            fx.Run("UPDATE BUSINESSCLASSESROOT SET KERN_TYPE=300 WHERE KERN_ID IN (SELECT KERN_ID FROM ABSTRACTORDNER WHERE "
                   "KERN_TYPE=300)");
        }
    }
    // From here on the fixes span several tables or are not tied to the loop; they run once, after
    // the table-by-table fixes.
    auto hasTable = [&](const char* t) { return Has(tables, t); };
    if (V < 3202000) {
        // Deletes from the outside in: root rows of the link roles, then the roles, then the root
        // rows of the link types and at last the types. The first two steps find their rows
        // through LINKTYP, so removing the types earlier would leave the roles behind.
        for (const char* end : {"LINKA", "LINKB"})
            fx.Run(Format("DELETE FROM BUSINESSCLASSESROOT WHERE KERN_ID IN (SELECT LINKROLLE.KERN_ID FROM LINKROLLE JOIN LINKTYP "
                          "ON LINKROLLE.%s=LINKTYP.KERN_ID WHERE LINKTYP.KERN_TYPE in (198,201))",
                          {end}));
        for (const char* end : {"LINKA", "LINKB"})
            fx.Run(Format("DELETE FROM LINKROLLE WHERE %s IN (SELECT KERN_ID FROM LINKTYP WHERE KERN_TYPE in (198,201))", {end}));
        fx.Run("DELETE FROM BUSINESSCLASSESROOT WHERE KERN_TYPE IN (198,201)");
        fx.Run("DELETE FROM LINKTYP WHERE KERN_TYPE IN (198,201)");
    }
    if (V < 5006000 && hasTable("AUSWERTSUMME")) {
        fx.Run("DELETE FROM BUSINESSCLASSESROOT WHERE KERN_TYPE=243");
        fx.Run("DELETE FROM AUSWERTSUMME");
    }
    if (V < 5001000) {
        // The type number is kept both in the root table and in PROPERTY, so both are set. The
        // rows are chosen by PROPERTYNAME, which neither statement changes.
        const std::string list = "('WochenSollZeit', 'WochenUeberzeitSchwelle', 'FerienProJahr')";
        fx.Run("UPDATE BUSINESSCLASSESROOT SET KERN_TYPE=319 WHERE KERN_ID IN (SELECT KERN_ID FROM PROPERTY WHERE PROPERTYNAME IN " +
               list + ")");
        fx.Run("UPDATE PROPERTY SET KERN_TYPE=319 WHERE PROPERTYNAME IN " + list);
    }
    // The table test comes first and short-circuits, so columns are not requested for a table the
    // source lacks.
    if (V < 5102000 && hasTable("RESOURCELINK") && !Has(fx.Columns("RESOURCELINK"), "BEARBEITERLINK")) {
        fx.Log("RESOURCELINK: creating field BEARBEITERLINK");
        fx.Run("ALTER TABLE RESOURCELINK ADD BEARBEITERLINK INTEGER");
        fx.Commit();
        // The link is found by the pair of project and BEARBEITER; without a match the new column
        // stays null.
        fx.Run("UPDATE RESOURCELINK SET BEARBEITERLINK = (SELECT B.KERN_ID FROM BEARBEITERLINK B WHERE "
               "B.BEARBPROJEKTE=RESOURCELINK.PROJEKT AND B.BEARBEITER=RESOURCELINK.BEARBEITER)");
    }
    if (V < 5104000 && hasTable("ABSTRACTORDNER") && Has(fx.Columns("ABSTRACTORDNER"), "WHERECLAUSE")) {
        fx.Log("ABSTRACTORDNER: copying whereClause into whereFormats");
        // String concatenation differs between databases, so the operator comes from the source's
        // dialect, with || as the fallback. The statement wraps the clause in double quotes:
        // AKTIV=1 is stored as "AKTIV=1". Rows that already have formats are left alone.
        const std::string op = ctx.SourceSql ? ctx.SourceSql->GetConcatOperator() : std::string("||");
        fx.Run("UPDATE ABSTRACTORDNER SET WHEREATTRIBUTES = 'SQL', WHEREFORMATS='\"'" + op + "WHERECLAUSE" + op +
               "'\"' WHERE WHERECLAUSE <> '' AND WHEREFORMATS = ''");
    }
    if (V < 5105000) {
        for (const char* t : {"OFFENELEISTUNG", "VERRECHNETELEISTUNG"}) {
            if (!hasTable(t)) continue;
            const std::vector<std::string> cols = fx.Columns(t);
            // Nulls become 0 so that sums and comparisons over these columns do not turn into
            // NULL. Columns this source lacks are passed over.
            for (const char* c : {"WERTINT", "MINUTENINT", "ANSATZINT", "ANSATZEXT", "ANSATZKOSTEN", "ANSATZBEARBEITER",
                                  "PAUSCHAL", "EXTFIXIERT", "VERDECKT", "PRINTLEISTUNGALWAYS", "STUECKZAHL"})
                if (Has(cols, c)) fx.Run(Format("UPDATE %s SET %s=0 WHERE %s IS NULL", {t, c, c}));
        }
    }
    if (V < 5212000) {
        fx.Run("delete from businessclassesroot where kern_type in (124,125)");
        fx.Run("delete from abstractordner where kern_type in (124,125)");
    }
    if (V < 5301000) {
        fx.Run("update kurs set kurs=1 where kurs is null");
        fx.Run("update kurs set datumvon='01.01.1980' where datumvon is null");
    }
    // Ends the method, so a fix that does not need these two tables belongs above this line.
    if (!hasTable("LINKROLLE") || !hasTable("BUSINESSCLASSESROOT")) return;
    // Removes roles that point to an object without a root row. An end of -1 means "not set" and
    // is not taken as a broken reference. As before, the role's own root row goes first, while the
    // role can still be found.
    for (const char* end : {"linkA", "linkB"}) {
        fx.Run(Format("delete from businessclassesroot where kern_id in (select kern_id from linkrolle where %s <> -1 and %s not in "
                      "(select kern_id from businessclassesroot))",
                      {end, end}));
        fx.Run(Format("delete from linkrolle where %s <> -1 and %s not in (select kern_id from businessclassesroot)", {end, end}));
    }
    // Roles with neither end set link nothing. One valid end is enough to stay: linkA -1 with
    // linkB 17 is kept if root row 17 exists.
    fx.Run("delete from businessclassesroot where kern_id in (select kern_id from linkrolle where linkA=-1 and linkB=-1)");
    fx.Run("delete from linkrolle where linkA=-1 and linkB=-1");
}

}  // namespace kalmor
