#pragma once
// Designable reports on an embedded database: a logged-in user with every
// right, the lead currency CHF, the company "Muster Ingenieure AG", minutes
// shown as hours and minutes, and employees, projects and services at 60 an
// hour (a service's value is its minutes) and costs of 30 an hour; the record stream's lines by
// band, and the printed text of a run's PDF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/SystemSpace.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/ReportRun.h"
#include "reports/ReportService.h"
#include "reports/Reports.h"
#include "reports/tests/CommandOutput.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

class StoredReports : public ::testing::Test {
protected:
    StoredReports() : space(AnsweredUserInstaller()) {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        lead = space.New<TWaehrung>("Waehrung");
        lead->BezeichnungMember()->SetAsString("CHF");
        lead->SetLeitwaehrungObject(lead);
        space.New<TTarifstufe>("Tarifstufe");
        level = space.New<TBearbeiterStufe>("BearbeiterStufe");
        user = NewEmployee("Admin", "ADM");
        space.Session()->SetLoginObject(user);
        SetStringSetting(space.System(), "Firma", "Muster Ingenieure AG");
        space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
    }
    ~StoredReports() override { SetAnsweredRights(nullptr); }

    static Currency Money(int64_t units) { return Currency{units * 10000}; }
    static void Link(TKernObject* object, const char* member, TKernObject* target) {
        static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
    }

    TProjektbearbeiter* NewEmployee(const std::string& name, const std::string& code) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->NameMember()->SetAsString(name);
        e->KuerzelMember()->SetAsString(code);
        e->SetStufeObject(level);
        e->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        return e;
    }
    TProjekt* Project(const std::string& code, TWaehrung* currency = nullptr) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BeschriebMember()->SetAsString("Projekt " + code);
        p->SetWaehrungObject(currency ? currency : lead);
        return p;
    }
    TTaetigkeit* Activity(const std::string& code) {
        auto* a = space.New<TTaetigkeit>("Taetigkeit");
        a->CodeMember()->SetAsString(code);
        return a;
    }
    // An open service, or a charged one (T = TVerrechneteLeistung).
    template <class T = TOffeneLeistung>
    T* ServiceOn(TProjektbearbeiter* e, TProjekt* p, TDateTime day, int minutes, TTaetigkeit* type = nullptr) {
        auto* s = space.New<T>(std::is_same_v<T, TOffeneLeistung> ? "OffeneLeistung" : "VerrechneteLeistung");
        Link(s, "Bearbeiter", e);
        Link(s, "Projekt", p);
        if (type) Link(s, "typ", type);
        s->DatumMember()->SetAsDate(day);
        s->AnsatzIntMember()->SetAsCurrency(Money(60));
        s->AnsatzExtMember()->SetAsCurrency(Money(60));
        s->AnsatzKostenMember()->SetAsCurrency(Money(30));
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->sqlMinutenExtMember()->SetAsInteger(minutes);
        s->xWertExtMember()->SetAsCurrency(Money(minutes));
        s->sqlWertExtMember()->SetAsCurrency(Money(minutes));
        return s;
    }
    std::shared_ptr<TReportRun> RunOn(TrepXonKern& form, TKernObject* root, std::map<std::string, Variant> prompts) {
        space.Save();
        form.SetRootObject(root);
        form.SetPrompts(std::make_shared<TValuePrompts>(std::move(prompts)));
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
    // The printed text of the run's PDF (kept where the variable says).
    void KeepPdf(TrepXonKern& form, const char* variable) {
        const std::string pdf = dir.File("Bericht.pdf");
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
    std::string printed;
};

}  // namespace kalmor::test
