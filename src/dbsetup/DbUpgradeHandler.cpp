#include "dbsetup/DbUpgradeHandler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/Exception.h"
#include "business/worktime/Arbeitszeiten.h"
#include "dbsetup/DbConverter.h"
#include "dbsetup/DbUpgradeSteps54.h"
#include "dbsetup/DbUpgradeSteps55.h"
#include "dbsetup/ObjectProcessor.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Compares byte by byte. The sizes are checked first because std::equal reads as many characters
// of b as a has; the cast to unsigned char keeps toupper defined for characters above 127.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Matches without regard to case, so a table or field is found however the database reports its
// name.
bool InList(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
}

// Statements and row reads on the source connection.
class SourceQuery {
public:
    // Holds one query for the lifetime of the object, released in the destructor. As there is just
    // one, each Open or Exec ends the result read before it; callers that need further queries per
    // row first collect the rows in a vector.
    explicit SourceQuery(IKernDataBase& db) : db_(db), q_(db.CreateQuery()) {}
    ~SourceQuery() { ReleaseQuery(q_); }
    SourceQuery(const SourceQuery&) = delete;
    SourceQuery& operator=(const SourceQuery&) = delete;
    // The query is closed before its text is replaced, so a result left open by an earlier Open
    // does not get in the way.
    void Exec(const std::string& sql) {
        q_->Close();
        q_->GetSQL() = {sql};
        q_->ExecSQL();
    }
    void Open(const std::string& sql) {
        q_->Close();
        q_->GetSQL() = {sql};
        q_->Open();
    }
    bool Eof() { return q_->Eof(); }
    void Next() { q_->Next(); }
    // Does nothing outside a transaction, so it can be called whether or not the statements before
    // it started one.
    void Commit() {
        if (db_.GetInTransaction()) db_.Commit();
    }
    // The value of the field in the current row; none when the field is
    // missing, null or (a text) blank.
    std::optional<Variant> Value(const std::string& field) {
        TKernField* f = q_->FindField(field);
        // A missing field counts as none, not as an error. The SELECT * reads depend on this:
        // sources of different versions lack different columns, and one piece of code reads them
        // all.
        if (!f || f->IsNull()) return std::nullopt;
        const Variant& v = f->GetValue();
        if (v.Kind() == VarKind::String && v.AsString().find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
        return v;
    }
    // Gives access to what the wrapper does not offer, such as reading a field by its position.
    IKernQuery* operator->() { return q_; }

private:
    IKernDataBase& db_;
    IKernQuery* q_;
};

// The text stored in WTAGE for a weekly total; groups and users go through it alike, so their
// totals are spread over the days in the same way.
std::string Week(Currency total) { return MakeWeekDistribution(false, total); }
Currency ToCurrency(const Variant& v) { return v.AsCurrency(); }

// The rows of BEARBEITERVORGABE that A writes, one field at a time.
class VorgabeRows {
public:
    explicit VorgabeRows(IKernDataBase& db) : appender_(&db) {}
    // Appends and posts one row. The bearbeiter number may be that of a user or of a group, as
    // both share the column BEARBEITER. Fields not named in values are left to the appender.
    void Row(TDateTime datum, int32_t bearbeiter, const std::vector<std::pair<const char*, Variant>>& values) {
        appender_.Append();
        appender_.SetValue("DATUM", Variant::FromDateTime(datum));
        appender_.SetValue("BEARBEITER", Variant(bearbeiter));
        for (const auto& [name, value] : values) appender_.SetValue(name, value);
        appender_.Post();
    }

private:
    TVorgabenAppender appender_;
};

}  // namespace

// Both hooks do nothing by default, so a step overrides just the one it needs and the converter
// can call both on each step.
void TDbUpgradeHandler::PrepareSource(IKernDataBase&, const std::vector<std::string>&) {}
void TDbUpgradeHandler::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef&, TdpColDef&) {}
void TDbUpgradeHandler::Log(const std::string& message) const { LogInfo("convert", message); }

const TSqlHelper& TDbUpgradeHandler::SourceSql() const {
    // Without a converter a default helper stands in; it is static so that the returned reference
    // stays valid after the call.
    static const TSqlHelper firebird;
    return Converter ? Converter->SourceSql : firebird;
}

namespace dbconv {

// Raises a month's target to what it would be without absences. Example: an old target of 7200
// minutes, 480 absent minutes, 20 weekdays and 4 absent days give 7680 * 20 / 16 = 9600.
int64_t MonthTarget(int64_t oldTarget, int64_t absentMinutes, int32_t weekdays, int32_t absentDays) {
    // With no weekday left the division would be by zero or by a negative number, so just the
    // absent minutes are added.
    if (weekdays - absentDays <= 0) return oldTarget + absentMinutes;
    const double v = static_cast<double>(oldTarget + absentMinutes) * weekdays / (weekdays - absentDays);
    return static_cast<int64_t>(std::llround(v));
}

Currency PartTimeWeekTarget(Currency groupTarget, Currency degree) {
    // Both have four decimals: the product has eight, the division by 100 %
    // brings it back to four.
    const __int128 product = static_cast<__int128>(groupTarget.Scaled) * degree.Scaled;
    // The 128-bit product cannot overflow, as each factor fits in 64 bits. Example: 2400 minutes
    // at 80 % is 24,000,000 * 800,000 / 1,000,000 = 19,200,000, that is 1920.0000. Digits beyond
    // the fourth decimal are cut off, not rounded.
    return Currency::FromScaled(static_cast<int64_t>(product / (100 * 10000)));
}

bool NeedsFlatRateRecalculation(Currency chargedSum, Currency flatAmount) {
    // 10000 is 1 with four decimals. The sign of the difference does not matter and the limit
    // itself is excluded: 101.0000 against 100.0000 gives false, 101.0001 gives true.
    return curr::Abs(curr::Sub(chargedSum, flatAmount)) > Currency::FromScaled(10000);
}

}  // namespace dbconv

// --- 5.3.2.0: the work-time targets move into BEARBEITERVORGABE -------------

void TDBConv530200::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& table,
                                 TdpColDef& column) {
    // Currencies of the source get the rounding step 0.05, whatever the source table holds.
    if (table.TableName == "WAEHRUNG" && column.Name == "ROUNDSTEP") column.ValueExpr = "0.05";
}

namespace {

using TVorgabeValues = std::vector<std::pair<const char*, Variant>>;

// The two statements differ in type names (INT and DATETIME against INTEGER and TIMESTAMP) but
// must keep the same columns, because the row writers name them without regard to the dialect.
void CreateVorgabeTable(SourceQuery& q, bool msSql) {
    if (msSql)
        q.Exec("CREATE TABLE BEARBEITERVORGABE (KERN_ID INT NOT NULL, KERN_TYPE SMALLINT NOT NULL, FERIENVORTRAG INT NULL, "
               "FERIEN INT NULL, SOLL INT NULL, ISMONTH INT NOT NULL, DATUM DATETIME, WTAGE VARCHAR(255) NULL, "
               "LOHN DOUBLE PRECISION NULL, GEMEINKOSTEN DOUBLE PRECISION NULL, UEBERZEITVORTRAG INT NULL, "
               "ENDDATUM DATETIME NULL, BEARBEITER INT NULL )");
    else
        q.Exec("CREATE TABLE BEARBEITERVORGABE (KERN_ID INTEGER NOT NULL, KERN_TYPE SMALLINT NOT NULL, FERIENVORTRAG INTEGER, "
               "FERIEN INTEGER, SOLL INTEGER, ISMONTH INTEGER NOT NULL, DATUM TIMESTAMP, WTAGE VARCHAR(255), "
               "LOHN DOUBLE PRECISION, GEMEINKOSTEN DOUBLE PRECISION, UEBERZEITVORTRAG INTEGER, ENDDATUM TIMESTAMP, "
               "BEARBEITER INTEGER )");
    // Firebird lets later statements use a new table only once its creation is committed, and the
    // DELETE and the inserts follow at once.
    q.Commit();
}

// What the steps of 5.3.2.0 read before they write: the standard group, the
// program's week target and yearly holidays, the source's version.
struct TVorgabeStart {
    int32_t GroupId = 0;
    // None when the PROPERTY table has no such row or its value is null; the group rows then leave
    // the field out.
    std::optional<Variant> WeekTarget, YearHolidays;
    // 0 without a converter, which switches off the reads that depend on newer source columns.
    int64_t Version = 0;
    // The start date of the rows that hold from the beginning: 1 January 1900, set in
    // PrepareSource. Rows for a given year or month carry later dates.
    TDateTime FirstDay = 0;
};

// 6: the standard group's rows; 7: every group with its own target or holidays.
void WriteGroupRows(SourceQuery& q, VorgabeRows& rows, const TVorgabeStart& start) {
    {
        TVorgabeValues v{{"ISMONTH", Variant(0)}};
        if (start.WeekTarget) v.emplace_back("WTAGE", Variant(Week(ToCurrency(*start.WeekTarget))));
        if (start.YearHolidays) v.emplace_back("FERIEN", *start.YearHolidays);
        rows.Row(start.FirstDay, start.GroupId, v);
        // A second row for the standard group, dated 1 January of the current year, sets both
        // carry-overs to zero.
        rows.Row(EncodeDate(DecodeDate(Today()).Year, 1, 1), start.GroupId,
                 {{"UEBERZEITVORTRAG", Variant(0)}, {"FERIENVORTRAG", Variant(0)}});
    }
    struct GroupRow {
        int32_t Id;
        std::optional<Variant> Target, Ferien;
    };
    // Collected first and written afterwards, so the result is read to its end before the appender
    // starts to write. Groups with neither value get no row.
    std::vector<GroupRow> groups;
    for (q.Open("SELECT * FROM BENUTZERGRUPPE"); !q.Eof(); q.Next()) {
        GroupRow g{q.Value("KERN_ID")->AsInteger(), q.Value("WOCHENSOLLZEIT"), q.Value("FERIEN")};
        if (g.Target || g.Ferien) groups.push_back(g);
    }
    for (const GroupRow& g : groups) {
        TVorgabeValues v;
        if (g.Target) v.emplace_back("WTAGE", Variant(Week(ToCurrency(*g.Target))));
        if (g.Ferien) v.emplace_back("FERIEN", *g.Ferien);
        rows.Row(start.FirstDay, g.Id, v);
    }
}

// The week target of a part-time user's groups (from 5.2.1.0 on): the first
// group's, then that of each group that is not the standard group; else the
// program's.
Currency GroupWeekTarget(SourceQuery& q, int32_t user, const TVorgabeStart& start) {
    Currency group{};
    if (start.Version >= 5201000) {
        bool first = true;
        for (q.Open(Format("SELECT WOCHENSOLLZEIT, KERN_TYPE FROM BENUTZERGRUPPE WHERE (KERN_ID IN (SELECT GRUPPEN FROM "
                           "BENUTZERGRUPPENLINK WHERE BENUTZER=%d)) AND NOT (WOCHENSOLLZEIT IS NULL)",
                           {user}));
             !q.Eof(); q.Next()) {
            const std::optional<Variant> type = q.Value("KERN_TYPE");
            // The first row is taken even if it is the standard group (type 109); later rows
            // replace it unless they are the standard group. Example: 2520 of the standard group
            // followed by 2400 of another gives 2400, and in the reverse order it is 2400 too.
            if (first || !(type && type->AsInteger() == 109)) group = ToCurrency(*q.Value("WOCHENSOLLZEIT"));
            first = false;
        }
    }
    if (group.Scaled == 0 && start.WeekTarget) group = ToCurrency(*start.WeekTarget);
    return group;
}

// 8: every user.
void WriteUserRows(SourceQuery& q, VorgabeRows& rows, const TVorgabeStart& start) {
    struct UserRow {
        int32_t Id;
        std::optional<Variant> Soll, Ferien, WTage, Grad, Lohn, Gemein;
    };
    // GroupWeekTarget opens the same query for single users, which would end a loop running
    // directly over PROJEKTBEARBEITER; hence the list.
    std::vector<UserRow> users;
    for (q.Open("SELECT * FROM PROJEKTBEARBEITER"); !q.Eof(); q.Next())
        users.push_back({q.Value("KERN_ID")->AsInteger(), q.Value("XWOCHENSOLLZEIT"), q.Value("XFERIEN"), q.Value("XWTAGE"),
                         q.Value("XBESCHAEFTIGUNGSGRAD"), q.Value("XLOHN"), q.Value("XGEMEINKOSTEN")});
    // Old records may hold 0 where nothing was set; such a value alone is no reason to write a
    // row.
    auto nonZero = [](const std::optional<Variant>& v) { return v && v->AsDouble() != 0; };
    for (const UserRow& u : users) {
        // A missing employment degree counts as full time.
        const bool partTime = u.Grad && u.Grad->AsDouble() != 100;
        if (nonZero(u.Soll) || nonZero(u.Ferien) || u.WTage || partTime) {
            TVorgabeValues v;
            // The most specific source wins: the user's own week distribution, then the user's own
            // weekly target, and last the group's target scaled by the employment degree.
            if (u.WTage) {
                v.emplace_back("WTAGE", *u.WTage);
            } else if (u.Soll) {
                v.emplace_back("WTAGE", Variant(Week(ToCurrency(*u.Soll))));
            } else {
                const Currency group = GroupWeekTarget(q, u.Id, start);
                v.emplace_back("WTAGE", Variant(Week(dbconv::PartTimeWeekTarget(group, ToCurrency(*u.Grad)))));
            }
            if (u.Ferien) v.emplace_back("FERIEN", *u.Ferien);
            rows.Row(start.FirstDay, u.Id, v);
        }
        // Wage and overhead go into a row of their own with ISMONTH 1, apart from the weekly
        // target, although both rows start on the same day.
        if (u.Lohn || u.Gemein) {
            TVorgabeValues v{{"ISMONTH", Variant(1)}};
            if (u.Lohn) v.emplace_back("LOHN", *u.Lohn);
            if (u.Gemein) v.emplace_back("GEMEINKOSTEN", *u.Gemein);
            rows.Row(start.FirstDay, u.Id, v);
        }
    }
}

// One year of a user as BEARBEITERJAHR holds it.
struct TYearRow {
    int32_t User, Year;
    std::optional<Variant> Vortrag, Ueberzeit, Ferien;
    std::optional<Variant> Month[12][5];  // XWTAGEm, XSOLLm, XFERIENm, XLOHNm, XGEMEINKOSTENm
};

// The holidays of a year, widened to the whole year for a user who entered
// or left in it.
void WriteYearHolidays(SourceQuery& q, VorgabeRows& rows, const TYearRow& y) {
    // The entered holidays count for the days present; the new row counts for the whole year.
    // Example: entry on 1 July 2003 with 10 days gives 10 * 365 / 184 = 19.8, stored as 20.
    const TDateTime jan1 = EncodeDate(y.Year, 1, 1), dec31 = EncodeDate(y.Year, 12, 31);
    TDateTime start = jan1, end = dec31;
    q.Open(Format("SELECT EINTRITTPER, AUSTRITTPER FROM PROJEKTBEARBEITER WHERE KERN_ID=%d", {y.User}));
    if (!q.Eof()) {
        // Entry and exit dates narrow the span just when they fall in this year; one from another
        // year leaves the year's full bounds. DateOf drops the time of day, so the difference
        // below is in whole days.
        if (auto e = q.Value("EINTRITTPER"); e && DecodeDate(e->AsDateTime()).Year == y.Year) start = DateOf(e->AsDateTime());
        if (auto a = q.Value("AUSTRITTPER"); a && DecodeDate(a->AsDateTime()).Year == y.Year) end = DateOf(a->AsDateTime());
    }
    const double days = dec31 - jan1 + 1, present = end - start + 1;
    // If the exit lies before the entry the span is not positive, and the entered number is kept
    // unscaled.
    const double ferien = present > 0 ? y.Ferien->AsDouble() * days / present : y.Ferien->AsDouble();
    rows.Row(jan1, y.User, {{"ENDDATUM", Variant::FromDateTime(dec31)}, {"FERIEN", Variant(static_cast<int32_t>(std::llround(ferien)))}});
}

// The target of a month less the user's (and the user's groups') absences
// in it (from 5.1.0 on; minutes from 5.1.2 on).
int64_t MonthTargetOf(SourceQuery& q, const TSqlHelper& sql, const TYearRow& y, int64_t oldTarget, TDateTime first,
                      TDateTime last, int64_t version) {
    int64_t absentMinutes = 0;
    int32_t absentDays = 0;
    if (version >= 5010000) {
        // The minutes column is selected just for versions that have it, since naming a missing
        // column would make the statement fail.
        const bool withMinutes = version >= 5102000;
        // The outer join brings in absences booked on a group the user belongs to, while those
        // booked on the user directly stay in the result without a matching link row.
        q.Open(std::string(withMinutes ? "SELECT DATUM, BISDATUM, MINUTENABWESEND" : "SELECT DATUM, BISDATUM") +
               " FROM ABWESENHEIT A LEFT OUTER JOIN BENUTZERGRUPPENLINK G ON A.BEARBEITER=G.GRUPPEN WHERE (TYP = 0) AND " +
               sql.BetweenDates("DATUM", first, last) +
               Format(" AND ((A.BEARBEITER = %d) OR (G.BENUTZER = %d))", {y.User, y.User}));
        for (; !q.Eof(); q.Next()) {
            // An absence counts either by its minutes or as a day, not both. When the column was
            // not selected or is null, Value gives none and the day is counted.
            if (auto minutes = q.Value("MINUTENABWESEND")) {
                absentMinutes += minutes->AsInt64();
            } else if (auto d = q.Value("DATUM")) {
                const int32_t day = DayOf(d->AsDateTime());
                // Asking for the workdays of a single day tests whether it is a weekday; absences
                // on other days do not reduce the days present.
                if (WorkdaysBetween(day, day) == 1) ++absentDays;
            }
        }
    }
    const int32_t weekdays = WorkdaysBetween(DayOf(last), DayOf(first));
    return dbconv::MonthTarget(oldTarget, absentMinutes, weekdays, absentDays);
}

// 9: the users' years.
void WriteYearRows(SourceQuery& q, VorgabeRows& rows, const TSqlHelper& sql, const TVorgabeStart& start) {
    static const char* const kMonthFields[5] = {"XWTAGE", "XSOLL", "XFERIEN", "XLOHN", "XGEMEINKOSTEN"};
    // Read completely before writing, because WriteYearHolidays and MonthTargetOf open the same
    // query for each year.
    std::vector<TYearRow> years;
    for (q.Open("SELECT * FROM BEARBEITERJAHR"); !q.Eof(); q.Next()) {
        // A missing year becomes 0, which both year checks below turn away.
        TYearRow y{q.Value("BEARBEITER") ? q.Value("BEARBEITER")->AsInteger() : -1, q.Value("JAHR") ? q.Value("JAHR")->AsInteger() : 0,
                   q.Value("FERIENVORTRAG"), q.Value("UEBERZEITVORTRAG"), q.Value("XFERIEN"), {}};
        // The column names are built from the five stems and the month number, XWTAGE1 to
        // XGEMEINKOSTEN12; a column the source lacks reads as none.
        for (int m = 0; m < 12; ++m)
            for (int f = 0; f < 5; ++f) y.Month[m][f] = q.Value(kMonthFields[f] + std::to_string(m + 1));
        years.push_back(std::move(y));
    }
    for (const TYearRow& y : years) {
        // Carry-overs are taken just for years after 1990, as a row on 1 January of their year;
        // they are independent of the holidays and month values below.
        if ((y.Vortrag || y.Ueberzeit) && y.Year > 1990) {
            TVorgabeValues v;
            if (y.Vortrag) v.emplace_back("FERIENVORTRAG", *y.Vortrag);
            if (y.Ueberzeit) v.emplace_back("UEBERZEITVORTRAG", *y.Ueberzeit);
            rows.Row(EncodeDate(y.Year, 1, 1), y.User, v);
        }
        // Keeps EncodeDate within the years it can represent.
        if (y.Year < 1 || y.Year > 9999) continue;
        if (y.Ferien) WriteYearHolidays(q, rows, y);
        for (int m = 0; m < 12; ++m) {
            const auto& f = y.Month[m];
            // A month without any of the five values gets no row, so most empty columns of a year
            // leave no trace.
            if (!(f[0] || f[1] || f[2] || f[3] || f[4])) continue;
            const TDateTime first = EncodeDate(y.Year, m + 1, 1), last = EncodeDate(y.Year, m + 1, DaysInMonth(y.Year, m + 1));
            TVorgabeValues v{{"ENDDATUM", Variant::FromDateTime(last)}, {"ISMONTH", Variant(1)}};
            // A month's target in minutes takes precedence over its week distribution. It is
            // stored in SOLL after the correction for absences, the distribution unchanged in
            // WTAGE.
            if (f[1])
                v.emplace_back("SOLL", Variant(MonthTargetOf(q, sql, y, f[1]->AsInt64(), first, last, start.Version)));
            else if (f[0])
                v.emplace_back("WTAGE", *f[0]);
            if (f[2]) v.emplace_back("FERIEN", *f[2]);
            if (f[3]) v.emplace_back("LOHN", *f[3]);
            if (f[4]) v.emplace_back("GEMEINKOSTEN", *f[4]);
            rows.Row(first, y.User, v);
        }
    }
}

}  // namespace

void TDBConv530200::PrepareSource(IKernDataBase& source, const std::vector<std::string>& tables) {
    Log("preparing source db for 5.3.2.0");
    SourceQuery q(source);
    // The table is created when the source lacks it, and emptied in either case, so a run on a
    // source that already holds such rows does not double them.
    if (!InList(tables, "BEARBEITERVORGABE")) CreateVorgabeTable(q, SourceSql().GetDialect() == TSqlDialect::sdMsSql);
    q.Exec("DELETE FROM BEARBEITERVORGABE");
    std::vector<std::string> groupFields;
    // EINTRAGID is named in the statement just when the table has it, because an unknown column
    // would fail the whole query.
    source.GetFieldNames("BENUTZERGRUPPE", groupFields);
    q.Open(std::string("SELECT KERN_ID FROM BENUTZERGRUPPE WHERE KERN_TYPE=109") +
           (InList(groupFields, "EINTRAGID") ? " OR EINTRAGID='BenutzerGruppeNormal'" : ""));
    // Without the standard group there is no owner for the program-wide targets, so the step ends
    // the conversion by throwing before any row is written.
    if (q.Eof()) throw Exception("could not find standard user group");
    TVorgabeStart start;
    start.GroupId = q.Value("KERN_ID")->AsInteger();
    // Each call reuses q, so the group number has to be read out before the first setting is
    // looked up.
    auto setting = [&](const char* name) -> std::optional<Variant> {
        q.Open(std::string("SELECT INTPROPVALUE FROM PROPERTY WHERE PROPERTYNAME = '") + name + "'");
        if (q.Eof()) return std::nullopt;
        return q.Value("INTPROPVALUE");
    };
    start.WeekTarget = setting("WochenSollZeit");
    start.YearHolidays = setting("FerienProJahr");
    start.Version = Converter ? VersionStringToInt(Converter->SourceVersion) : 0;
    start.FirstDay = EncodeDate(1900, 1, 1);
    // Made after the table exists, and shared by the three writers, which put groups first, then
    // users, then their years.
    VorgabeRows rows(source);
    WriteGroupRows(q, rows, start);
    WriteUserRows(q, rows, start);
    WriteYearRows(q, rows, SourceSql(), start);
}

// --- column steps ------------------------------------------------------------

void TDBConv530400::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    // Both columns are filled with 1 for each user copied.
    if (t.TableName == "PROJEKTBEARBEITER" && (c.Name == "HASFERIENSALDO" || c.Name == "HASUEBERZEITSALDO")) c.ValueExpr = "1";
}

void TConv540200::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    // The four colour columns are cast to text through the dialect helper, so one rule serves both
    // engines.
    if (t.TableName == "GRIDCOLDEF" &&
        (c.Name == "COLOR" || c.Name == "FONTCOLOR" || c.Name == "TITELCOLOR" || c.Name == "TITELFONTCOLOR"))
        c.SourceExpr = SourceSql().CastExpr(c.Name, TFieldType::ftString);
    // The icon index is not carried over by this step; it is set to NULL.
    if (t.TableName == "CLASSSETTINGS" && c.Name == "CLASSICONINDEX") c.ValueExpr = "NULL";
    // Needed for SQL Server sources alone; other dialects copy the column as it is.
    if (SourceSql().GetDialect() == TSqlDialect::sdMsSql && t.TableName == "KONDITION" && c.Name == "BEZEICHNUNG")
        c.SourceExpr = "CONVERT(IMAGE,BEZEICHNUNG)";
}

void TDBConv5501000::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    if (t.TableName == "WAEHRUNG" && c.Name == "AKTIV") c.ValueExpr = "1";
}

void TDBConv5502000::AdjustColumn(IKernDataBase&, const TKernFieldDefs& src, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    if (t.TableName == "MWSTTYP" && c.Name == "AKTIV") c.ValueExpr = "1";
    // This part is not tied to one table: for an SQL Server source it applies to each blob column
    // found under the target's column name. The detour over VARBINARY is needed because SQL Server
    // does not convert IMAGE directly to VARCHAR.
    if (SourceSql().GetDialect() == TSqlDialect::sdMsSql) {
        const TKernFieldDef* f = src.Find(c.Name);
        if (f && f->DataType == TFieldType::ftBlob)
            c.SourceExpr = Format("CONVERT(VARCHAR(MAX),CONVERT(VARBINARY(MAX),%s))", {c.Name});
    }
}

void TConv5602000::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    // The column DPART takes its values from the source's TYP.
    if (t.TableName == "ABWESENHEIT" && c.Name == "DPART") c.SourceExpr = "TYP";
}

void TDBConv5800000::AdjustColumn(IKernDataBase&, const TKernFieldDefs&, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    if (t.TableName == "ABWESENHEITSTYP" && c.Name == "PRIORITY") c.ValueExpr = "1";
}

void TDBConv5802000::AdjustColumn(IKernDataBase&, const TKernFieldDefs& src, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    if (t.TableName != "CLASSSETTINGS") return;
    static const std::pair<const char*, const char*> kMoved[] = {
        {"CLASSDOKPFAD", "DOKPFAD"}, {"CLASSICONINDEX", "ICONINDEX"}, {"CLASSSTRINGREPEXPRESSION", "STRINGREPEXPRESSION"}};
    // The three columns have shorter names in the source. The old name is used just when the
    // source table has it, so a source that already carries the new name is left to the normal
    // copy.
    for (const auto& [target, source] : kMoved)
        if (c.Name == target && src.Find(source)) c.SourceExpr = source;
    // Without this a target column of that name would be read from a source column that does not
    // exist.
    if (c.Name == "STRINGREPEXPRESSION" && !src.Find("STRINGREPEXPRESSION")) c.SourceExpr = "NULL";
}

void TDBConv6000000::AdjustColumn(IKernDataBase&, const TKernFieldDefs& src, const TKernFieldDef&, TdpTableDef& t, TdpColDef& c) {
    // VERFLECHTUNGEN1 stands for all four split columns: if it is there, the other three are taken
    // to be there too. A source without it is copied unchanged.
    if (t.TableName != "PROJEKT" || !src.Find("VERFLECHTUNGEN1")) return;
    // The operator comes from the source's dialect because the expression runs on the source.
    const std::string& op = SourceSql().GetConcatOperator();
    if (c.Name == "VERFLECHTUNGEN") c.SourceExpr = Format("(VERFLECHTUNGEN1 %s VERFLECHTUNGEN2)", {op});
    if (c.Name == "GEGENVERFLECHTUNGEN") c.SourceExpr = Format("(GEGENVERFLECHTUNGEN1 %s GEGENVERFLECHTUNGEN2)", {op});
}

// --- source steps ------------------------------------------------------------

void TConv5503000::PrepareSource(IKernDataBase& source, const std::vector<std::string>&) {
    // Four updates, one for each table and column, turn the value -1 into NULL; other values, 0
    // included, stay.
    SourceQuery q(source);
    for (const char* table : {"OFFENELEISTUNG", "VERRECHNETELEISTUNG"})
        for (const char* column : {"MINUTENINTVON", "MINUTENINTBIS"})
            q.Exec(Format("UPDATE %s SET %s=NULL WHERE %s=-1", {table, column, column}));
}

void TDBConv5605000::PrepareSource(IKernDataBase& source, const std::vector<std::string>&) {
    Log("preparing source db for 5.6.5");
    SourceQuery q(source);
    static const std::pair<const char*, const char*> kDates[] = {
        {"AKTIVITAET", "DATUM"},          {"AKTIVITAET", "ERLEDIGTDATUM"},       {"AKTIVITAET", "TERMIN"},
        {"KREDITOR", "DATUM"},            {"PRAESENZZEIT", "DATUM"},             {"PROJEKTPHASE", "ABSCHLUSSDATUM"},
        {"PROJEKTPHASE", "XSTARTDATUM"},  {"PROJEKTPHASE", "XENDDATUM"},         {"TAETIGKEITPHASELINK", "STARTDATUM"},
        {"TAETIGKEITPHASELINK", "ENDDATUM"}, {"ZAHLUNG", "BUCHDATUM"},          {"PROPERTY", "DATEPROPVALUE"},
        {"PENDENZ", "TERMIN"}};
    // Both branches cut the time of day from a date. Firebird puts it together again from year,
    // month and day; SQL Server counts the whole days since its day 0 and adds them back, which
    // lands on midnight.
    const bool firebird = SourceSql().GetDialect() == TSqlDialect::sdFirebird;
    for (const auto& [t, c] : kDates) {
        if (firebird)
            q.Exec(Format("UPDATE %s set %s = EXTRACT(year from %s)||'.'||EXTRACT(month from %s)||'.'||EXTRACT(day from %s) "
                          "WHERE %s IS NOT NULL",
                          {t, c, c, c, c, c}));
        else
            q.Exec(Format("UPDATE %s set %s = DATEADD(DAY, DATEDIFF(DAY, 0, %s), 0) WHERE %s IS NOT NULL", {t, c, c, c}));
    }
    // -1 means that the setting is missing or null.
    int32_t interval = -1;
    q.Open("select INTPROPVALUE FROM PROPERTY WHERE PROPERTYNAME='EffPlanungsIntervall'");
    if (!q.Eof()) interval = q.Value("INTPROPVALUE") ? q.Value("INTPROPVALUE")->AsInteger() : -1;
    q.Open("SELECT COUNT(*) FROM RESOURCELINK");
    const int64_t links = q->GetFields().Fields(0).GetValue().AsInt64();
    // Closed before the table is altered, since an open result on RESOURCELINK can keep it in use.
    q->Close();
    // With no links there is nothing to fill, and without an interval no value to fill in; the
    // dates above are already corrected by then.
    if (links == 0 || interval == -1) return;
    // A failure becomes a warning in the log and the next statement still runs. A column that
    // exists already, for example, makes its ALTER fail but not the conversion.
    auto attempt = [&](const std::string& sql, const char* warning) {
        try {
            q.Exec(sql);
        } catch (const std::exception& e) {
            Log(std::string(warning) + e.what());
        }
    };
    attempt("ALTER TABLE RESOURCELINK ADD INTERVALL INTEGER", "Warning: add intervall column to resourcelink table failed: ");
    attempt("ALTER TABLE RESOURCELINK ADD PROJEKT INTEGER", "Warning: add projekt column to resourcelink table failed: ");
    attempt("ALTER TABLE RESOURCELINK ADD BEARBEITER INTEGER", "Warning: add bearbeiter column to resourcelink table failed: ");
    // The new columns have to be committed before the updates below can name them on Firebird.
    q.Commit();
    // Project and user are looked up through the BEARBEITERLINK row each link points to; where
    // there is none, the subselect gives NULL.
    attempt("UPDATE RESOURCELINK SET PROJEKT = (SELECT BEARBPROJEKTE FROM BEARBEITERLINK L WHERE L.KERN_ID=BEARBEITERLINK), "
            "BEARBEITER = (SELECT BEARBEITER FROM BEARBEITERLINK L WHERE L.KERN_ID=BEARBEITERLINK)",
            "Warning: update bearbeiter and projekt on existing resourcelinks failed: ");
    attempt(Format("UPDATE RESOURCELINK SET INTERVALL=%d", {interval}), "Warning: update intervall on existing resourcelinks failed: ");
}

void RegisterDbUpgradeSteps(TUpgradeManager& m) {
    m.RegisterVersionHandler<TDBConv530200>(5302000);
    m.RegisterVersionHandler<TDBConv530400>(5304000);
    m.RegisterVersionHandler<TConv540117>(5401017);
    m.RegisterVersionHandler<TConv540200>(5402000);
    m.RegisterVersionHandler<TConv540206>(5402006);
    m.RegisterVersionHandler<TConv550033>(5500033);
    m.RegisterVersionHandler<TConv550039>(5500039);
    m.RegisterVersionHandler<TConv550040>(5500040);
    m.RegisterVersionHandler<TConv550068>(5500068);
    m.RegisterVersionHandler<TConv5500095>(5500095);
    m.RegisterVersionHandler<TConv5500099>(5500099);
    m.RegisterVersionHandler<TDBConv5501000>(5501000);
    m.RegisterVersionHandler<TConv5501011>(5501011);
    m.RegisterVersionHandler<TDBConv5502000>(5502000);
    m.RegisterVersionHandler<TConv5503000>(5503000);
    m.RegisterVersionHandler<TConv5600022>(5600022);
    m.RegisterVersionHandler<TConv5602000>(5602000);
    m.RegisterVersionHandler<TDBConv5605000>(5605000);
    m.RegisterVersionHandler<TDBConv5800000>(5800000);
    m.RegisterVersionHandler<TDBConv5802000>(5802000);
    m.RegisterVersionHandler<TDBConv6000000>(6000000);
}

}  // namespace kalmor
