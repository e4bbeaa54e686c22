// The plain list and detail reports over a small object space: what each
// prints (record stream and PDF text).
#include "reports/lists/MasterDataLists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/ReportLabelHooks.h"
#include "binding/KernStringPack.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernValueSet.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// The tests build objects in the space of r, run a report over one root object and then check the
// run in two ways: its record stream shows order and label values, the text taken back from the
// PDF shows what reaches the page. Objects must be complete before Run, since the report is
// printed within that call.
struct SimpleLists : ::testing::Test {
    ReportSpace r;
    TestDir dir;

    void SetUp() override { InstallReportLabelHooks(); }

    // T only sets the static type of the result; className alone decides which object is created.
    // The cast is unchecked, so the two must agree, as in Make<TFirma>("Firma"). Values go in as
    // strings in representation 1, which works only for members that are direct elements; a
    // reference has to be set with Link.
    template <class T = TKernObject>
    T* Make(const std::string& className, std::initializer_list<std::pair<const char*, std::string>> values = {}) {
        TKernObject* object = r.space.System()->CreateNewObjectByExpressionName(className);
        for (const auto& [member, value] : values)
            static_cast<TKernDirectElement*>(object->MemberByName(member))->SetStringRepresentation(1, value);
        return static_cast<T*>(object);
    }
    // The cast is unchecked: member must name a single reference. A multi-link such as a folder's
    // entries is filled through AddKernObject instead, see Folder.
    static void Link(TKernObject* from, const char* member, TKernObject* to) {
        static_cast<TKernObjectReference*>(from->MemberByName(member))->SetKernObject(to);
    }
    // Entries are added in the order given, so a test can hand them over unsorted and see whether
    // the report orders them.
    TOrdner* Folder(std::initializer_list<TKernObject*> entries) {
        auto* folder = r.space.New<TOrdner>("Ordner");
        for (TKernObject* entry : entries) folder->EintraegeMember()->AddKernObject(entry);
        return folder;
    }
    // The prompts object stays empty, so no values are supplied to the run in advance. The result
    // can be null, which is why the tests assert it before they read the stream or the pages.
    std::unique_ptr<TReportRun> Run(const std::string& name, TKernObject* root) {
        TValuePrompts prompts;
        return RunReport(name, nullptr, root, prompts);
    }
    // Needs the pdftotext tool on the machine; the final "-" sends its text to standard output
    // instead of a file. The name becomes the file name, so two runs in one test need different
    // names to keep both files.
    std::string Pdf(const TReportRun& run, const std::string& name) {
        const std::string pdf = dir.File(name + ".pdf");
        WritePdf(run.Pages, pdf, run.Title);
        // With the variable set, a copy outlives the test directory for viewing. The named
        // directory must already exist, as copy_file does not create it; overwriting lets the
        // tests run again over earlier copies.
        if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
            std::filesystem::copy_file(pdf, std::string(keep) + "/" + name + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        return Command("pdftotext -layout " + pdf + " -");
    }
};

TEST_F(SimpleLists, TheServiceListPrintsOnlyTheServicesOfAMixedFolderByDateWithTheirTotal) {
    InstallReportService();
    SetStringSetting(r.space.System(), "Firma", "Muster AG");
    // The later service goes into the folder first and the expense between the two, so "Beratung"
    // before "Entwurf" in the stream can only come from the report's own ordering.
    auto* late = r.Service("Entwurf", "A", 0, 20);
    auto* early = r.Service("Beratung", "A", 0, 3);
    late->MinutenIntMember()->SetAsInteger(90);
    early->MinutenIntMember()->SetAsInteger(45);
    TOrdner* folder = Folder({late, Make("OffeneSpesen", {{"text", "Bahn"}}), early});

    std::unique_ptr<TReportRun> run = Run("REPLEISTUNGLIST", folder);
    ASSERT_TRUE(run);
    const std::string records = run->Stream.Text();
    const size_t first = records.find("Beratung");
    const size_t second = records.find("Entwurf");
    ASSERT_NE(first, std::string::npos) << records;
    ASSERT_NE(second, std::string::npos) << records;
    EXPECT_LT(first, second) << records;
    // "Bahn" is the text of the expense entry, so its absence shows that the entry was left out
    // rather than printed with blank service fields.
    EXPECT_EQ(records.find("Bahn"), std::string::npos) << records;

    const std::string printed = Pdf(*run, "Leistungsliste");
    for (const char* expected : {"Muster AG", "Leistungsübersicht", "Projektcode:", "Tätigkeit:", "Honorar:", "Total:", "Seite 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

TEST_F(SimpleLists, AContactInTheAddressListShowsItsCompanyAndItsPerson) {
    InstallReportService();
    auto* firma = Make<TFirma>("Firma", {{"name", "Muster AG"}});
    auto* person = Make<TPerson>("Person", {{"name", "Meier"}, {"vorname", "Anna"}});
    // The contact gets no name of its own. Both strings checked below can therefore reach the page
    // only through the two links, and "Anna Meier" also fixes the order of first and last name.
    auto* kontakt = Make<TKontakt>("Kontakt");
    Link(kontakt, "firma", firma);
    Link(kontakt, "person", person);
    std::unique_ptr<TReportRun> run = Run("REPADRESSENLIST", Folder({kontakt}));
    ASSERT_TRUE(run);
    const std::string printed = Pdf(*run, "Adressen");
    EXPECT_NE(printed.find("Muster AG"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Anna Meier"), std::string::npos) << printed;
}

TEST_F(SimpleLists, TheAddressSheetShowsTheFieldsOfTheAddressesClass) {
    InstallReportService();
    struct Case {
        const char* className;
        const char* shown;
        const char* hidden;
    };
    // The two cases mirror each other: the caption one class must show is the one the other must
    // hide. A report that printed both captions, or neither, would fail.
    for (const Case& c : {Case{"Firma", "MWSt-Nr.:", "AHV-Nr.:"}, Case{"Person", "AHV-Nr.:", "MWSt-Nr.:"}}) {
        TKernObject* address = Make(c.className, {{"name", "Beispiel"}});
        std::unique_ptr<TReportRun> run = Run("REPADRESSENDETAIL", address);
        ASSERT_TRUE(run) << c.className;
        // The class name in the file name keeps the second sheet from replacing the first.
        const std::string printed = Pdf(*run, std::string("Adresse") + c.className);
        EXPECT_NE(printed.find(c.shown), std::string::npos) << c.className << "\n" << printed;
        EXPECT_EQ(printed.find(c.hidden), std::string::npos) << c.className << "\n" << printed;
        EXPECT_NE(printed.find("Übersicht Einzeladresse"), std::string::npos) << printed;
    }
}

TEST_F(SimpleLists, AnExpenseTypeIsMarkedUnderTheProjectTypesItsListNames) {
    InstallReportService();
    auto* type = Make<TSpesentyp>("Spesentyp", {{"code", "BA"}, {"text", "Bahn"}});
    // A productive project type (kind 0) and the product type (kind 2).
    auto* auftrag = Make<TProjektTyp>("ProjektTyp");
    static_cast<TBABoolean*>(auftrag->MemberByName("produktiv"))->SetAsBoolean(true);
    auto* produkt = Make<TProjektTyp>("ProjektTyp");
    static_cast<TKernDirectElement*>(produkt->MemberByName("eintragID"))->SetStringRepresentation(1, "ProjekttypProdukt");
    // Each link object joins the one expense type to one project type, so the type ends up with
    // two project types and none of kind 1.
    for (TProjektTyp* projectType : {auftrag, produkt}) {
        auto* link = Make<TProjekttypSpesentypLink>("ProjekttypSpesentypLink");
        link->SetspesentypObject(type);
        link->SetprojekttypObject(projectType);
    }
    // Checks the derived list before the report runs, so a wrong list is told apart from wrong
    // printing.
    ASSERT_EQ(TKernAsStringRenderer().DefaultGetAsStringAndSubscribe(type, 1, "projektTypen", nullptr), "0,2");
    std::unique_ptr<TReportRun> run = Run("REPSPESTYPLIST", Folder({type}));
    ASSERT_TRUE(run);
    const std::string records = run->Stream.Text();
    // Kind k is marked in label 3 + k: the list "0,2" gives an x in lbl3 and lbl5, while lbl4, for
    // kind 1, stays empty.
    EXPECT_NE(records.find("lbl3=x | lbl4= | lbl5=x"), std::string::npos) << records;
    const std::string printed = Pdf(*run, "Spesentypen");
    for (const char* expected : {"Übersicht Spesentypen", "Projekttypen:", "Buchhaltung:", "Bahn"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

TEST_F(SimpleLists, ThePhaseOverviewOfAProjectWithoutPhasesPrintsOnlyTheProject) {
    InstallReportService();
    auto* project = Make<TProjekt>("Projekt", {{"code", "P-7"}});
    // Both reports run over the same project, which has a code but no phases: the code must still
    // print, while the captions that belong to phases and their totals must not.
    for (const char* name : {"REPPROJEKTPHASEN", "REPPOMPROJEKTPHASEN"}) {
        std::unique_ptr<TReportRun> run = Run(name, project);
        ASSERT_TRUE(run) << name;
        const std::string printed = Pdf(*run, name);
        EXPECT_NE(printed.find("P-7"), std::string::npos) << printed;
        for (const char* absent : {"Kostendach:", "Totale:"})
            EXPECT_EQ(printed.find(absent), std::string::npos) << name << " " << absent << "\n" << printed;
    }
}

}  // namespace
}  // namespace kalmor::test
