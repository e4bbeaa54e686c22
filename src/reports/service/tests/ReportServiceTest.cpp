// The report service: requests by name and by definition, the stored
// layouts of designable definitions, prompts without a dialog, and what a
// run without a window refuses.
#include "reports/service/ReportService.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "platform/LocaleText.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/LayoutText.h"
#include "reports/engine/ListReport.h"
#include "kern/KernSystem.h"
#include "reports/tests/ReportSpace.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// A period report: asks for its period and prints it as its subtitle.
class TPeriodReport : public TBuiltInReport {
public:
    // Returning null ends the run before there is a layout; otherwise the prompts overwrite from
    // and to in place, so the two dates set here are what the report prints when no value is
    // supplied.
    std::unique_ptr<TReportLayout> BuildLayout(TKernObject*, IReportPrompts& prompts) override {
        TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 12, 31);
        // The second argument is the stem of the value names: the start is looked up as
        // "PeriodeFrom", which is the name that appears in the log and in the values a test
        // passes.
        if (!prompts.AskPeriod("Periode", "Periode", from, to)) return nullptr;
        TListReportSpec spec;
        spec.Name = "Periodenliste";
        spec.Title = "Periode";
        // The subtitle carries the dates as they stand after the prompt, so a test can read the
        // answers back from the output stream as "Untertitel=...".
        spec.Subtitle = DateToStr(from) + " - " + DateToStr(to);
        spec.ListExpression = "Leistung.allInstances";
        spec.Columns = {{"Text", "Text", "text", 60, TLabelAlign::Left, "", nullptr, 1, false}};
        return BuildListReport(spec);
    }
};

// The log vector gathers messages from the whole test, including those of SetUp after the appender
// is added, and the tests search it as one text through Logged().
struct ReportService : ::testing::Test {
    ReportSpace r;
    TestDir dir;
    std::vector<LogEvent> log;

    void SetUp() override {
        InstallReportService();
        // The registration outlives a single test while SetUp runs before each one, so the form is
        // registered once per process. The check in capitals finds the mixed-case name because
        // lookups ignore case.
        if (!IsReportRegistered("TESTPERIODE"))
            RegisterReport("TestPeriode", [] { return std::make_unique<TPeriodReport>(); });
        // The appender captures this fixture, so TearDown has to remove it under the same name; a
        // message logged later would otherwise write into a destroyed vector.
        AddLogEventAppender("report-test", [this](const LogEvent& e) { log.push_back(e); });
        r.Service("a1", "A", 10);
    }
    void TearDown() override { RemoveLogEventAppender("report-test"); }

    std::string Logged() const {
        std::string all;
        for (const LogEvent& e : log) all += e.Message + "\n";
        return all;
    }
};

TEST_F(ReportService, PromptsWithoutADialogTakeTheRequestsValuesElseTheDefaultsAndLogThem) {
    TValuePrompts defaults;
    std::unique_ptr<TReportRun> run = RunReport("testperiode", nullptr, r.user, defaults);
    ASSERT_TRUE(run);
    EXPECT_NE(run->Stream.Text().find("Untertitel=01.01.2026 - 31.12.2026"), std::string::npos);
    EXPECT_NE(Logged().find("Report prompt \"PeriodeFrom\" without a value: the default 01.01.2026 is used."),
              std::string::npos)
        << Logged();

    // Only the start is given, and its key differs in case from the "PeriodeFrom" of the log. The
    // end therefore stays at the report's default, 31.12.2026, while the start becomes 01.03.2026.
    TValuePrompts given({{"periodeFrom", Variant::FromDateTime(EncodeDate(2026, 3, 1))}});
    run = RunReport("TESTPERIODE", nullptr, r.user, given);
    EXPECT_NE(run->Stream.Text().find("Untertitel=01.03.2026 - 31.12.2026"), std::string::npos);
}

TEST_F(ReportService, TheCallersValuesAnswerEveryPromptWhateverItsNameAndTheOwnNameGoesFirst) {
    using namespace promptvalues;
    // The constants are general answers that fit a prompt of whatever name, while
    // "DatumsintervallFrom" belongs to one prompt. Both give a start date, 1 March and 1 February,
    // so the result shows which of them was taken.
    TValuePrompts prompts({{kStart, Variant::FromDateTime(EncodeDate(2026, 3, 1))},
                           {kEnd, Variant::FromDateTime(EncodeDate(2026, 3, 31))},
                           {"DatumsintervallFrom", Variant::FromDateTime(EncodeDate(2026, 2, 1))},
                           {kReferenceDate, Variant::FromDateTime(EncodeDate(2026, 4, 9))},
                           {kMonth, Variant(int32_t{5})},
                           {kYear, Variant(int32_t{2025})},
                           {kProjectType, Variant(std::string("17"))},
                           {kOpenInvoices, Variant(true)}});
    // The variables start at values that differ from the expected answers, so a prompt that
    // returned true without writing its result would fail the comparisons.
    TDateTime from = 0, to = 0, date = 0;
    bool withOpen = false;
    ASSERT_TRUE(prompts.AskPeriodCharged("Periode", "", from, to, withOpen));
    EXPECT_EQ(from, EncodeDate(2026, 3, 1));
    EXPECT_EQ(to, EncodeDate(2026, 3, 31));
    EXPECT_TRUE(withOpen);
    ASSERT_TRUE(prompts.AskPeriod("Datumsintervall", "", from, to));
    EXPECT_EQ(from, EncodeDate(2026, 2, 1)) << "the prompt's own name first";
    std::string type;
    ASSERT_TRUE(prompts.AskPeriodProjectType("Periode", "", from, to, type));
    EXPECT_EQ(type, "17");
    ASSERT_TRUE(prompts.AskDate("Stichdatum", "", date));
    EXPECT_EQ(date, EncodeDate(2026, 4, 9));
    int32_t month = 1, year = 2000;
    ASSERT_TRUE(prompts.AskMonth("Monat", "", month, year));
    EXPECT_EQ(month, 5);
    EXPECT_EQ(year, 2025);
    // AskMonth has already set the year to 2025; resetting it makes the next check prove that
    // AskYear writes the value itself.
    year = 2000;
    ASSERT_TRUE(prompts.AskYear("Jahr", "", year));
    EXPECT_EQ(year, 2025);
}

TEST_F(ReportService, ADesignableDefinitionRunsItsStoredLayoutAndAForeignTemplateAsAbsent) {
    // The definition passes through its states in order: nothing stored, a stored layout, a
    // changed one and a foreign text. Each step builds on what the previous one left in reportDef.
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    definition->BerichtNameMember()->SetAsString("Liste");
    EXPECT_TRUE(ReportsInterface::ReportManager().IsReportAvailable(definition));
    // A definition without an internal name is available, but one that names a form must name a
    // registered one. The name is emptied again below so that the runs that follow are possible.
    definition->InternalNameMember()->SetAsString("Nirgends");
    EXPECT_FALSE(ReportsInterface::ReportManager().IsReportAvailable(definition));
    definition->InternalNameMember()->SetAsString("");

    // Designed: the compiled layout with a caption of its own.
    TValuePrompts prompts;
    // Nothing is stored yet, so this run delivers the compiled layout, which is then edited in
    // memory and serves as the reference for the comparisons with the stored text.
    std::unique_ptr<TReportRun> compiled = RunReport(ReportNameOf(definition), definition, r.user, prompts);
    compiled->Layout->PageHeader->Labels[0].Caption = "Wer";
    EXPECT_TRUE(LayoutChanged(definition, *compiled->Layout)) << "nothing stored counts as changed";
    SaveLayout(definition, *compiled->Layout);
    EXPECT_FALSE(LayoutChanged(definition, *compiled->Layout));
    // The stored text is compared exactly: a single trailing space, which alters nothing in the
    // layout itself, is enough to count as changed. Saving again afterwards restores the matching
    // text for the next run.
    definition->reportDefMember()->SetStringRepresentation(1, WriteLayoutText(*compiled->Layout) + " ");
    EXPECT_TRUE(LayoutChanged(definition, *compiled->Layout)) << "an appended byte is a change";
    SaveLayout(definition, *compiled->Layout);
    std::unique_ptr<TReportRun> designed = RunReport(ReportNameOf(definition), definition, r.user, prompts);
    EXPECT_EQ(designed->Title, "Liste");
    EXPECT_EQ(designed->Stream.PageHeader.Fields[0].Text, "Wer");

    // A text that is not in this program's layout format does not stop the report. The run falls
    // back to the compiled layout, so the header reads "Eintrag" again instead of "Wer", and a log
    // message names the definition.
    definition->reportDefMember()->SetStringRepresentation(1, "object ppReport: TppReport\nend\n");
    std::unique_ptr<TReportRun> foreign = RunReport(ReportNameOf(definition), definition, r.user, prompts);
    EXPECT_EQ(foreign->Stream.PageHeader.Fields[0].Text, "Eintrag");
    EXPECT_NE(Logged().find("Report definition \"Liste\": the stored layout is no layout text of this program"),
              std::string::npos);

    // A preview without the desktop's window fails before it runs; a PDF is
    // written.
    TReportRequest request;
    // With no SaveAs the request means a preview, which needs a window. The same request object is
    // reused below with a file name, which turns it into a PDF export.
    request.Object = r.user;
    request.Definition = definition;
    EXPECT_EQ(MessageOf([&] { ReportsInterface::ExecuteReport(request); }),
              "Der Bericht \"Liste\" braucht ein Fenster; ohne Bildschirm kann er nur mit saveAs als PDF-Datei "
              "gespeichert werden.");
    // The extension is in capitals on purpose: it is accepted as a PDF name, and the file is
    // written under exactly this spelling.
    request.SaveAs = dir.File("Liste.PDF");
    ReportsInterface::ExecuteReport(request);
    EXPECT_TRUE(std::filesystem::exists(dir.File("Liste.PDF")));
    // The folder "fehlt" does not exist in the test directory; the export reports the full path as
    // not writable.
    request.SaveAs = dir.File("fehlt/Liste.pdf");
    EXPECT_EQ(MessageOf([&] { ReportsInterface::ExecuteReport(request); }),
              "Die PDF-Datei " + dir.File("fehlt/Liste.pdf") + " kann nicht geschrieben werden.");
}

// Unlike a foreign text, which is replaced by the compiled layout, a text with this program's
// header but an old version number raises an error that names the line and the version.
TEST_F(ReportService, AStoredLayoutOfAnOlderFormatIsRefusedByNameAndTheDefinitionKeepsIt) {
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    definition->BerichtNameMember()->SetAsString("Liste");
    TValuePrompts prompts;
    std::unique_ptr<TReportRun> compiled = RunReport(ReportNameOf(definition), definition, r.user, prompts);
    std::string stored = WriteLayoutText(*compiled->Layout);
    // Only the first line is exchanged: the count runs up to the line break and leaves it in
    // place, so the body stays a valid current layout and the version alone causes the refusal.
    stored.replace(0, stored.find('\n'), "KalmorReportLayout 0");
    definition->reportDefMember()->SetStringRepresentation(1, stored);
    // Searching backwards from position 0 can match only at the very start, so the result 0 means
    // the message begins with this text, whatever follows it.
    EXPECT_EQ(MessageOf([&] { RunReport(ReportNameOf(definition), definition, r.user, prompts); }).rfind(
                  "Berichtvorlage, Zeile 1: version 0 of an older program is no longer read", 0),
              0u);
    EXPECT_EQ(definition->reportDefMember()->InternalBytes(), stored) << "the stored text is left as it is";
    EXPECT_TRUE(LayoutChanged(definition, *compiled->Layout));
}

TEST(DisplayFormat, MinutesNumbersAmountsAndDatesByTheirFormat) {
    SetFormatSettings(SwissGermanFormatSettings());
    struct Case {
        const char* format;
        Variant value;
        const char* text;
    };
    // Currency is scaled by 10000, so 1500000 is 150, shown as 2:30, and -12345678 is -1234.5678,
    // rounded to two places. Fractions are rounded before display: 89.6 minutes become 90, and
    // 12.5 becomes 13. Null gives an empty text, and text under a numeric format passes unchanged.
    const Case cases[] = {
        {"h:nn", Variant(int32_t{90}), "1:30"},
        {"h.nn", Variant(int32_t{90}), "1.50"},
        {"h:nn", Variant(Currency::FromScaled(1500000)), "2:30"},
        {"h:nn", Variant(89.6), "1:30"},
        {"#,0.00;-#,0.00", Variant(Currency::FromScaled(-12345678)), "-1'234.57"},
        {"#,0.00;-#,0.00", Variant(int32_t{1234}), "1'234.00"},
        {"0 %", Variant(12.5), "13 %"},
        {"", Variant(Currency::FromScaled(6000)), "0.60"},
        {"dd/mm/yyyy", Variant::FromDateTime(EncodeDate(2026, 3, 4)), "04.03.2026"},
        {"Ja;Nein", Variant(false), "Nein"},
        {"#,0.00", Variant::Null(), ""},
        {"h:nn", Variant("Text"), "Text"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDisplayValue(c.format, c.value), c.text) << c.format;
    // With an empty format the kind of the value decides: an integer counts as minutes, a currency
    // does not.
    EXPECT_EQ(MinutesModeOf("", VarKind::Int32), 1);
    EXPECT_EQ(MinutesModeOf("", VarKind::Currency), 0) << "amounts are no minutes without a format";
}

TEST(DisplayFormat, HnAndNumbersWithoutAFormatShowMinutesAsTheSettingAnzeigeMinutenSays) {
    ReportSpace r;
    // The setting is kept as an object because its value is changed halfway through; the display
    // follows the new value on the next call, with no further step.
    auto* setting = static_cast<TIntegerProperty*>(r.space.System()->CreateNewObjectByExpressionName("IntegerProperty"));
    setting->PropertyNameMember()->SetAsString("AnzeigeMinuten");
    setting->PropertyValueMember()->SetAsInteger(1);  // hours and minutes
    EXPECT_EQ(FormatDisplayValue("hn", Variant(int32_t{90})), "1:30");
    EXPECT_EQ(FormatDisplayValue("", Variant(int32_t{135})), "2:15");
    // The fraction is rounded to whole minutes first: 134.6 becomes 135, which is 2 hours and 15
    // minutes.
    EXPECT_EQ(FormatDisplayValue("", Variant(134.6)), "2:15");
    // An explicit "hn" turns even an amount into minutes, so 120 shows as 2:00; the same value
    // without a format stays 120.00 in the next check.
    EXPECT_EQ(FormatDisplayValue("hn", Variant(Currency::FromScaled(1200000))), "2:00");
    EXPECT_EQ(FormatDisplayValue("", Variant(Currency::FromScaled(1200000))), "120.00") << "amounts are no minutes";
    // The same 90 minutes now show as 90 / 60 = 1.50.
    setting->PropertyValueMember()->SetAsInteger(2);  // decimal hours
    EXPECT_EQ(FormatDisplayValue("hn", Variant(int32_t{90})), "1.50");
}

// Builds a list entry as the designer receives it: the sample caption, the separator character 1,
// then the format string.
std::string Entry(const std::string& caption, const std::string& format) { return caption + '\x01' + format; }

TEST(DisplayFormat, TheDesignerOffersTheFormatsOfEachDataType) {
    const std::vector<std::string> booleans = DisplayFormatList(TFormatDataType::Boolean);
    ASSERT_EQ(booleans.size(), 6u);
    EXPECT_EQ(booleans[0], Entry("Ja", "Ja;Nein"));
    // The part after the semicolon is empty, so this format has a text for true and none for
    // false.
    EXPECT_EQ(booleans[4], Entry("OK", "OK;"));
    const std::vector<std::string> dateTimes = DisplayFormatList(TFormatDataType::DateTime);
    ASSERT_EQ(dateTimes.size(), 9u) << "its own entry, then the dates";
    EXPECT_EQ(dateTimes[0], Entry("04.03.02 13:30:55", "dd/mm/yy h:nn:ss"));
    EXPECT_EQ(dateTimes[6], Entry("4. März 2002", "d. mmmm yyyy"));
    // The four numeric types share one list, checked by its length and its first and last entries.
    for (TFormatDataType numeric : {TFormatDataType::Integer, TFormatDataType::Double, TFormatDataType::Currency,
                                    TFormatDataType::LongInteger}) {
        const std::vector<std::string> numbers = DisplayFormatList(numeric);
        ASSERT_EQ(numbers.size(), 12u);
        EXPECT_EQ(numbers[0], Entry("Std, Min Standard", "hn"));
        EXPECT_EQ(numbers[11], Entry("-1234.40 %", "0.00 %"));
    }
    EXPECT_EQ(DisplayFormatList(TFormatDataType::Time).size(), 2u);
    // A type without formats yields an empty list rather than an error.
    EXPECT_TRUE(DisplayFormatList(TFormatDataType::Other).empty());
}

}  // namespace
}  // namespace kalmor::test
