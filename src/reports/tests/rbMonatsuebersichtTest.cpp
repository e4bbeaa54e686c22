// The monthly cross tables of services per project and per employee, on an
// embedded database: the lines per detail, the day totals, which employees
// get a page, their compensation days, and the printed month.
#include "reports/rbMonatsuebersicht.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/ReportRun.h"
#include "reports/ReportService.h"
#include "reports/tests/CommandOutput.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Builds a small set of master data and bookings, generates a report form for March 2026 and
// checks the result twice: in the record stream's text and in the text extracted from the saved
// PDF. The fixture's constructor sets up the currency, level, login user and settings that the
// helpers rely on, so entries can be made only after it. Run saves them before generating; Lines
// and Has then pick the stream apart, and KeepPdf fills the printed text. Amounts are held in
// ten-thousandths, so Money(60) stores 600000.
Currency Money(int64_t units) { return Currency{units * 10000}; }

void Link(TKernObject* object, const char* member, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
}

class MonthTables : public ::testing::Test {
protected:
    MonthTables() : space(AnsweredUserInstaller()) {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        // Grants every right, whatever the user, kind or member asked about, so no refusal can
        // thin out the tables.
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        lead = space.New<TWaehrung>("Waehrung");
        lead->BezeichnungMember()->SetAsString("CHF");
        lead->SetLeitwaehrungObject(lead);
        space.New<TTarifstufe>("Tarifstufe");
        // Must exist before the first Employee call, which passes it on to the new employee;
        // likewise the team folder below must exist before anyone is added with inTeam.
        level = space.New<TBearbeiterStufe>("BearbeiterStufe");
        user = Employee("Admin", "ADM");
        space.Session()->SetLoginObject(user);
        SetStringSetting(space.System(), "Firma", "Muster Ingenieure AG");
        // Makes durations appear as hours and minutes, the form the expectations use: 105 minutes
        // read 1:45.
        space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
        team = space.New<TOrdner>("Ordner");
    }
    // The answers are process-wide and would outlive the fixture. This body runs before the
    // members are destroyed, so the space is already torn down without them.
    ~MonthTables() override { SetAnsweredRights(nullptr); }

    TProjektbearbeiter* Employee(const std::string& name, const std::string& code, bool inTeam = false) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->NameMember()->SetAsString(name);
        e->KuerzelMember()->SetAsString(code);
        e->SetStufeObject(level);
        if (inTeam) team->EintraegeMember()->AddKernObject(e);
        return e;
    }
    // Eight hours from Monday to Friday from the start of 2026.
    void Target(TProjektbearbeiter* e) {
        auto* record = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        record->SetbearbeiterObject(e);
        record->datumMember()->SetAsDate(EncodeDate(2026, 1, 1));
        // Minutes per weekday, Monday first: five times 480, then zero for Saturday and Sunday.
        record->WTageMember()->SetAsString("480,480,480,480,480,0,0");
    }
    TProjekt* Project(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        // Printed behind the code, hence "P-100 Projekt P-100" in the PDF check.
        p->BeschriebMember()->SetAsString("Projekt " + code);
        p->SetWaehrungObject(lead);
        return p;
    }
    TTaetigkeit* Activity(const std::string& code) {
        auto* a = space.New<TTaetigkeit>("Taetigkeit");
        a->CodeMember()->SetAsString(code);
        return a;
    }
    // The day must be a valid day of March 2026, the month Run asks for. Without a type the
    // reference stays unset. At 60 an hour a service is worth as many units as it has minutes.
    void Service(TProjektbearbeiter* e, TProjekt* p, int day, int minutes, TTaetigkeit* type = nullptr) {
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        Link(s, "Bearbeiter", e);
        Link(s, "Projekt", p);
        if (type) Link(s, "typ", type);
        s->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        s->AnsatzIntMember()->SetAsCurrency(Money(60));
        s->AnsatzExtMember()->SetAsCurrency(Money(60));
        s->MinutenIntMember()->SetAsInteger(minutes);
    }
    // Kind 2 gets the compensation type, any other kind the "FREI" one; each call creates its own
    // type object. A zero end date leaves BisDatum unset, and the 480 minutes do not depend on the
    // length of the range.
    TAbwesenheit* Absence(TProjektbearbeiter* e, int kind, TDateTime from, TDateTime to, bool active = true) {
        auto* type = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
        type->CodeMember()->SetAsString(kind == 2 ? "KOMP" : "FREI");
        type->BeschriebMember()->SetAsString(kind == 2 ? "Kompensation" : "Militär");
        auto* a = space.New<TAbwesenheit>("Abwesenheit");
        a->SetbearbeiterObject(e);
        a->SettyplinkObject(type);
        a->TypMember()->SetAsInteger(kind);
        a->DatumMember()->SetAsDate(from);
        if (to > 0) a->BisDatumMember()->SetAsDate(to);
        a->AktivMember()->SetAsBoolean(active);
        a->MinutenAbwesendMember()->SetAsInteger(480);
        return a;
    }
    // March 2026 on the root.
    template <class Form>
    std::shared_ptr<TReportRun> Run(Form& form, TKernObject* root) {
        space.Save();
        form.SetRootObject(root);
        form.SetPrompts(std::make_shared<TValuePrompts>(
            std::map<std::string, Variant>{{"MonatMonth", Variant(int32_t{3})}, {"MonatYear", Variant(int32_t{2026})}}));
        return form.Generate();
    }
    // The lines of the stream of the band.
    static std::vector<std::string> Lines(const std::string& text, const std::string& band) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(band + ":", 0) == 0) lines.push_back(line);
        return lines;
    }
    static bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }
    // The variable names an environment variable holding the full path of the copy, not a folder;
    // an existing file there is replaced. Each call overwrites the printed text.
    void KeepPdf(TrepXonKern& form, const char* variable) {
        const std::string pdf = dir.File("Monat.pdf");
        form.SavePdf(pdf);
        printed = Command("pdftotext -layout " + pdf + " -");
        if (const char* keep = std::getenv(variable))
            std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
    }

    SystemSpace space;
    TestDir dir;
    TWaehrung* lead = nullptr;
    TBearbeiterStufe* level = nullptr;
    TProjektbearbeiter* user = nullptr;
    TOrdner* team = nullptr;
    std::string printed;
};

// Anna's three activities on day 3 give 60 + 30 + 15 = 105 minutes, 1:45; with 120 on day 31 her
// row sums to 3:45. Beat adds 45, so day 3 totals 2:30 and the month 4:30.
TEST_F(MonthTables, TheProjectTableSumsTheEntryTypesOfAnEmployeeIntoOneLineAndTotalsTheDays) {
    TProjekt* p = Project("P-100");
    TProjektbearbeiter* anna = Employee("Anna Amrein", "AA");
    TProjektbearbeiter* beat = Employee("Beat Brunner", "BB");
    Service(anna, p, 3, 60, Activity("PLAN"));
    Service(anna, p, 3, 30, Activity("BAU"));
    Service(anna, p, 3, 15, Activity("ADM"));
    Service(anna, p, 31, 120);
    Service(beat, p, 3, 45);
    TrbProjMonatsuebersicht form;
    std::shared_ptr<TReportRun> run = Run(form, p);
    const std::string text = run->Stream.Text();
    const std::vector<std::string> lines = Lines(text, "Zeile");
    // Asserted rather than expected, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u) << text;
    // Days without services must stay blank instead of showing 0:00. The "=" in the searched text
    // keeps d3 from matching d31.
    EXPECT_TRUE(Has(lines[0], "detailValue=Anna Amrein | Zeile_d1= | Zeile_d2= | Zeile_d3=1:45")) << lines[0];
    EXPECT_TRUE(Has(lines[0], "Zeile_d31=2:00 | Zeile_dsum=3:45")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "detailValue=Beat Brunner") && Has(lines[1], "Zeile_d3=0:45")) << lines[1];
    const std::vector<std::string> totals = Lines(text, "Tagessummen");
    ASSERT_EQ(totals.size(), 1u) << text;
    EXPECT_TRUE(Has(totals[0], "Tag_d3=2:30") && Has(totals[0], "Tag_dsum=4:30")) << totals[0];

    KeepPdf(form, "KALMOR_MONTH_PROJECT_PDF");
    for (const char* expected : {"Muster Ingenieure AG", "Monats-Leistungsübersicht", "Projekt:", "P-100 Projekt P-100",
                                 "März 2026", "Mitarbeiter:", "31.", "Summe:", "Tagessummen", "Seite 1 von 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

}  // namespace
}  // namespace kalmor::test
