// The report manager: names of registered report forms, the report
// language, Office report objects (template choice, placeholders, output
// names), the definitions offered for an object, the application types that
// may report, and the report object that a preview window holds.
#include "reports/service/ReportManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "business/common/glbProjekt.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/forms/BuiltInFormBases.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/OfficePackages.h"
#include "reports/tests/ReportSpace.h"
#include "reports/forms/DesignableReports.h"
#include "testing/base/Messages.h"
#include "testing/foundation/TestDir.h"

namespace kalmor {

// A list report of the addresses of a container, registered without a name.
class TrepTestAdressen : public TrepQorKernList {
    KERN_CLASS(TrepTestAdressen, TrepQorKernList)
public:
    // No title is set here, and a later test depends on that: without a definition the report is
    // then titled by its registered name, REPTESTADRESSEN.
    TrepTestAdressen() {
        TQRKernLabel& text = detailBand.AddLabel<TQRKernLabel>("text");
        text.SetExpression("text");
    }
};

// The services of a folder grouped by their reference, with the sum of
// each group and the total.
class TrepLeistungenGruppen : public TrepQorKernList {
    KERN_CLASS(TrepLeistungenGruppen, TrepQorKernList)
public:
    // Order matters in this constructor: the amount column must exist before the two sums refer to
    // it, and the group before the detail band and the footer are tied to it.
    TrepLeistungenGruppen() {
        TQRKernLabel& text = Column(detailBand, "text", "text", 10, 90, TLabelAlign::Left);
        (void)text;
        TQRKernLabel& betrag = Column(detailBand, "betrag", "xWertExt", 140, 40, TLabelAlign::Right);
        TxonQRGroup& group = theReport.NewGroup("Gruppe");
        // The value of this expression decides where a group ends. The PDF test adds its services
        // with equal references next to each other, so each reference forms one group.
        group.OCLExpression = "referenz";
        group.Height = 7;
        Column(group, "referenz", "referenz", 0, 90, TLabelAlign::Left).Style.Bold = true;
        // The group acts as the header band of the details, so its bold reference stands above the
        // services that share it.
        detailBand.SetHeaderBand(&group);
        TQRKernSimpleBand& footer = theReport.NewSimpleBand(TBandKind::GroupFooter, "Gruppenfuss");
        footer.Height = 8;
        group.FooterBand = &footer;
        // With reset on, the sum starts again after each footer: 0.10 + 0.20 + 0.30 prints 0.60
        // for the first group, and the second group prints 12.50 rather than 13.10.
        Sum(footer, "gruppe", betrag, true, "Zwischentotal");
        TQRKernSimpleBand& summary = theReport.NewSimpleBand(TBandKind::Summary, "Schluss");
        summary.Height = 8;
        // Without reset the same column adds up across the groups, so the end shows 0.60 + 12.50 =
        // 13.10.
        Sum(summary, "total", betrag, false, "Total");
    }
    // Adds a label bound to an expression and hands back a reference to it, so that the caller can
    // go on styling it or pass it to Sum as the column to add up.
    static TQRKernLabel& Column(TQRCustomBand& band, const char* name, const char* expression, double x, double width,
                                TLabelAlign align) {
        TQRKernLabel& l = band.AddLabel<TQRKernLabel>(name);
        l.SetExpression(expression);
        l.Style.X = x;
        l.Style.Width = width;
        l.Style.Align = align;
        return l;
    }
    // Builds a sum row from three labels: a line of height 0, the caption on the left, and the sum
    // one unit below the line. X 140 and width 40 repeat those of the amount column; if that
    // column moves, these must move with it.
    static void Sum(TQRCustomBand& band, const char* name, TQRKernLabel& of, bool reset, const char* caption) {
        TQRShape& line = band.AddLabel<TQRShape>();
        line.Style.X = 140;
        line.Style.Width = 40;
        line.Style.Height = 0;
        TQRKernLabel& text = band.AddLabel<TQRKernLabel>();
        text.Caption = caption;
        text.Style.X = 10;
        text.Style.Y = 1;
        TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(name);
        // The column is handed over by address, so it must be the label that sits in the form's
        // own band, not a copy.
        sum.SetKernLabel(&of);
        sum.ResetAfterPrint = reset;
        sum.Style.X = 140;
        sum.Style.Y = 1;
        sum.Style.Width = 40;
        sum.Style.Align = TLabelAlign::Right;
        sum.Style.Bold = true;
    }
};

// One project: its code in the detail band bound to the root.
class TrepProjektBlatt : public TrepQorKernSingle {
    KERN_CLASS(TrepProjektBlatt, TrepQorKernSingle)
public:
    TrepProjektBlatt() {
        SetTitle("Projektblatt");
        // Bound to the root handle with the expression self, the band yields the root object
        // itself, so a project prints exactly one detail line.
        bndDetail.SetKernHandle(&hdlRoot);
        bndDetail.Expression = "self";
        bndDetail.AddLabel<TQRKernLabel>("code").SetExpression("code");
    }
};

// A form of the base without a handle of its own.
class TrepOhneHandle : public TrepQorKern {
    // Nothing is overridden here, so creating a report from this form ends in the base's error
    // about GetFormKernHandle, which the last test expects.
    KERN_CLASS(TrepOhneHandle, TrepQorKern)
};

namespace test {
namespace {

// Turns a PDF into plain text through the external program pdftotext. The layout option keeps the
// arrangement of the page, so the order of words in the text can stand for their order on paper.
std::string PdfText(const std::string& pdf) { return Command("pdftotext -layout " + pdf + " -"); }

// Stands in for the interface language: it returns the code it was given, whatever index is asked
// for. Subscribers are dropped, so a later SetLanguage notifies nobody.
class FakeTranslation : public TTranslationMgr {
public:
    explicit FakeTranslation(std::string code) : code_(std::move(code)) {}
    void SetLanguage(const std::string& code, bool) override { code_ = code; }
    std::string GetLanguage(int) override { return code_; }
    std::string GetLanguageCode() override { return code_; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}

private:
    std::string code_;
};

// Googletest builds this fixture anew for each test, so objects and files do not carry over. The
// manager behind GetReportManager() lies outside it, which is why the tests register the forms
// they need themselves.
struct Reports : ::testing::Test {
    ReportSpace r;
    TestDir dir;

    // Creates the languages whose names Project and the Word documents later pass as text. The
    // members are fetched by name and cast without a check, so the types here must agree with the
    // model.
    void SetUp() override {
        for (const auto& [code, name] : {std::pair{1, "DE"}, {2, "FR"}, {3, "IT"}}) {
            TKernObject* language = r.space.System()->CreateNewObjectByExpressionName("Language");
            static_cast<TBAInteger*>(language->MemberByName("intValue"))->SetAsInteger(code);
            static_cast<TBAString*>(language->MemberByName("languageName"))->SetAsString(name);
        }
    }
    // The Office hooks live outside the fixture and may capture locals of a test, such as the list
    // of printed paths. Resetting them keeps the next test from calling into a finished one.
    void TearDown() override { SetOfficeReports({}); }

    // An empty language leaves the project's language link unset; otherwise the language is chosen
    // by its text, which must be one of those made in SetUp.
    TProjekt* Project(const std::string& code, const std::string& language) {
        auto* p = r.space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        if (!language.empty()) p->SpracheMember()->SetStringRepresentation(1, language);
        return p;
    }
    TOrdner* Folder() {
        auto* folder = r.space.New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString("Leistung");
        return folder;
    }
    // T must be the C++ class that belongs to className, because the cast is not checked. The
    // value is left for the caller to set.
    template <class T>
    T* Setting(const std::string& className, const std::string& name) {
        auto* setting = static_cast<T*>(r.space.System()->CreateNewObjectByExpressionName(className));
        setting->PropertyNameMember()->SetAsString(name);
        return setting;
    }
    // Replaces the whole set of Office hooks, so others set before are lost. The version is
    // captured by value since the parameter is gone when the hook runs. Call it before
    // TExtReport::Create, whose report carries the version.
    void OfficeVersion(double version) {
        TOfficeReports office;
        office.WordVersion = [version] { return version; };
        SetOfficeReports(office);
    }
};

TEST_F(Reports, FormsRegisteredWithoutANameAreFoundByTheirClassNameAndUnknownNamesRaise) {
    TReportManager manager;
    manager.RegisterReport(ReportFormClassOf<TrepTestAdressen>());
    manager.RegisterReport(ReportFormClassOf<TrbQorDefault>());
    // The name comes from the class name without its leading T, and case does not count: this
    // spelling and repTestAdressen below both find the form.
    EXPECT_TRUE(manager.IsRegistered("REPTESTADRESSEN"));

    auto* list = r.space.New<TBerichtIntern>("BerichtIntern");
    list->InternalNameMember()->SetAsString("repTestAdressen");
    list->BerichtNameMember()->SetAsString("Adressen");
    std::unique_ptr<TReport> report = manager.CreateReport(r.user, nullptr, list, false);
    auto* internal = dynamic_cast<TIntReport*>(report.get());
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->ReportForm->ClassName(), "TrepTestAdressen");
    // The form must point back to its report and its definition; the title comes from the
    // definition and reaches the form as its caption.
    EXPECT_EQ(internal->ReportForm->Report, internal);
    EXPECT_EQ(internal->ReportForm->Definition, list);
    EXPECT_EQ(internal->Title, "Adressen");
    EXPECT_EQ(internal->ReportForm->Caption(), "Adressen");

    auto* designable = r.space.New<TBerichtRb>("BerichtRb");
    // The assignment frees the first report, so internal dangles from here on. This definition
    // names no form and still gets TrbQorDefault, which therefore has to be registered.
    report = manager.CreateReport(r.user, nullptr, designable, false);
    EXPECT_EQ(static_cast<TIntReport*>(report.get())->ReportForm->ClassName(), "TrbQorDefault");

    // IsReportAvailable answers false for an unregistered name, while CreateReport raises and
    // quotes the name in capitals.
    list->InternalNameMember()->SetAsString("repNirgends");
    EXPECT_FALSE(manager.IsReportAvailable(list));
    EXPECT_EQ(MessageOf([&] { manager.CreateReport(r.user, nullptr, list, false); }),
              "Interner Report nicht registriert: REPNIRGENDS.");
    // A Word definition needs no registered form to count as available.
    EXPECT_TRUE(manager.IsReportAvailable(r.space.New<TBerichtWord>("BerichtWord")));
}

TEST_F(Reports, TheReportLanguageOfAGermanProjectIsDdUnderDdOrTheDefaultCountryDe) {
    GetReportManager().RegisterReport(ReportFormClassOf<TrbQorDefault>());
    TProjekt* project = Project("P-1", "DE");
    TProjekt* french = Project("P-2", "FR");
    auto* service = r.Service("a1", "A", 10);
    service->SetProjekt(project);
    auto* definition = r.space.New<TBerichtRb>("BerichtRb");
    auto* country = Setting<TStringProperty>("StringProperty", "DefaultCountry");
    struct Case {
        const char* interfaceLanguage;
        const char* defaultCountry;
        TKernObject* root;
        bool translate;
        // Expected result: the language followed by the jargon digit, which is 0 as long as no
        // Jargon setting exists.
        const char* code;
    };
    // A German project becomes DD if the interface is DD or the default country is DE; one of the
    // two is enough. With DE and CH neither holds and it stays DE. The French project stays FR
    // although both hold.
    const Case cases[] = {
        {"DD", "CH", project, true, "DD0"}, {"DE", "DE", project, true, "DD0"},
        {"DE", "CH", project, true, "DE0"}, {"DD", "DE", french, true, "FR0"},
        {"DD", "DE", service, true, "DD0"},  // a service reports in its project's language
        {"EN", "DE", project, false, "EN0"},  // without translation: the interface language
    };
    for (const Case& c : cases) {
        RegisterTranslationMgr(std::make_unique<FakeTranslation>(c.interfaceLanguage));
        country->PropertyValueMember()->SetAsString(c.defaultCountry);
        definition->TranslateFlagMember()->SetAsBoolean(c.translate);
        std::unique_ptr<TReport> report = GetReportManager().CreateReport(c.root, nullptr, definition, false);
        EXPECT_EQ(static_cast<TIntReport*>(report.get())->Language, c.code) << c.interfaceLanguage << c.defaultCountry;
    }
    // Builds on what the last case left behind: interface EN and translation off. The language
    // part is therefore EN, and jargon 1 turns EN0 into EN1.
    auto* jargon = Setting<TIntegerProperty>("IntegerProperty", "Jargon");
    jargon->PropertyValueMember()->SetAsInteger(1);
    std::unique_ptr<TReport> report = GetReportManager().CreateReport(project, nullptr, definition, false);
    EXPECT_EQ(static_cast<TIntReport*>(report.get())->Language, "EN1");
    // With the last argument true the report gets no language at all. The temporary report lives
    // to the end of the statement, long enough to read its member.
    EXPECT_EQ(static_cast<TIntReport*>(GetReportManager().CreateReport(project, nullptr, definition, true).get())
                  ->Language,
              "") << "made for the designer";
}

TEST_F(Reports, AnOfficeReportChoosesItsTemplateByLanguageAndJargonAndExpandsItsSavePattern) {
    // Read before any version hook is set, so this is the fallback value.
    EXPECT_EQ(TExtReport::Create(r.user, nullptr, nullptr)->OfficeVersion, 16) << "the OOXML formats";
    OfficeVersion(14);
    auto* word = r.space.New<TBerichtWord>("BerichtWord");
    // Documents that the new definition already has are detached first, so only the two made below
    // can be chosen. Clearing the link removes an entry from the list, which is why the loop keeps
    // taking index 0.
    TKernMultiLink* docs = word->DocsMember();
    while (docs->Count() > 0) static_cast<TBerichtWordDoc*>(docs->GetKernObject(0))->SetBerichtObject(nullptr);
    // Adds a template document to the definition. A negative jargon stands for a null member,
    // which leaves the document usable for a report of jargon 0, as the French one shows.
    const auto doc = [&](const char* language, int jargon, const char* path) {
        auto* d = r.space.New<TBerichtWordDoc>("BerichtWordDoc");
        d->SpracheMember()->SetStringRepresentation(1, language);
        if (jargon >= 0) d->JargonMember()->SetAsInteger(jargon);
        else d->JargonMember()->SetToNull();
        d->DocPfadMember()->SetAsString(path);
        d->SaveNameMember()->SetAsString("%code%_%betreff%");
        d->SetBerichtObject(word);
        return d;
    };
    // The leading backslash is deliberate input: the resolved path must still be
    // /vorlagen/offerte_de.dotx, with a single forward slash.
    TBerichtWordDoc* german = doc("DE", 1, "\\offerte_de.dotx");
    TBerichtWordDoc* french = doc("FR", -1, "offerte_fr.dotx");
    word->SavePfadMember()->SetAsString(dir.Path());
    // The slash tests the clean-up for file names: GetBetreff returns A/B unchanged, but the
    // expanded pattern contains A-B, as a slash would otherwise split the path.
    word->DefaultBetreffMember()->SetAsString("A/B");
    SetStringSetting(r.space.System(), "GlobalWordTemplatePath", "/vorlagen");
    RegisterTranslationMgr(std::make_unique<FakeTranslation>("DE"));

    TProjekt* fr = Project("P-1", "FR");
    std::unique_ptr<TExtReport> report = TExtReport::Create(fr, nullptr, word);
    // The project's language wins over the interface language DE, and so the French document is
    // picked.
    EXPECT_EQ(report->Language, "FR0");
    EXPECT_EQ(report->TemplateDocument, french);
    EXPECT_EQ(report->TemplatePath, "/vorlagen/offerte_fr.dotx");
    EXPECT_EQ(report->GetBetreff(), "A/B");
    EXPECT_EQ(report->SavePath, dir.Path() + "/P-1_") << "expanded before the subject is set";
    EXPECT_EQ(report->ExpandPlaceholders("%code%_%betreff%", nullptr), "P-1_A-B");
    // Setting the same pattern again forces a new expansion. Now the subject is known, so P-1_
    // becomes P-1_A-B.
    report->SetSavePattern(report->SavePattern);
    EXPECT_EQ(report->SavePath, dir.Path() + "/P-1_A-B");
    // An unknown placeholder does not raise; the result carries an error text with its name, and
    // the .docx after it does not appear.
    EXPECT_EQ(report->ExpandPlaceholders("Offerte %code% %nirgends%.docx", nullptr), "Offerte P-1 Fehler: nirgends");

    report = TExtReport::Create(Project("P-2", "IT"), nullptr, word);
    EXPECT_EQ(report->TemplateDocument, german) << "no Italian one: the first";
    EXPECT_EQ(report->TemplatePath, "/vorlagen/offerte_de.dotx");
    EXPECT_EQ(report->Title, word->BerichtNameMember()->GetAsString());
}

TEST_F(Reports, OutputNamesKeepDotsAndTemplatesAreTriedByTheWordVersionsOrder) {
    struct Case {
        const char* savePath;
        const char* extension;
        const char* result;
    };
    // A known Office ending is cut off whatever its case, while .2024 is not one and stays. The
    // template's ending then picks the document's: .dotx and .dotm give .docx, .dot gives .doc,
    // .xlt gives .xls, .xltm gives .xlsx. An unknown one such as .txt adds nothing.
    const Case cases[] = {
        {"/a/Offerte.2024", ".dotx", "/a/Offerte.2024.docx"}, {"/a/Offerte.2024", ".xlt", "/a/Offerte.2024.xls"},
        {"/a/Brief.DOC", ".dotm", "/a/Brief.docx"},           {"/a/Liste.xlsx", ".dot", "/a/Liste.doc"},
        {"/a/Liste", ".xltm", "/a/Liste.xlsx"},               {"/a/Liste", ".txt", "/a/Liste"},
    };
    for (const Case& c : cases) EXPECT_EQ(TExtReport::MakeOutputFileName(c.savePath, c.extension), c.result) << c.savePath;

    // Only the existence of these files matters, not their content.
    for (const char* name : {"vorlage.xltx", "vorlage.dot"}) std::ofstream(dir.File(name)) << "x";
    OfficeVersion(11);
    std::unique_ptr<TExtReport> old = TExtReport::Create(nullptr, nullptr, nullptr);
    // Both candidates exist; version 11 takes the .xltx before the .dot.
    EXPECT_EQ(old->ResolveTemplatePath(dir.File("vorlage")), dir.File("vorlage.xltx"));
    OfficeVersion(14);
    std::unique_ptr<TExtReport> recent = TExtReport::Create(nullptr, nullptr, nullptr);
    // Created after the report, yet found: the folder is searched at the time of the call. Version
    // 14 prefers this .xltm to the .xltx beside it.
    std::ofstream(dir.File("vorlage.xltm")) << "x";
    EXPECT_EQ(recent->ResolveTemplatePath(dir.File("vorlage")), dir.File("vorlage.xltm"));
    // With no candidate on disk the path comes back unchanged instead of raising.
    EXPECT_EQ(recent->ResolveTemplatePath(dir.File("fehlt")), dir.File("fehlt"));
    EXPECT_EQ(recent->ResolveTemplatePath(dir.File("x.dotx")), dir.File("x.dotx")) << "a known extension stays";
}

TEST_F(Reports, AContainerEntryWhoseConditionSaysNHidesTheListDefinition) {
    InstallReportService();
    TOrdner* container = Folder();
    TLeistung* a = r.Service("a1", "A", 10);
    TLeistung* b = r.Service("b1", "B", 10);
    container->Add(a);
    container->Add(b);
    auto* listDefinition = r.space.New<TBerichtRb>("BerichtRb");
    listDefinition->BerichtNameMember()->SetAsString("Liste");
    // These two flags make the definition one for containers only; its class still names the
    // entries, not the folder.
    listDefinition->ListReportMember()->SetAsBoolean(true);
    listDefinition->SingleReportMember()->SetAsBoolean(false);
    listDefinition->KlassenMember()->SetAsString("Leistung");
    auto* single = r.space.New<TBerichtRb>("BerichtRb");
    single->BerichtNameMember()->SetAsString("Einzeln");
    single->KlassenMember()->SetAsString("Leistung");
    single->CondExpressionMember()->SetAsString("if referenz = 'B' then 'N' else 'J' endif");
    // This definition and the server one below fit the class but must never be offered, the first
    // for being inactive, the second for being a server report.
    auto* inactive = r.space.New<TBerichtRb>("BerichtRb");
    inactive->KlassenMember()->SetAsString("Leistung");
    inactive->AktivMember()->SetAsBoolean(false);
    auto* server = r.space.New<TBerichtRb>("BerichtRb");
    server->KlassenMember()->SetAsString("Leistung");
    server->IsServerReportMember()->SetAsBoolean(true);

    // Joins the offered names in order, each closed by a semicolon, so even a definition without a
    // name would show up in the comparison.
    const auto offered = [&](TKernObject* object) {
        std::vector<TBericht*> result;
        GetReportManager().GetReports(object, nullptr, result);
        std::string names;
        for (TBericht* d : result) names += d->BerichtNameMember()->GetAsString() + ";";
        return names;
    };
    EXPECT_EQ(offered(container), "Liste;");
    EXPECT_EQ(offered(a), "Einzeln;");
    EXPECT_EQ(offered(b), "") << "its condition says N";
    // The condition is evaluated for the entries: a gives J, b gives N, and the single N is enough
    // to withdraw the list.
    listDefinition->CondExpressionMember()->SetAsString("if referenz = 'B' then 'N' else 'J' endif");
    EXPECT_EQ(offered(container), "") << "one entry says N";
    std::vector<TBericht*> byClass;
    // Asked by class, the list definition, the inactive one and the server one are still left out;
    // only the condition is skipped.
    GetReportManager().GetReports(nullptr, a->GetKernClassRTInfo(), byClass);
    EXPECT_EQ(byClass, std::vector<TBericht*>{single}) << "without an object the condition is not asked";
}

TEST_F(Reports, OnlyTheClassicAndDesktopClientsMayReportFromScripts) {
    TReportManager& manager = GetReportManager();
    manager.CheckReportingMethod("executereport");
    glbProjekt::ClientKind() = glbProjekt::kClientWeb;
    // The application type is a derived member. Unless it is marked out of date, the session would
    // go on using the value derived for the previous client.
    r.space.Session()->AppTypeMember()->SetDeriverState(KernDeriverValueOutOfDate);
    // The request is empty, so the message also shows that the client is checked before the
    // request's content.
    EXPECT_EQ(MessageOf([&] { manager.ExecuteReport(TReportRequest{}); }),
              "Reporting method \"executereport\" may only be used in Kalmor Classic or Kalmor Desktop App");
    glbProjekt::ClientKind() = glbProjekt::kClientDesktop;
    r.space.Session()->AppTypeMember()->SetDeriverState(KernDeriverValueOutOfDate);
    manager.CheckReportingMethod("executefilereport");
}

// A preview window that holds the report object while it is open.
struct HoldingWindow : IReportPreviewWindow {
    TrepXonKern& form;
    // Points to a variable of the test, which keeps the printed pages readable after the window is
    // gone.
    std::shared_ptr<TReportRun>* shown;
    // Counts the windows alive, up in the constructor and down in the destructor; the test learns
    // from it when a report has been freed.
    int* windows;
    HoldingWindow(TrepXonKern& f, std::shared_ptr<TReportRun>* s, int* w) : form(f), shown(s), windows(w) { ++*windows; }
    ~HoldingWindow() override { --*windows; }
    void ShowModal(std::shared_ptr<TReportRun> run) override {
        *shown = std::move(run);
        // ShowModal returns at once, so this reference is what keeps a report started by
        // ExecuteReport alive afterwards, as an open window would.
        form.Report->AddRef();
    }
};

TEST_F(Reports, APreviewedReportLivesUntilItsWindowReleasesIt) {
    GetReportManager().RegisterReport(ReportFormClassOf<TrepTestAdressen>());
    InstallReportService();
    std::shared_ptr<TReportRun> shown;
    int windows = 0;
    TrepXonKern* form = nullptr;
    SetPreviewHook([&](TrepXonKern& f, TOwnerWindow) {
        form = &f;
        return std::make_unique<HoldingWindow>(f, &shown, &windows);
    });
    TOrdner* container = Folder();
    container->Add(r.Service("a1", "A", 10));
    TReportRequest request;
    request.Object = container;
    request.TemplateName = "repTestAdressen";
    ReportsInterface::ExecuteReport(request);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->Pages.Text().find("a1"), std::string::npos) << shown->Pages.Text();
    ASSERT_EQ(windows, 1) << "the report is kept for its window";
    // The one use is the window's own AddRef.
    EXPECT_EQ(form->Report->UseCount, 1);
    // After this call form points to freed memory, so only the counter may be checked.
    form->Report->Release();
    EXPECT_EQ(windows, 0) << "the last release frees report, form and window";

    // A preview through the menu is freed when the modal window returns.
    auto* definition = r.space.New<TBerichtIntern>("BerichtIntern");
    definition->InternalNameMember()->SetAsString("REPTESTADRESSEN");
    // The window adds its reference here too, but on this path the report goes when the call
    // returns, whatever the count.
    GetReportManager().PreviewReport(container, nullptr, definition, 0);
    EXPECT_EQ(windows, 0);
    // Windows still open when the program ends are purged.
    ReportsInterface::ExecuteReport(request);
    EXPECT_EQ(windows, 1);
    // Has to run before the test ends, because the destructor of the open window still writes to
    // the local counter.
    GetReportManager().PurgeReports();
    EXPECT_EQ(windows, 0);
}

}  // namespace
}  // namespace test
}  // namespace kalmor

namespace kalmor::test {
namespace {

// A script's report of a report form with groups and sums: the PDF through
// the manager, without a display (KALMOR_SCREENSHOTS keeps a copy).
TEST_F(Reports, AFormOfTheBandComponentsWritesItsPdfThroughTheManager) {
    InstallReportService();
    GetReportManager().RegisterReport(ReportFormClassOf<TrepLeistungenGruppen>());
    TOrdner* folder = Folder();
    folder->Add(r.Service("Analyse", "Beratung", 10));
    folder->Add(r.Service("Workshop", "Beratung", 20));
    folder->Add(r.Service("Bericht", "Beratung", 30));
    folder->Add(r.Service("Umsetzung", "Entwicklung", 1250));
    auto* definition = r.space.New<TBerichtIntern>("BerichtIntern");
    definition->InternalNameMember()->SetAsString("repLeistungenGruppen");
    definition->BerichtNameMember()->SetAsString("Leistungen nach Referenz");
    TReportRequest request;
    request.Object = folder;
    request.Definition = definition;
    // The target name with its .pdf ending makes the run write a file.
    request.SaveAs = dir.File("Leistungen.pdf");
    ReportsInterface::ExecuteReport(request);
    const std::string text = PdfText(dir.File("Leistungen.pdf"));
    // The amounts are given in hundredths: 10 prints as 0.10 and 1250 as 12.50.
    for (const char* expected : {"Leistungen nach Referenz", "Beratung", "Analyse", "0.10", "Zwischentotal", "0.60",
                                 "Entwicklung", "12.50", "Total", "13.10", "Seite"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_LT(text.find("0.60"), text.find("Entwicklung")) << "the first group's sum before the second group";
    if (const char* keep = std::getenv("KALMOR_SCREENSHOTS")) {
        std::filesystem::create_directories(keep);
        // Without overwrite_existing the copy would throw as soon as a file from an earlier run is
        // there.
        std::filesystem::copy_file(dir.File("Leistungen.pdf"), std::string(keep) + "/Leistungen.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace
}  // namespace kalmor::test

namespace kalmor::test {
namespace {

TEST_F(Reports, PrintingSkipsTheFormsBeforeRunWhichThePreviewRunsAndAnOfficePrintHidesTheApplication) {
    // Registered under an explicit name this time, which the definition must then use instead of
    // the class name.
    GetReportManager().RegisterReport(ReportFormClassOf<TrepTestAdressen>(), "Zaehler");
    auto* definition = r.space.New<TBerichtIntern>("BerichtIntern");
    definition->InternalNameMember()->SetAsString("Zaehler");
    int created = 0;
    bool cancel = true;
    // The throw marks the point where a preview reaches its window. The return type must be
    // spelled out, since a body that only throws would be deduced as void.
    SetPreviewHook([](TrepXonKern&, TOwnerWindow) -> std::unique_ptr<IReportPreviewWindow> {
        throw Exception("kein Fenster im Test");
    });
    std::unique_ptr<TReport> report = GetReportManager().CreateReport(Folder(), nullptr, definition, false);
    auto* form = static_cast<TrepQorKern*>(static_cast<TIntReport*>(report.get())->ReportForm.get());
    // The second argument is an output: setting it to true calls the run off.
    form->theReport.OnCreateReport = [&](TObject* sender, bool& c) {
        EXPECT_EQ(sender, form);
        ++created;
        c = cancel;
    };
    // Whether Print raises depends on the machine, so both outcomes are accepted; the counter
    // afterwards must be 0 either way.
    try {
        report->Print();  // no printer here: what matters is what ran before
    } catch (const std::exception&) {
    }
    EXPECT_EQ(created, 0);
    // Returning false instead of raising proves that a cancelled run never gets to the window
    // hook.
    EXPECT_FALSE(report->Preview(0)) << "cancelled by the form";
    EXPECT_EQ(created, 1);
    // Now the form lets the run go on, and the hook's exception comes through to the caller.
    cancel = false;
    EXPECT_EQ(MessageOf([&] { report->Preview(0); }), "kein Fenster im Test");

    TOfficeReports office;
    std::vector<std::string> printed;
    office.PrintDocument = [&](const std::string& path) { printed.push_back(path); };
    SetOfficeReports(office);
    // Written in binary mode because the package is a zip archive, which newline translation would
    // damage.
    std::ofstream(dir.File("brief.dotx"), std::ios::binary) << WritePackage(WordTemplate("<w:p/>", false));
    TReportRequest request;
    request.Object = Project("P-7", "DE");
    // Here the template is a file path, not a registered form name, and the request has no
    // definition.
    request.TemplateName = dir.File("brief.dotx");
    // The placeholder is filled from the project's code, giving P-7.docx, and the file is saved
    // even though the request also prints.
    request.SaveAs = dir.File("%code%.docx");
    request.DoPrint = true;
    GetReportManager().ExecuteReport(request);
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.File("P-7.docx")));
}

}  // namespace
}  // namespace kalmor::test

namespace kalmor::test {
namespace {

TEST_F(Reports, ASingleObjectFormPrintsItsRootAndTheBaseWithoutAHandleRaises) {
    GetReportManager().RegisterReport(ReportFormClassOf<TrepProjektBlatt>());
    GetReportManager().RegisterReport(ReportFormClassOf<TrepOhneHandle>());
    TProjekt* project = Project("P-1", "DE");
    TValuePrompts prompts;
    std::unique_ptr<TReportRun> run = RunReport("REPPROJEKTBLATT", nullptr, project, prompts);
    ASSERT_TRUE(run);
    // The stream lists one line per band with its labels and values; the single bndDetail line
    // shows that the root was printed once.
    EXPECT_EQ(run->Stream.Text(), "bndPageFooter: lblSeite=Seite\nbndHeader: lblTitle=Projektblatt\nbndDetail: code=P-1\n")
        << "run by name without a definition, a report keeps its own caption";
    EXPECT_EQ(run->Title, "Projektblatt");
    std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName("repProjektBlatt", project);
    EXPECT_EQ(report->ReportForm->GetRootObject(), project);
    EXPECT_EQ(report->Title, "Projektblatt");
    GetReportManager().RegisterReport(ReportFormClassOf<TrepTestAdressen>());
    EXPECT_EQ(GetReportManager().CreateReportByName("repTestAdressen", project)->Title, "REPTESTADRESSEN")
        << "a report without a caption of its own is titled by its name";
    // The error already comes while the report is being created, before anything runs.
    EXPECT_EQ(MessageOf([&] { GetReportManager().CreateReportByName("repOhneHandle", project); }),
              "repQorKern.GetFormKernHandle nicht implementiert");
}

}  // namespace
}  // namespace kalmor::test
