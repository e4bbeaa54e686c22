// The invoice documents and the project summary on an embedded database:
// a script prints an invoice's letter and payment form into PDF files
// through xonapp.executereport, a script (also one an automation client
// runs) hands a report its period, and the summary reads its services,
// expenses and advances from the database in batches of projects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "automation/rpc/KalmorApp.h"
#include "automation/rpc/KernComRpc.h"
#include "automation/tests/PyXonKernSupport.h"
#include "automation/tests/RpcTestClient.h"
#include "business/common/glbProjekt.h"
#include "business/BusinessClasses.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "reports/service/ReportService.h"
#include "reports/projects/DesignableProjectSums.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Currency counts in ten-thousandths, hence the factor 100: Chf(15000) is 150.00 and is held as
// 1500000.
Currency Chf(int64_t hundredths) { return Currency::FromScaled(hundredths * 100); }

// The cast is not tested at run time, so the member named must be a reference to a single object,
// such as "Projekt" or "Bearbeiter".
void Set(TKernObject* object, const char* member, TKernObject* value) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(value);
}

// Lets pdftotext write to its standard output ("-") and collects that through a pipe. The -layout
// switch keeps words that stand on one line of the page together, which searches such as "8002
// Zürich" need. If the pipe cannot be opened the text is empty, and the searches in it then fail.
// The unique_ptr closes the pipe on every way out.
std::string PdfText(const std::string& pdf) {
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdftotext -layout " + pdf + " -").c_str(), "r"), pclose);
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
    return text;
}

// Adds to the script space the master data that projects and services refer to: one currency, one
// productive project type and a named user with a level. The helpers only create and fill objects;
// a test calls Save itself before it needs them in the database.
class InvoiceReports : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        chf = space->New<TWaehrung>("Waehrung");
        // The currency is its own Leitwaehrung, so the tests get by with this single one.
        chf->SetLeitwaehrungObject(chf);
        chf->BezeichnungMember()->SetAsString("CHF");
        space->New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space->New<TBearbeiterStufe>("BearbeiterStufe"));
        user->NameMember()->SetAsString("Meier");
        // The entry date lies well before the dates of the services, which are all in 2026.
        user->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        productive = space->New<TProjektTyp>("ProjektTyp");
        productive->ProduktivMember()->SetAsBoolean(true);
    }
    // Each project gets the shared currency and the productive type, so the projects of a test
    // differ only by their code.
    TProjekt* Project(const std::string& code) {
        auto* p = space->New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(chf);
        p->SettypObject(productive);
        return p;
    }
    // The address of the entry, written in three lines by its layout.
    static void Place(TAdresseintrag* entry, const std::string& street, const std::string& zip, const std::string& town) {
        // Fills the address the entry already has instead of making one, so the entry must come
        // with a default address. For the customer below the layout gives "Beispiel GmbH",
        // "Seestrasse 12" and "8002 Zürich".
        TAdresse* address = entry->DefaultAdresseObject()->AdresseObject();
        address->AdresseMember()->SetAsString(street);
        address->PlzMember()->SetAsString(zip);
        address->OrtMember()->SetAsString(town);
        entry->DefaultAdresseObject()->AdressLayoutMember()->SetAsString("%name%\r\n%adresse%\r\n%plz% %ort%");
    }
    // Enters work done on a day of March 2026. The internal and external rate are both 150.00 an
    // hour, so the value follows from the minutes alone: 90 minutes are worth 225.00.
    TOffeneLeistung* Service(TProjekt* projekt, const std::string& what, int day, int32_t minutes, TRechnung* invoice) {
        auto* s = space->New<TOffeneLeistung>("OffeneLeistung");
        Set(s, "Projekt", projekt);
        Set(s, "Bearbeiter", user);
        s->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        s->TextMember()->SetAsString(what);
        s->AnsatzExtMember()->SetAsCurrency(Chf(15000));
        s->AnsatzIntMember()->SetAsCurrency(Chf(15000));
        // Rates and minutes have to be set before the stored value is copied below, because that
        // copy is taken once and does not follow later changes made here.
        s->MinutenIntMember()->SetAsInteger(minutes);
        // The stored value the database sums (kept by the business layer
        // when a service is entered through a form).
        s->sqlWertExtMember()->SetAsCurrency(s->WertExtMember()->GetAsCurrency());
        // Without an invoice the service stays open, as the summary test uses it.
        if (invoice) Set(s, "Rechnung", invoice);
        return s;
    }

    TWaehrung* chf = nullptr;
    TProjektTyp* productive = nullptr;
};

// Follows an invoice from its data to the printed page: two services of one project are billed to
// a customer, a script prints both documents, and their text is read back out of the PDF files.
TEST_F(InvoiceReports, AScriptPrintsTheLetterAndThePaymentFormOfAnInvoice) {
    InstallReportService();
    auto* customer = space->New<TFirma>("Firma");
    customer->NameMember()->SetAsString("Beispiel GmbH");
    Place(customer, "Seestrasse 12", "8002", "Zürich");
    auto* company = space->New<TFirma>("Firma");
    company->NameMember()->SetAsString("Muster Treuhand AG");
    Place(company, "Bahnhofstrasse 1", "3011", "Bern");
    space->Save();
    auto* setting = space->New<TObjectProperty>("ObjectProperty");
    // The property "Firma" points at the company that issues the invoice. Nothing else here links
    // the company to the invoice, yet its name and address are expected in the letter.
    setting->PropertyNameMember()->SetAsString("Firma");
    setting->SetObject(company);
    TProjekt* projekt = Project("P-100");
    projekt->BetreffendMember()->SetAsString("Umbau Lager Ost");
    auto* invoice = space->New<TRechnung>("Rechnung");
    invoice->SetProjektObject(projekt);
    invoice->NummerMember()->SetAsString("2026-017");
    invoice->DatumMember()->SetAsDate(EncodeDate(2026, 3, 31));
    invoice->SetxRechnungsadresseObject(customer);
    Service(projekt, "Bestandesaufnahme vor Ort", 3, 90, invoice);
    // Together with the 90 minutes above this makes 330 minutes, or 5.5 hours at 150.00: the
    // 825.00 looked for in the letter.
    Service(projekt, "Planung Regalsystem", 10, 240, invoice);
    space->Save();
    const std::string addressText = invoice->RechnungsAdressTextMember()->GetAsString();
    // Tested before printing, so that a missing customer address shows up as a fault of the data
    // and not of the report.
    ASSERT_NE(addressText.find("Beispiel GmbH"), std::string::npos) << addressText;

    TestDir dir;
    // Makes the invoice known to the script under the name rechnung.
    Bind("rechnung", invoice);
    const std::string letter = dir.File("rechnung.pdf"), slip = dir.File("einzahlungsschein.pdf");
    Exec("import xonapp\n"
         "xonapp.executereport(rechnung, None, 'rbrechnungrechts', saveAs='" + letter + "')\n"
         "xonapp.executereport(rechnung, None, 'RBVESRBASE', saveAs='" + slip + "')\n");
    // When the variable names an existing directory, both files are also copied there for viewing,
    // as script-rechnung.pdf and script-einzahlungsschein.pdf; copies from an earlier run are
    // replaced.
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        for (const std::string& pdf : {letter, slip})
            std::filesystem::copy_file(pdf, std::string(keep) + "/script-" + std::filesystem::path(pdf).filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    const std::string text = PdfText(letter);
    // "Bern, " with its comma is not met by the address line "3011 Bern", so it needs a second
    // place in the letter that names the town.
    for (const char* expected : {"Muster Treuhand AG", "Bahnhofstrasse 1", "Bern, ", "Beispiel GmbH", "Seestrasse 12", "8002 Zürich", "Rechnung Nr.", "2026-017",
                                 "Bestandesaufnahme vor Ort", "Planung Regalsystem", "Leistungen", "825.00", "Total",
                                 "Total Leistungen", "Seite 1 von 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const std::string coding = invoice->VESRKodierzeileMember()->GetAsString();
    // An empty coding line would be found in any text, so the search below would prove nothing
    // without this check.
    ASSERT_FALSE(coding.empty());
    const std::string slipText = PdfText(slip);
    // The amount is looked for as "825" only, so the check does not depend on how the form sets
    // the decimals.
    for (const std::string& expected : {std::string("Muster Treuhand AG"), std::string("Beispiel GmbH"), std::string("825"), coding})
        EXPECT_NE(slipText.find(expected), std::string::npos) << expected << "\n" << slipText;
}

// A script hands the report its period; without one the report prints its
// default (up to today); a bad value is refused before anything is printed.
TEST_F(InvoiceReports, AScriptGivesTheReportItsPeriodAndABadValueIsRefusedBeforeThePrint) {
    // The expected texts write dates as day.month.year, in the report as well as in the error
    // messages, so the format is fixed first.
    SetFormatSettings(SwissGermanFormatSettings());
    InstallReportService();
    TProjekt* projekt = Project("P-200");
    space->Save();
    Bind("projekt", projekt);
    TestDir dir;
    const std::string pdf = dir.File("rekap.pdf");
    // The closing bracket is left off on purpose: each use below adds either ")" or further
    // arguments and then the bracket.
    const std::string run = "xonapp.executereport(projekt, None, 'REPPROJREKAPBUCHUNG', saveAs='" + pdf + "'";
    // The start is given as a date and the end as a datetime, so both kinds are shown to be
    // accepted.
    Exec("import xonapp, datetime\n" + run +
         ", start=datetime.date(2026, 3, 1), end=datetime.datetime(2026, 3, 31), openInvoices=True)\n");
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("01.03.2026 - 31.03.2026"), std::string::npos) << text;
    // The import of the first script still holds, so the call alone is enough. It prints over the
    // same file.
    Exec(run + ")\n");
    text = PdfText(pdf);
    EXPECT_NE(text.find(" - " + DateToStr(Today())), std::string::npos) << text;
    // The period of the first call must not carry over into a call that names none.
    EXPECT_EQ(text.find("01.03.2026"), std::string::npos) << text;

    // The file of the last print has to go, or the checks below that nothing was printed would
    // find it.
    std::filesystem::remove(pdf);
    // Each row holds the arguments to add and the message they must raise. The cases cover a text
    // instead of a date, a start after its end, a month just above the range, a year given as
    // text, a number instead of a yes or no, and a project type that does not exist.
    for (const auto& [values, error] : std::vector<std::pair<std::string, std::string>>{
             {"start='1.3.2026'", "Der Berichtparameter start verlangt ein Datum."},
             {"start=datetime.date(2026, 4, 1), end=datetime.date(2026, 3, 31)",
              "Der Berichtparameter start (01.04.2026) liegt nach end (31.03.2026)."},
             {"month=13", "Der Berichtparameter month verlangt einen Monat von 1 bis 12."},
             {"year='2026'", "Der Berichtparameter year verlangt ein Jahr von 1900 bis 2899."},
             {"openInvoices=1", "Der Berichtparameter openInvoices verlangt ja oder nein."},
             {"projectType=987654", "Der Berichtparameter projectType: kein Projekttyp hat die Nummer 987654."}}) {
        SCOPED_TRACE(values);
        EXPECT_EQ(ErrorOf(run + ", " + values + ")"), "RuntimeError: " + error);
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

// An automation client runs the report with its period through a script of
// ScriptExecute; a bad value fails the call and prints nothing.
TEST_F(InvoiceReports, AnAutomationClientRunsTheReportWithItsPeriodThroughAScript) {
    SetFormatSettings(SwissGermanFormatSettings());
    InstallReportService();
    TProjekt* projekt = Project("P-300");
    space->Save();
    TestDir dir;
    // Set before the server starts, so that what it places in the runtime directory lands in the
    // test directory and not in that of the user's session.
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path());
    glbProjekt::SetCommandLine({});
    ASSERT_TRUE(StartComServer(true, "/opt/Kalmor Programm/kalmor"));
    TComRpcServer& server = *ComServerListener();
    {
        // The client lives in a block of its own, so it is gone before StopComServer runs.
        RpcTestClient client(server.SocketPath());
        const nlohmann::json created = client.Request(server, "create", {{"progid", "Kalmor.App"}});
        // The handle in the answer stands for the created application object; the calls below name
        // their target by it.
        const int64_t app = created["result"]["handle"].get<int64_t>();
        const std::string pdf = dir.File("rekap.pdf");
        // Builds a complete script around the report's arguments. The first line "#" marks it as
        // Python. The project is fetched by its id, because no object is bound to a name for this
        // script.
        const auto script = [&](const std::string& values) {
            return "#\nimport xonapp, datetime\n"
                   "p = xonapp.getobjectbyid('" + projekt->GetId()->AsString() + "')\n"
                   "xonapp.executereport(p, None, 'REPPROJREKAPBUCHUNG', saveAs='" + pdf + "', " + values + ")\n";
        };
        nlohmann::json answer = client.Invoke(
            server, app, "ScriptExecute",
            nlohmann::json::array({RpcTestClient::BStr(script("start=datetime.date(2026, 5, 1), end=datetime.date(2026, 5, 31)")),
                                   RpcTestClient::Nil()}));
        // A failed call comes back as an answer with an "error" entry, so this is tested before
        // the file is read.
        ASSERT_FALSE(answer.contains("error")) << answer.dump();
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("01.05.2026 - 31.05.2026"), std::string::npos) << text;

        // Removed for the same reason as in the test before: the file's absence is the proof that
        // the bad call printed nothing.
        std::filesystem::remove(pdf);
        // Month 0 lies just below the range of 1 to 12, the other end from the 13 tried above.
        answer = client.Invoke(server, app, "ScriptExecute",
                               nlohmann::json::array({RpcTestClient::BStr(script("month=0")), RpcTestClient::Nil()}));
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        // Only a part of the message is compared, so text placed around it on its way to the
        // client does no harm.
        EXPECT_NE(answer["error"]["message"].get<std::string>().find(
                      "Der Berichtparameter month verlangt einen Monat von 1 bis 12."),
                  std::string::npos)
            << answer.dump();
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    StopComServer();
    glbProjekt::SetCommandLine({});
}

// Gives figures to the first and the last of many projects only, runs the summary for March 2026
// and adds up its rows per project. A batch that was skipped or read twice would show in the sums
// of one of the two.
TEST_F(InvoiceReports, TheSummaryReadsTheDatabaseInBatchesOfProjects) {
    // 201 projects: the first and the last fall into different batches.
    std::vector<TProjekt*> projects;
    for (int i = 0; i < 201; ++i) projects.push_back(Project("P" + std::to_string(1000 + i)));
    TProjekt* first = projects.front();
    TProjekt* last = projects.back();
    TOffeneLeistung* a1 = Service(first, "Aufnahme", 3, 60, nullptr);
    TOffeneLeistung* a2 = Service(first, "Aufnahme", 4, 60, nullptr);
    TOffeneLeistung* bericht = Service(last, "Bericht", 5, 120, nullptr);
    // Created for 30 March and then moved to 2 April, outside the period. If it were counted, the
    // last project would show 180 minutes instead of 120.
    Service(last, "Ausserhalb", 30, 60, nullptr)->DatumMember()->SetAsDate(EncodeDate(2026, 4, 2));
    auto* expense = space->New<TOffeneSpesen>("OffeneSpesen");
    Set(expense, "Projekt", last);
    Set(expense, "Bearbeiter", user);
    expense->DatumMember()->SetAsDate(EncodeDate(2026, 3, 6));
    expense->AnzahlMember()->SetAsCurrency(Chf(4500));
    auto* advance = space->New<TVorschuss>("Vorschuss");
    advance->AutoAufRechnungMember()->SetAsBoolean(false);
    advance->SetProjektObject(first);
    advance->IsNettoMember()->SetAsBoolean(true);
    advance->BetragMember()->SetAsCurrency(Chf(100000));
    // The advance is dated before the period, yet its full 1000.00 is expected in the sum below.
    advance->DatumMember()->SetAsDate(EncodeDate(2025, 12, 1));
    // Only advances with an advance invoice count.
    auto* advanceInvoice = space->New<TRechnung>("Rechnung");
    advanceInvoice->SetProjektObject(first);
    advance->SetvorschussRechnungObject(advanceInvoice);
    // The summary reads its figures from the database, so everything has to be saved before
    // CalcDetails.
    space->Save();

    SetClock([] { return EncodeDate(2026, 3, 20) + 0.5; });  // the period: March 2026
    TrbProjektSum sum;
    // The default period is taken from the clock, so the clock must be set before this call. It is
    // given back after CalcDetails, so that later tests see the real time.
    sum.SetDefaultParameters();
    sum.CalcDetails(projects);
    SetClock({});
    struct Sums {
        Currency wertExt{}, minutes{}, spesen{}, vorschuss{};
    };
    // A project may have several detail rows, so the figures are added up per project object,
    // starting from zero.
    std::map<TKernObject*, Sums> by;
    const auto add = [](Currency& to, TBACurrency* m) { to = Currency::FromScaled(to.Scaled + m->GetAsCurrency().Scaled); };
    for (TReportDetail* row : sum.Details()) {
        Sums& s = by[row->obj1Member()->GetKernObject()];
        // The columns of a row carry the value of services in curr1, minutes in curr4, expenses in
        // curr5 and advances in curr11.
        add(s.wertExt, row->curr1Member());
        add(s.minutes, row->curr4Member());
        add(s.spesen, row->curr5Member());
        add(s.vorschuss, row->curr11Member());
    }
    // Of the 201 projects only the two with figures may have rows. This must stand before the
    // lookups below, since by[...] would add an entry for a project that is missing.
    ASSERT_EQ(by.size(), 2u);
    const Currency firstValue = Currency::FromScaled(a1->WertExtMember()->GetAsCurrency().Scaled +
                                                     a2->WertExtMember()->GetAsCurrency().Scaled);
    EXPECT_EQ(by[first].wertExt.Scaled, firstValue.Scaled);
    // Minutes are held in a currency field too: two services of 60 minutes make 120, written as
    // Chf(12000).
    EXPECT_EQ(by[first].minutes.Scaled, Chf(12000).Scaled);
    EXPECT_EQ(by[first].vorschuss.Scaled, Chf(100000).Scaled);
    // Only the service "Bericht" counts here; the one moved to April must be left out.
    EXPECT_EQ(by[last].wertExt.Scaled, bericht->WertExtMember()->GetAsCurrency().Scaled);
    EXPECT_EQ(by[last].minutes.Scaled, Chf(12000).Scaled);
    EXPECT_EQ(by[last].spesen.Scaled, expense->WertExtMember()->GetAsCurrency().Scaled);
    // The fixed 45.00 is checked beside the expense's own value, so an error shared by the member
    // and the summary would still show.
    EXPECT_EQ(by[last].spesen.Scaled, Chf(4500).Scaled);
}

}  // namespace
