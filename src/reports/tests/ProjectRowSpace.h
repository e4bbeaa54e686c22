#pragma once
// Projects of customers with phases, services, expenses, invoices and
// advances in a report space, for the reports over project rows; amounts
// in hundredths, dates as days of March 2026 (0: none). The fixture
// ProjectRowReports adds the report service, a customer and the printed
// text of a report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/ReportLabelHooks.h"
#include "business/BusinessClasses.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

inline Currency Cents(int64_t cents) { return Currency::FromScaled(cents * 100); }
inline TDateTime March(int day) { return EncodeDate(2026, 3, day); }

// On the in-memory space of a report space, or on a given one (whose
// user, rights and format settings the caller sets up).
struct ProjectRowSpace {
    std::unique_ptr<ReportSpace> own;
    BusinessSpace& space;
    TProjektTyp* productive = nullptr;

    ProjectRowSpace() : own(std::make_unique<ReportSpace>()), space(own->space) { Init(); }
    explicit ProjectRowSpace(BusinessSpace& onSpace) : space(onSpace) { Init(); }
    void Init() {
        productive = space.New<TProjektTyp>("ProjektTyp");
        productive->ProduktivMember()->SetAsBoolean(true);
    }

    template <class T = TKernObjectReference>
    static T* M(TKernObject* o, const std::string& name) {
        return static_cast<T*>(o->MemberByName(name));
    }

    TAdresseintrag* Customer(const std::string& number, const std::string& name) {
        auto* c = space.New<TAdresseintrag>("Firma");
        M<TBAString>(c, "KundenNR")->SetAsString(number);
        M<TBAString>(c, "Name")->SetAsString(name);
        return c;
    }
    TProjekt* Project(const std::string& code, TAdresseintrag* customer, bool isProductive = true) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BeschriebMember()->SetAsString("Projekt " + code);
        if (customer) p->SetKundeObject(customer);
        if (isProductive) {
            p->SettypObject(productive);
        } else {
            auto* other = space.New<TProjektTyp>("ProjektTyp");
            other->ProduktivMember()->SetAsBoolean(false);
            p->SettypObject(other);
        }
        return p;
    }
    TProjektPhase* Phase(TProjekt* p, const std::string& code, TProjektPhase* parent = nullptr) {
        auto* ph = space.New<TProjektPhase>("ProjektPhase");
        ph->CodeMember()->SetAsString(code);
        if (parent) ph->SetParentPhaseObject(parent);
        else ph->SetProjektObject(p);
        return ph;
    }
    // A closed phase billed at a flat rate (services, or expenses) on the invoice.
    void FlatRate(TProjektPhase* ph, TRechnung* invoice, bool expenses) {
        (expenses ? ph->PauschalSpesenMember() : ph->PauschalMember())->SetAsBoolean(true);
        ph->AbgeschlossenMember()->SetAsBoolean(true);
        ph->SetRechnungObject(invoice);
    }
    // valuta 0: not billed.
    TRechnung* Invoice(TProjekt* p, int valutaDay, int64_t discountCents = 0) {
        auto* inv = space.New<TRechnung>("Rechnung");
        inv->SetProjektObject(p);
        inv->xValutaDatumMember()->SetAsDateTime(March(valutaDay == 0 ? 1 : valutaDay));
        inv->VerrechnetMember()->SetAsBoolean(valutaDay != 0);
        if (discountCents) {
            inv->RabattMember()->SetAsBoolean(true);
            inv->RabattBetragMember()->SetAsCurrency(Cents(discountCents));
        }
        return inv;
    }
    TKernObject* Entry(const std::string& cls, TProjekt* p, TProjektPhase* ph, int64_t cents, int day,
                       TRechnung* invoice) {
        TKernObject* e = space.New(cls);
        M(e, "Projekt")->SetKernObject(p);
        if (ph) M(e, "phase")->SetKernObject(ph);
        if (invoice) M(e, "Rechnung")->SetKernObject(invoice);
        M<TBADateTime>(e, "Datum")->SetAsDateTime(March(day));
        M<TBACurrency>(e, "xWertExt")->SetAsCurrency(Cents(cents));
        // A billed entry keeps the value it was billed with.
        if (auto* billed = dynamic_cast<TBACurrency*>(e->FindMemberByName("verrWertExt")))
            billed->SetAsCurrency(Cents(cents));
        return e;
    }
    // Open without invoice, else billed on it.
    TKernObject* Service(TProjekt* p, TProjektPhase* ph, int64_t cents, int day, TRechnung* invoice = nullptr) {
        return Entry(invoice ? "VerrechneteLeistung" : "OffeneLeistung", p, ph, cents, day, invoice);
    }
    TKernObject* Expense(TProjekt* p, TProjektPhase* ph, int64_t cents, int day, TRechnung* invoice = nullptr) {
        return Entry(invoice ? "VerrechneteSpesen" : "OffeneSpesen", p, ph, cents, day, invoice);
    }
    TVorschuss* Advance(TProjekt* p, int64_t cents, int day) {
        auto* a = space.New<TVorschuss>("Vorschuss");
        a->SetProjektObject(p);
        a->BetragMember()->SetAsCurrency(Cents(cents));
        a->DatumMember()->SetAsDateTime(March(day));
        return a;
    }
    void SetOff(TVorschuss* a, TRechnung* invoice, int64_t cents) {
        TKernMultiLink* invoices = a->RechnungenMember();
        invoices->AddKernObject(invoice);
        auto* link = static_cast<TRechnungVorschussLink*>(invoices->GetLinkObject(invoices->Count() - 1));
        link->BetragMember()->SetAsCurrency(Cents(cents));
    }

    // A folder of the projects, in this order.
    TOrdner* Folder(std::initializer_list<TProjekt*> projects) {
        auto* folder = space.New<TOrdner>("Ordner");
        for (TProjekt* p : projects) folder->EintraegeMember()->AddKernObject(p);
        folder->TypesMember()->Add(space.System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
        return folder;
    }

    // The report on the root for the period (day 0: open).
    std::unique_ptr<TReportRun> Report(const std::string& name, TKernObject* root, int fromDay, int toDay) {
        std::map<std::string, Variant> values;
        values["PeriodeFrom"] = Variant::FromDateTime(fromDay ? March(fromDay) : 0);
        values["PeriodeTo"] = Variant::FromDateTime(toDay ? March(toDay) : EncodeDate(2899, 12, 30));
        TValuePrompts prompts(values);
        return RunReport(name, nullptr, root, prompts);
    }
};

// The tests of a report over project rows: the report service with the
// labels' hooks, and the customer "Muster AG" (number 100).
struct ProjectRowReports : ::testing::Test, ProjectRowSpace {
    TAdresseintrag* kunde = nullptr;
    void SetUp() override {
        InstallReportLabelHooks();
        InstallReportService();
        kunde = Customer("100", "Muster AG");
    }

    // The printed text of the report on the root for March, as the form
    // writes it into a PDF file; with KALMOR_REPORT_PDF set, the file is kept
    // as <value>-<name>.pdf.
    static std::string PrintedInMarch(const std::string& name, TKernObject* root) {
        std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName(name, root);
        if (!report) {
            ADD_FAILURE() << "no report " << name;
            return {};
        }
        TrepXonKern& form = *report->ReportForm;
        form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
            {"PeriodeFrom", Variant::FromDateTime(March(1))}, {"PeriodeTo", Variant::FromDateTime(March(31))}}));
        bool cancel = false;
        form.BeforeRun(report.get(), cancel);
        if (cancel) {
            ADD_FAILURE() << name << " cancelled its run";
            return {};
        }
        TestDir dir;
        const std::string pdf = dir.File(name + ".pdf");
        form.SavePdf(pdf);
        if (const char* keep = std::getenv("KALMOR_REPORT_PDF"))
            std::filesystem::copy_file(pdf, std::string(keep) + "-" + name + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        return Command("pdftotext -layout " + pdf + " -");
    }
};

// The lines of the record stream whose bands' names begin with the prefix.
inline std::string Lines(const TReportRun& run, const std::string& prefix) {
    std::string all;
    std::istringstream in(run.Stream.Text());
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) all += line + "\n";
    return all;
}

// The rows of a project: one line each, "string1|string3|curr1|...|curr<n>".
inline std::string Rows(TUserEintrag* entry, int currencies) {
    std::string all;
    TKernMultiLink* rows = entry->ReportDetailMember();
    for (int i = 0; i < rows->Count(); ++i) {
        auto* row = static_cast<TReportDetail*>(rows->GetKernObject(i));
        std::string line = row->string1Member()->GetAsString() + "|" + row->string3Member()->GetAsString();
        for (int n = 1; n <= currencies; ++n)
            line += "|" + static_cast<TBACurrency*>(row->MemberByName("curr" + std::to_string(n)))->GetStringRepresentation(1);
        all += line + "\n";
    }
    return all;
}

}  // namespace kalmor::test
