#pragma once
// Designable reports on an embedded database (DatabaseReportSpace.h, its
// lead currency CHF also as lead): a logged-in user "Admin", minutes shown as
// hours and minutes, and employees, projects and services at 60 an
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
#include "platform/DateTime.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/DatabaseReportSpace.h"

namespace kalmor::test {

class StoredReports : public DatabaseReportSpace {
protected:
    StoredReports() {
        user = NewEmployee("Admin", "ADM");
        space.Session()->SetLoginObject(user);
        space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
    }

    static Currency Money(int64_t units) { return Currency{units * 10000}; }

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

    TWaehrung* const lead = chf;
    TProjektbearbeiter* user = nullptr;
    std::string printed;
};

}  // namespace kalmor::test
