// The designable employee reports on an embedded database with the clock
// pinned: the monthly control with its title and day totals, the evaluation
// of turnover, costs and ratios, the expenses to reimburse by type, the
// holiday statement, the overtime control and evaluation, and the yearly time
// statement; their figures against the working-time calculators, each also
// as a PDF.
#include "reports/employees/DesignableEmployeeReports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernElement.h"
#include "kern/KernMember.h"
#include "kern/KernList.h"
#include "business/worktime/Arbeitszeiten.h"
#include "platform/DateCalc.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/PdfText.h"
#include "reports/tests/RecordLines.h"
#include "reports/tests/RunText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Generates the employee report forms for one employee of 2026 and compares their recorded bands
// and PDF text with fixed figures or with the calculators of the employee object. A base fixture
// pins clock, formats and weekly target; a second one adds services, an absence and expenses whose
// sums the tests rely on. Run hands a form its prompts and root and returns the stream as text,
// which the tests split into lines by band name. Pdf prints the same form, so it has to follow a
// Run on it. One test goes through the report service by report name instead.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

class EmployeeReports : public InvoicingFixture {
protected:
    EmployeeReports() {
        // The half added to the date is half a day, so the clock stands at noon of 15 July 2026
        // and no result depends on the day the tests run.
        SetClock([] { return EncodeDate(2026, 7, 15) + 0.5; });
        TKernOcl::RegisterAsSystemEvaluator();
        // The expected texts contain dates such as 01.03.2026 and amounts such as 1'080.00, which
        // need these separators whatever the machine's own locale is.
        SetFormatSettings(SwissGermanFormatSettings());
        SetStringSetting(space.System(), "Firma", "Muster AG");
        // The setting is kept in a field because one test switches it between 0, 1 and 2; the
        // others rely on the 1 set here, which prints 360 minutes as 6:00.
        minutesDisplay = Setting<TIntegerProperty>("IntegerProperty", "AnzeigeMinuten");
        minutesDisplay->PropertyValueMember()->SetAsInteger(1);
        user->NameMember()->SetAsString("Meier");
        user->EintrittPerMember()->SetAsDate(D(2026, 1, 1));
        auto* target = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        target->SetbearbeiterObject(user);
        // The target starts on the day of entry, so no month of 2026 lacks one.
        target->datumMember()->SetAsDate(D(2026, 1, 1));
        // Minutes per weekday, starting with Monday: five days of 480 and a free weekend. March
        // 2026 has 22 such working days, hence 22 * 480 = 10560 minutes or 176:00.
        target->WTageMember()->SetAsString("480,480,480,480,480,0,0");
    }
    // The clock is global to the process; without this the pinned time would carry over into tests
    // that run later.
    ~EmployeeReports() override { SetClock({}); }
    // Creates a service of the fixture's project and employee, as a charged or an open one by its
    // class. It does not save; the caller does that once its records are complete.
    TLeistung* Work(TDateTime day, int minutes, const std::string& text, bool charged = false) {
        TLeistung* s = charged ? static_cast<TLeistung*>(space.New<TVerrechneteLeistung>())
                               : static_cast<TLeistung*>(space.New<TOffeneLeistung>());
        // The cast is unchecked, so the name must belong to a reference member of the service; the
        // same holds for the employee below.
        static_cast<TKernObjectReference*>(s->MemberByName("Projekt"))->SetKernObject(projekt);
        static_cast<TKernObjectReference*>(s->MemberByName("Bearbeiter"))->SetKernObject(user);
        s->DatumMember()->SetAsDate(day);
        s->TextMember()->SetAsString(text);
        s->MinutenIntMember()->SetAsInteger(minutes);
        // The cost rate per hour is the same for each service, so costs follow from the minutes
        // alone: 360 minutes give 540.00.
        s->AnsatzKostenMember()->SetAsCurrency(Amount("90.00"));
        // A charged service carries its minutes a second time as the charged ones, from which the
        // evaluation takes its charged hours.
        if (charged) s->sqlMinutenExtMember()->SetAsInteger(minutes);
        return s;
    }
    // Sets prompts and root before generating, with the fixture's employee as root unless another
    // is given. A form that generates nothing yields an empty text, in which no band is found.
    std::string Run(TrbQorBase& form, std::map<std::string, Variant> answers, TKernObject* root = nullptr) {
        form.SetPrompts(std::make_shared<TValuePrompts>(std::move(answers)));
        form.SetRootObject(root ? root : user);
        // The run replaces the one before it, so the field refers to the latest report only.
        run = form.Generate();
        return run ? run->Stream.Text() : std::string();
    }
    // The directory and the bare name are passed on separately, hence the detour over the parent
    // path of the file. Prompts and root are those of the form's last Run.
    std::string Pdf(TrbQorBase& form, const std::string& name) {
        return PdfText(form, std::filesystem::path(dir.File(name + ".pdf")).parent_path().string(), name);
    }
    // The keys must match the names under which the forms ask for their period; an answer under
    // another name would not reach them.
    static std::map<std::string, Variant> Period(TDateTime from, TDateTime to) {
        return {{"PeriodeFrom", Variant(from)}, {"PeriodeTo", Variant(to)}};
    }

    TestDir dir;
    std::shared_ptr<TReportRun> run;
    TIntegerProperty* minutesDisplay = nullptr;
};

// The services and expenses of the fixture: March and June, one charged
// service, two expenses to reimburse and one that is not.
class EmployeeMonths : public EmployeeReports {
protected:
    EmployeeMonths() {
        // March adds up to 90 + 30 + 240 = 360 minutes, 6:00, over two days; the 600 minutes of
        // June bring the year to 16:00. The figures in the tests build on these sums.
        TLeistung* consulting = Work(D(2026, 3, 2), 90, "Beratung");
        // This is the one service given an external value; it is open, so the evaluation shows
        // 180.00 as open and nothing as charged.
        consulting->xWertExtMember()->SetAsCurrency(Amount("180.00"));
        Work(D(2026, 3, 2), 30, "Telefon", true);
        Work(D(2026, 3, 20), 240, "Entwurf");
        Work(D(2026, 6, 10), 600, "Juni");
        auto* holiday = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
        holiday->CodeMember()->SetAsString("FERIEN");
        holiday->ArtMember()->SetAsInteger(1);
        auto* absence = space.New<TAbwesenheit>("Abwesenheit");
        absence->SetbearbeiterObject(user);
        absence->SettyplinkObject(holiday);
        // 6 to 10 April runs from Monday to Friday, so the absence is worth 5 * 480 minutes, which
        // the holiday statement prints as 40:00.
        absence->DatumMember()->SetAsDate(D(2026, 4, 6));
        absence->BisDatumMember()->SetAsDate(D(2026, 4, 10));
        auto* type = space.New<TSpesentyp>("Spesentyp");
        type->CodeMember()->SetAsString("BAHN");
        // The two expenses marked for refund make 42.10 + 18.35 = 60.45. The third lies in the
        // same month and has the same type, so the refund flag is what keeps its 99.00 out.
        for (const auto& [day, amount, refund] : {std::tuple{D(2026, 3, 3), "42.10", true},
                                                  std::tuple{D(2026, 3, 4), "18.35", true},
                                                  std::tuple{D(2026, 3, 5), "99.00", false}}) {
            auto* e = space.New<TOffeneSpesen>("OffeneSpesen");
            e->SetProjektObject(projekt);
            e->SetBearbeiterObject(user);
            e->SettypObject(type);
            e->DatumMember()->SetAsDate(day);
            e->TextMember()->SetAsString("Zug");
            e->AnzahlMember()->SetAsCurrency(Amount(amount));
            e->RuckerstattenMember()->SetAsBoolean(refund);
        }
        space.Save();
    }
    // Minutes as the reports print them (h:nn).
    static std::string H(int64_t minutes) {
        // The sign is taken off first, because the remainder of a negative number is negative in
        // C++. So -10560 becomes -176:00 and -30 keeps its sign as -0:30, although its hours are
        // zero.
        const int64_t a = minutes < 0 ? -minutes : minutes;
        return (minutes < 0 ? "-" : "") + std::to_string(a / 60) + ":" + (a % 60 < 10 ? "0" : "") + std::to_string(a % 60);
    }
    // Both ends count: the 22 working days of March include Tuesday the 31st.
    int32_t Soll(int month) {
        return user->GetSollZeitVonBis(D(2026, month, 1), D(2026, month, DaysInMonth(2026, month)));
    }
    // The working time comes from the employee's own calculator, so the tests compare the report
    // with it and not with a second formula. This calculator takes day values where the one for
    // the target takes dates.
    int32_t Ist(int month) {
        return user->GetArbeitsZeit(DayOf(D(2026, month, 1)), DayOf(D(2026, month, DaysInMonth(2026, month))), nullptr, 0);
    }
    // A plain search for a part of the text. Callers end a figure with the separator " |" where a
    // longer value beginning alike must not match.
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(EmployeeMonths, TheMonthlyControlListsTheServicesOfThePeriodByDayUnderItsTitle) {
    // Together with a start of 0 this date stands for an open period, in which both date labels
    // print blank.
    const TDateTime openEnd = EncodeDate(2899, 12, 30);
    struct Case {
        TDateTime from, to;
        const char* head;
    };
    // The month joins the title when the period covers it from the first to the last day; 1 to 15
    // March and the open period keep the bare title.
    for (const Case& c : {Case{D(2026, 3, 1), D(2026, 3, 31),
                               "BearbeiterKopf: Firma=Muster AG | lblTitel=Monatskontrolle März 2026 | Bearbeitername=Meier | "
                               "lblVonDatum=01.03.2026 | lblBisDatum=31.03.2026"},
                          Case{D(2026, 3, 1), D(2026, 3, 15),
                               "BearbeiterKopf: Firma=Muster AG | lblTitel=Monatskontrolle | Bearbeitername=Meier | "
                               "lblVonDatum=01.03.2026 | lblBisDatum=15.03.2026"},
                          Case{0, openEnd,
                               "BearbeiterKopf: Firma=Muster AG | lblTitel=Monatskontrolle | Bearbeitername=Meier | "
                               "lblVonDatum= | lblBisDatum="}}) {
        TrbBearbMonat form;
        const std::string text = Run(form, Period(c.from, c.to));
        EXPECT_EQ(Lines(text, "BearbeiterKopf"), std::vector<std::string>{c.head}) << text;
    }
    TrbBearbMonat form;
    const std::string text = Run(form, Period(D(2026, 3, 1), D(2026, 3, 31)));
    // The services come by date, and the charged one is marked with X. The one of 10 June is
    // missing, as it lies after the period.
    EXPECT_EQ(Lines(text, "Leistungen"),
              (std::vector<std::string>{
                  "Leistungen: Projektcode=P | datum=02.03.2026 | typ.code= | textvoll=Beratung | verrechnet= | minutenint=1:30",
                  "Leistungen: Projektcode=P | datum=02.03.2026 | typ.code= | textvoll=Telefon | verrechnet=X | minutenint=0:30",
                  "Leistungen: Projektcode=P | datum=20.03.2026 | typ.code= | textvoll=Entwurf | verrechnet= | minutenint=4:00"}))
        << text;
    // A footer appears for a day that has services: 90 + 30 minutes on the 2nd and 240 on the
    // 20th. The days between them print none.
    EXPECT_EQ(Lines(text, "TagFuss"), (std::vector<std::string>{"TagFuss: TagDatum=02.03.2026 | TagBearbeiter=Meier | TagTotal=2:00",
                                                                 "TagFuss: TagDatum=20.03.2026 | TagBearbeiter=Meier | TagTotal=4:00"}));
    EXPECT_EQ(Lines(text, "BearbeiterFuss"), std::vector<std::string>{"BearbeiterFuss: TotalBearbeiter=Meier | BearbeiterTotal=6:00"});
    // The list is loaded anew on every run.
    Run(form, Period(D(2026, 3, 1), D(2026, 3, 31)));
    // Rows left over from the first run would make six here.
    EXPECT_EQ(form.Services()->Count(), 3);
    const std::string printed = Pdf(form, "Monatskontrolle");
    for (const char* expected : {"Monatskontrolle März 2026", "Tätigkeit:", "Total dieses Tages", "Total für Bearbeiter", "6:00",
                                 "Seite 1 von 1"})
        EXPECT_TRUE(Has(printed, expected)) << expected << "\n" << printed;

    // A folder is no container of employees: nothing is listed.
    auto* folder = space.New<TOrdner>("Ordner");
    // The employee is put into the folder, so the empty list below is not owed to an empty folder.
    folder->EintraegeMember()->AddKernObject(user);
    TrbBearbMonat onFolder;
    EXPECT_TRUE(Lines(Run(onFolder, Period(D(2026, 3, 1), D(2026, 3, 31)), folder), "Leistungen").empty());
}

TEST_F(EmployeeMonths, TheYearlyStatementShowsNoTargetOrWorkingTimeAfterTheEndDatesMonth) {
    TrbBearbZeitabrechnung form;
    // The period asked for is June alone, yet the statement reaches back to January; the end date
    // decides how far target and working time go.
    const std::string text = Run(form, Period(D(2026, 6, 1), D(2026, 6, 30)));
    const std::vector<std::string> table = Lines(text, "Tabelle");
    ASSERT_EQ(table.size(), 1u) << text;
    const char* months[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    // The sums run over the months up to June and are compared with the totals up to the end date
    // further down.
    int64_t soll = 0, ist = 0;
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(months[m - 1]);
        const std::string name = months[m - 1];
        if (m <= 6) {
            soll += Soll(m);
            ist += Ist(m);
            EXPECT_TRUE(Has(table[0], name + "Sollzeit=" + H(Soll(m)) + " |")) << table[0];
            EXPECT_TRUE(Has(table[0], name + "Arbeitszeit=" + H(Ist(m)) + " |")) << table[0];
        } else {
            // After June the fields must be missing altogether, since a printed 0:00 would claim a
            // month without target. The productive time still prints as 0:00.
            EXPECT_FALSE(Has(table[0], name + "Sollzeit=")) << table[0];
            EXPECT_FALSE(Has(table[0], name + "Arbeitszeit=")) << table[0];
            EXPECT_FALSE(Has(table[0], name + "%Sollzeit=")) << table[0];
            EXPECT_TRUE(Has(table[0], name + "Prod=0:00 |")) << table[0];
        }
    }
    // March: 6 hours of 176; the holidays of April count as working time.
    EXPECT_EQ(Soll(3), 22 * 480);
    EXPECT_EQ(Ist(4), 5 * 480);
    // 360 of 10560 minutes are 3.41 %. The productive total of 16:00 is 360 + 600 minutes, while
    // the holidays of April count in the working time but not here.
    for (const std::string& expected :
         {std::string("MrzProd=6:00 |"), std::string("MrzProd%=100.00 % |"), std::string("MrzProd%Soll=3.41 % |"),
          std::string("Mrz%Sollzeit=3.41 % |"), "TotalLeistSums_BisDatumSollzeit=" + H(soll) + " |",
          "TotalLeistSums_BisDatumArbeitszeit=" + H(ist) + " |", std::string("TotalLeistSums_BisDatumProd=16:00 |")})
        EXPECT_TRUE(Has(table[0], expected)) << expected << "\n" << table[0];
    // The printed period starts with the year although the prompt said 1 June.
    EXPECT_TRUE(Has(text, "Periode=01.01.2026 - 30.06.2026")) << text;
    const std::string printed = Pdf(form, "Zeitabrechnung");
    for (const char* expected : {"Mitarbeiter-Zeitabrechnung", "Soll-Stunden", "Ist/Soll Zeit in %", "Ferienabrechnung",
                                 "Übertrag Vorjahr", "Feriensaldo per", "Seite 1 von 1"})
        EXPECT_TRUE(Has(printed, expected)) << expected << "\n" << printed;
}

TEST_F(EmployeeMonths, TheOvertimeControlAndEvaluationFollowTheCalculatorsAndASecondRunReplacesTheRows) {
    TrbBearbUeberstunden control;
    const std::string text = Run(control, {{"Jahr", Variant(int32_t{2026})}});
    const std::vector<std::string> rows = Lines(text, "List");
    ASSERT_EQ(rows.size(), 1u) << text;
    int64_t soll = 0, ist = 0;
    for (int m = 1; m <= 12; ++m) {
        // This form numbers its fields with two digits, as in istzeit03; the evaluation further
        // down uses plain numbers.
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        soll += Soll(m);
        ist += Ist(m);
        // The overtime of a month is working time less target, negative where too little was
        // worked. The balance is not summed up here but asked of the calculator at the end of the
        // month.
        for (const std::string& expected : {"istzeit" + mm + "=" + H(Ist(m)) + " |", "sollzeit" + mm + "=" + H(Soll(m)) + " |",
                                            "ueberzeit" + mm + "=" + H(Ist(m) - Soll(m)) + " |",
                                            "ueberzeitsaldo" + mm + "=" +
                                                H(user->GetUeberzeitSaldo(D(2026, m, DaysInMonth(2026, m)))) + " |"})
            EXPECT_TRUE(Has(rows[0], expected)) << expected << "\n" << rows[0];
    }
    EXPECT_TRUE(Has(rows[0], "istzeitTotal=" + H(ist) + " |")) << rows[0];
    EXPECT_TRUE(Has(rows[0], "sollzeitTotal=" + H(soll) + " |")) << rows[0];
    EXPECT_TRUE(Has(Pdf(control, "Ueberstunden"), "Überstundenkontrolle"));

    TrbBearbUeberzeit evaluation;
    TKernOcl& ocl = evaluation.GetOclEngine();
    // Counts the stored yearly rows in the form's own engine. A result that is no member gives an
    // empty text, which then fails the comparison with "1".
    const auto stored = [&] {
        TKernIndirectElement result;
        ocl.Evaluate("BearbeiterAuswertJahr.allInstances->size", nullptr, nullptr, false, &result);
        auto* count = dynamic_cast<TKernMember*>(result.GetHeldValue());
        return count ? count->GetStringRepresentation(1) : std::string();
    };
    // The same form runs twice for the same year. The count of one must hold after the second run
    // too, both in the form's list and in the engine, or rows would pile up.
    for (int runs = 1; runs <= 2; ++runs) {
        SCOPED_TRACE(runs);
        const std::string years = Run(evaluation, {{"Jahr", Variant(int32_t{2026})}});
        EXPECT_EQ(evaluation.Year(), 2026);
        ASSERT_EQ(evaluation.Rows()->Count(), 1);
        EXPECT_EQ(stored(), "1");
        const std::vector<std::string> lines = Lines(years, "AuswertJahr");
        ASSERT_EQ(lines.size(), 1u) << years;
        auto* row = static_cast<TBearbeiterAuswertJahr*>(evaluation.Rows()->GetKernObject(0));
        // The balance starts with the extra time carried over and grows by each month's share, so
        // the line is checked against a running sum of the row's own members.
        int64_t extra = row->MehrzeitVortragMember()->GetAsInteger();
        for (int m = 1; m <= 12; ++m) {
            const std::string n = std::to_string(m);
            EXPECT_TRUE(Has(lines[0], "arbeitszeit" + n + "=" + H(Ist(m)) + " |")) << lines[0];
            EXPECT_TRUE(Has(lines[0], "sollzeit" + n + "=" + H(Soll(m)) + " |")) << lines[0];
            // This representation must be plain minutes: a text such as 6:00 would be read up to
            // the colon, as 6.
            extra += std::stoll(row->MemberByName("Mehrzeit" + n)->GetStringRepresentation(1));
            EXPECT_TRUE(Has(lines[0], "SaldoM" + n + "=" + H(extra) + " |")) << n << "\n" << lines[0];
        }
    }
    EXPECT_TRUE(Has(Pdf(evaluation, "Ueberzeit"), "Überzeitauswertung"));
}

TEST_F(EmployeeReports, TheOvertimeEvaluationOfAnEmployeeWithoutAWeeklyTargetHasNoThreshold) {
    // The fixture gives a weekly target to its own employee, not to this new one, who is therefore
    // passed as root explicitly.
    auto* freelancer = space.New<TProjektbearbeiter>("Projektbearbeiter");
    freelancer->NameMember()->SetAsString("Frei");
    freelancer->EintrittPerMember()->SetAsDate(D(2026, 1, 1));
    TrbBearbUeberzeit evaluation;
    const std::string years = Run(evaluation, {{"Jahr", Variant(int32_t{2026})}}, freelancer);
    const std::vector<std::string> lines = Lines(years, "AuswertJahr");
    ASSERT_EQ(lines.size(), 1u) << years;
    // A threshold of zero must still print, as 0:00, in all twelve months.
    for (int m = 1; m <= 12; ++m)
        EXPECT_NE(lines[0].find("Schwelle" + std::to_string(m) + "=0:00 |"), std::string::npos) << m << "\n" << lines[0];
}

// As the print menu runs it: the durations follow the minutes display
// setting, and each row is captioned with its own texts, the balances with
// "Saldo" and what they balance.
TEST_F(EmployeeMonths, TheOvertimeEvaluationPrintsItsDurationsByTheMinutesSettingUnderItsRowCaptions) {
    // The same minutes in three displays: 360 in March, and for January a target of 22 * 480 =
    // 10560. Nothing was worked in January, so its balance is the target with a minus.
    const struct {
        int32_t Setting;
        const char *March, *JanuaryTarget, *JanuaryBalance, *CarryOver;
    } cases[] = {{0, "360", "10560", "-10560", "0"},
                 {1, "6:00", "176:00", "-176:00", "0:00"},
                 {2, "6.00", "176.00", "-176.00", "0.00"}};
    // RunReport finds a report by its name through this service, so it is installed before the
    // first call.
    InstallReportService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        // The setting changes between runs, so a display remembered from an earlier run would fail
        // the second case.
        minutesDisplay->PropertyValueMember()->SetAsInteger(c.Setting);
        TValuePrompts year({{"Jahr", Variant(int32_t{2026})}});
        std::unique_ptr<TReportRun> evaluation = RunReport("RBBEARBUEBERZEIT", nullptr, user, year);
        ASSERT_TRUE(evaluation);
        const std::vector<std::string> lines = Lines(evaluation->Stream.Text(), "AuswertJahr");
        ASSERT_EQ(lines.size(), 1u) << evaluation->Stream.Text();
        // The last field of a line has no separator after it, hence the alternative of ending with
        // the expected text.
        for (const std::string& expected :
             {"arbeitszeit3=" + std::string(c.March), "sollzeit1=" + std::string(c.JanuaryTarget),
              "SaldoM1=" + std::string(c.JanuaryBalance), "SaldoU1=" + std::string(c.JanuaryBalance),
              "mehrzeitVortrag=" + std::string(c.CarryOver), "ferienvortrag=" + std::string(c.CarryOver)})
            EXPECT_TRUE(Has(lines[0], expected + " |") || lines[0].ends_with(expected)) << expected << "\n" << lines[0];
    }
    // The setting is still 2 from the last case, which is why the balances in the print below read
    // -176.00.
    TValuePrompts year({{"Jahr", Variant(int32_t{2026})}});
    std::unique_ptr<TReportRun> evaluation = RunReport("RBBEARBUEBERZEIT", nullptr, user, year);
    ASSERT_TRUE(evaluation);
    std::vector<std::string> captions;
    // Labels with an expression print values; those without one but with a caption are the fixed
    // texts of the rows, taken in the order in which they were recorded.
    for (const TReportRecord& record : evaluation->Stream.Records)
        if (record.Band && record.Band->Name == "AuswertJahr")
            for (const TReportField& field : record.Fields)
                if (field.Label && field.Label->Expression.empty() && !field.Label->Caption.empty())
                    captions.push_back(field.Label->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Ist-Zeit", "Sollzeit", "Überzeitschwelle", "Mehrarbeitszeit", "Überzeit",
                                                  "Saldo", "-Mehrarbeitszeit", "Saldo", "-Überzeit", "Feriensaldo",
                                                  "Ferienbezug"}));
    const std::string printed = PdfTextOf(*evaluation, dir.Path(), "Ueberzeitauswertung");
    // The gaps between columns may be of any width, so the pattern allows several blanks. The
    // leading line break ties the caption to the start of its row, followed by the carry-over and
    // the balance of January.
    for (const char* row : {"\nSaldo +-Mehrarbeitszeit +0.00 +-176.00 ", "\nSaldo +-Überzeit +0.00 +-176.00 "})
        EXPECT_TRUE(std::regex_search(printed, std::regex(row))) << row << "\n" << printed;
}

TEST_F(EmployeeMonths, HolidaysExpensesAndTheEvaluationPrintTheirFigures) {
    TrbBearbFerien holidays;
    const std::string statement = Run(holidays, {{"Stichdatum", Variant(D(2026, 6, 30))}});
    const std::vector<std::string> years = Lines(statement, "Jahre");
    ASSERT_EQ(years.size(), 1u) << statement;
    // The five days in April are 2400 minutes, 40:00, and they appear in the fourth month alone;
    // the months before it print 0:00.
    EXPECT_TRUE(Has(years[0], "jahr=2026 | ferien1=0:00 | ferien2=0:00 | ferien3=0:00 | ferien4=40:00 |")) << years[0];
    EXPECT_TRUE(Has(years[0], "feriensum=40:00")) << years[0];
    const std::vector<std::string> block = Lines(statement, "Abrechnung");
    ASSERT_EQ(block.size(), 1u) << statement;
    // The holidays taken are counted from the start of the year to the reference date, the same
    // span the calculator is asked for.
    EXPECT_TRUE(Has(block[0], "ferienbezug=" + H(user->GetFerien(D(2026, 1, 1), D(2026, 6, 30))) + " |")) << block[0];
    EXPECT_TRUE(Has(block[0], "feriensaldo=" + H(user->GetFerienSaldo(D(2026, 6, 30))))) << block[0];
    EXPECT_TRUE(Has(Pdf(holidays, "Ferien"), "Saldoberechnung"));

    TrbBearbSpesTyp expenses;
    // The period covers all three expenses, so the one missing from the list is left out for its
    // refund flag.
    const std::string due = Run(expenses, Period(D(2026, 3, 1), D(2026, 3, 31)));
    EXPECT_EQ(Lines(due, "Spesen"),
              (std::vector<std::string>{
                  "Spesen: Datum=03.03.26 | ProjektCode=P | PhaseCode=A | SpesenText=Zug | SpesenAnzahl=42.10 | "
                  "SpesenWertIntNetto=42.10 | SpesenMwStBetragInt=0.00 | SpesenWertIntBrutto=42.10",
                  "Spesen: Datum=04.03.26 | ProjektCode=P | PhaseCode=A | SpesenText=Zug | SpesenAnzahl=18.35 | "
                  "SpesenWertIntNetto=18.35 | SpesenMwStBetragInt=0.00 | SpesenWertIntBrutto=18.35"}))
        << due;
    EXPECT_EQ(Lines(due, "SpesentypFuss"), std::vector<std::string>{"SpesentypFuss: TypFuss=BAHN | TypTotal=60.45"});
    EXPECT_TRUE(Has(due, "MitarbeiterTotal=60.45")) << due;
    EXPECT_TRUE(Has(Pdf(expenses, "SpesTyp"), "Rückzuerstattende Spesen nach Mitarbeiter und Typ"));
    // Outside the period nothing is due.
    TrbBearbSpesTyp april;
    EXPECT_TRUE(Lines(Run(april, Period(D(2026, 4, 1), D(2026, 4, 30))), "Spesen").empty());

    TrbBearbAuswertung evaluation;
    const std::string sums = Run(evaluation, Period(D(2026, 3, 1), D(2026, 3, 31)));
    const std::vector<std::string> line = Lines(sums, "LeistSummen");
    // 360 minutes at 90.00 an hour cost 540.00; over the charged half hour that is 540.00 / 0.5 =
    // 1'080.00. With nothing charged in value the margin is 0 - 540.00, and per charged hour
    // -1'080.00.
    ASSERT_EQ(line.size(), 1u) << sums;
    // Costs of 6 hours at 90.00 (540.00) per charged hour (0:30), and the
    // contribution margin of nothing charged less them.
    for (const char* expected : {"name=Meier |", "wertextOffen=180.00 |", "Stunden=6:00 |", "StundenVerrechnet=0:30 |",
                                 "% produktiv=100.00 % |", "Kosten=540.00 |", "DB1=-540.00 |",
                                 "KostenproverrStunde=1'080.00 |", "DB1proverrStunde=-1'080.00"})
        EXPECT_TRUE(Has(line[0], expected)) << expected << "\n" << line[0];
    const std::string printed = Pdf(evaluation, "Auswertung");
    for (const char* expected : {"Bearbeiter-Auswertung", "Produktivität", "Kennzahlen", "je verrechnete Stunde", "Total:"})
        EXPECT_TRUE(Has(printed, expected)) << expected << "\n" << printed;
}

}  // namespace
}  // namespace kalmor::test
