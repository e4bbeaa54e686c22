#pragma once
// The ground of the report tests over stored projects and their invoices:
// the invoicing space on an embedded database (InvoicingFixture) with the
// OCL evaluator, Swiss German formats, the company "Muster AG", a folder
// "Projekte" for projects holding those made with Project, the project "P"
// ready to post, invoices with a service, the prompt of invoice periods with
// the flag of open invoices, and the PDF text of a form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/EntryTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/invoicing/DesignableInvoicingReports.h"
#include "reports/tests/PdfText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

// Answers the period of invoices with the flag of open invoices (checking
// that the flag starts unchecked), or declines.
class ChargedPeriodPrompts : public TValuePrompts {
public:
    ChargedPeriodPrompts(TDateTime from, TDateTime to, bool withOpen, bool answer = true)
        : from_(from), to_(to), withOpen_(withOpen), answer_(answer) {}
    bool AskPeriodCharged(const std::string&, const std::string&, TDateTime& from, TDateTime& to,
                          bool& withOpenInvoices) override {
        EXPECT_FALSE(withOpenInvoices) << "the flag starts unchecked";
        from = from_;
        to = to_;
        withOpenInvoices = withOpen_;
        return answer_;
    }

private:
    TDateTime from_, to_;
    bool withOpen_, answer_;
};

class ProjectReportSpace : public InvoicingFixture {
protected:
    ProjectReportSpace() {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        SetStringSetting(space.System(), "Firma", "Muster AG");
        user->NameMember()->SetAsString("Meier");
        folder = space.New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString("Projekte");
        folder->TypesMember()->SetAsString("Projekt");
    }
    // A project in francs in the folder.
    TProjekt* Project(const std::string& code) {
        TProjekt* p = NewProjekt(code);
        p->BeschriebMember()->SetAsString("Projekt " + code);
        p->SetWaehrungObject(chf);
        folder->EintraegeMember()->AddKernObject(p);
        return p;
    }
    // The project "P" in the folder, posting its services to the income
    // account 3000 and its debts to 1100; the user may post.
    void PostingProject() {
        Grant({6, 7, 19});
        projekt->xDebitorKontoMember()->SetAsString("1100");
        projekt->xErtragskontoLeistungenMember()->SetAsString("3000");
        folder->EintraegeMember()->AddKernObject(projekt);
    }
    using InvoicingFixture::Invoice;
    // An invoice of the project "P" of that day with a service of the minutes
    // at 120 an hour on it; charged or not.
    TRechnung* Invoice(const std::string& number, TDateTime day, int minutes, bool charged) {
        TRechnung* r = NewInvoice(projekt);
        r->NummerMember()->SetAsString(number);
        r->DatumMember()->SetAsDate(day);
        Bill(Service(minutes, "120", day), r);
        if (charged) {
            // A charged invoice keeps the rows it had when it was charged.
            r->TotaleLeistungenMember()->Count();
            r->VerrechnetMember()->SetAsBoolean(true);
        }
        return r;
    }
    // The form's pages as <name>.pdf read back with pdftotext -layout.
    std::string Pdf(TrepXonKern& form, const std::string& name) {
        return PdfText(form, std::filesystem::path(dir.File(name + ".pdf")).parent_path().string(), name);
    }

    TestDir dir;
    TOrdner* folder = nullptr;
};

}  // namespace kalmor::test
