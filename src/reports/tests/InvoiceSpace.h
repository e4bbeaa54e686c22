/*
 * The constructor builds a linked set of business objects in the report space: two companies, a
 * currency that leads itself, a project and an invoice pointing to both project and customer. A
 * test then adds phases and services, which attach themselves to that same project and invoice,
 * and hands a form to Printed. That binds the company and the invoice to the form, saves the pages
 * as a PDF in the test's folder and returns the text pdftotext finds in it. Objects must be
 * complete before Printed is called, as the text reflects their state at that moment.
 */
#pragma once
// An invoice of a project in a space in memory, ready to print: the company
// "Muster Treuhand AG" (the variable "varFirma" of a form), the customer
// "Beispiel GmbH" as the billing address, a project in the lead currency
// with its subject, the invoice 2026-017 of 31 March 2026, and builders of
// its phases and services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "business/BusinessClasses.h"
#include "kern/KernMember.h"
#include "reports/forms/DesignableFormBase.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ReportSpace.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {

// The scaled value counts ten-thousandths, hence the factor 100: Chf(12000) passes 1200000, which
// is 120.00.
inline Currency Chf(int64_t hundredths) { return Currency::FromScaled(hundredths * 100); }

// The cast is unchecked, so the member named must be a reference to an object. A null value is
// passed on as it is, which Service uses for a missing phase.
inline void Set(TKernObject* object, const char* member, TKernObject* value) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(value);
}

class InvoiceSpace : public ::testing::Test {
protected:
    InvoiceSpace() {
        company = Address("Muster Treuhand AG", "Bahnhofstrasse 1", "3011", "Bern");
        company->BankverbindungMember()->SetAsString("PC 30-12345-6");
        company->MWSTNRMember()->SetAsString("CHE-123.456.789 MWST");
        customer = Address("Beispiel GmbH", "Seestrasse 12", "8002", "Zürich");
        chf = r.space.New<TWaehrung>("Waehrung");
        // The currency is its own lead currency, so the project's amounts and the lead currency
        // are the same.
        chf->SetLeitwaehrungObject(chf);
        chf->BezeichnungMember()->SetAsString("CHF");
        r.space.New<TTarifstufe>("Tarifstufe");
        r.user->SetStufeObject(r.space.New<TBearbeiterStufe>("BearbeiterStufe"));
        r.user->NameMember()->SetAsString("Meier");
        projekt = r.space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P-100");
        projekt->SetWaehrungObject(chf);
        projekt->BetreffendMember()->SetAsString("Umbau Lager Ost");
        invoice = r.space.New<TRechnung>("Rechnung");
        invoice->SetProjektObject(projekt);
        invoice->NummerMember()->SetAsString("2026-017");
        invoice->DatumMember()->SetAsDate(EncodeDate(2026, 3, 31));
        invoice->SetxRechnungsadresseObject(customer);
    }
    // Relies on a new company already having a default address with an address object behind it,
    // since both are used without a check.
    TFirma* Address(const std::string& name, const std::string& street, const std::string& zip,
                    const std::string& town) {
        auto* firma = r.space.New<TFirma>("Firma");
        firma->NameMember()->SetAsString(name);
        TAdresse* address = firma->DefaultAdresseObject()->AdresseObject();
        address->AdresseMember()->SetAsString(street);
        address->PlzMember()->SetAsString(zip);
        address->OrtMember()->SetAsString(town);
        // Composed only when the company has no address text of its own after the fields are set,
        // for example "Beispiel GmbH", "Seestrasse 12" and "8002 Zürich" on three lines.
        if (firma->AdresstextMember()->GetAsString().empty())
            firma->AdresstextMember()->SetAsString(name + "\n" + street + "\n" + zip + " " + town);
        // Copies the company's text rather than composing it again, so an address text filled in
        // here agrees with the company's.
        if (firma->DefaultAdresseObject()->AdressTextMember()->GetAsString().empty())
            firma->DefaultAdresseObject()->AdressTextMember()->SetAsString(firma->AdresstextMember()->GetAsString());
        return firma;
    }
    TProjektPhase* Phase(const std::string& code, const std::string& description, bool flatRate) {
        auto* phase = r.space.New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(projekt);
        phase->CodeMember()->SetAsString(code);
        phase->BeschreibungMember()->SetAsString(description);
        phase->PauschalMember()->SetAsBoolean(flatRate);
        return phase;
    }
    // The day is one of March 2026, the month of the invoice. Without an employee the service
    // belongs to the space's user, and one rate serves as both the external and the internal one.
    TOffeneLeistung* Service(const std::string& what, int day, int32_t minutes, int64_t rateHundredths,
                             TProjektPhase* phase = nullptr, TProjektbearbeiter* who = nullptr) {
        auto* s = r.space.New<TOffeneLeistung>("OffeneLeistung");
        Set(s, "Projekt", projekt);
        Set(s, "Phase", phase);
        Set(s, "Bearbeiter", who ? who : r.user);
        s->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        s->TextMember()->SetAsString(what);
        s->AnsatzExtMember()->SetAsCurrency(Chf(rateHundredths));
        s->AnsatzIntMember()->SetAsCurrency(Chf(rateHundredths));
        s->MinutenIntMember()->SetAsInteger(minutes);
        // The service is linked to the invoice but remains an object of the class for open
        // services.
        Set(s, "Rechnung", invoice);
        return s;
    }
    // The company of the setting "Firma" (an object setting needs stored
    // objects: the space here keeps none).
    void Prepare(TrbQorBase& form) {
        form.DefineVariable("varFirma", company);
        form.SetRootObject(invoice);
    }
    // The file name includes its extension and is used unchanged for the kept copy, which replaces
    // one of the same name. If pdftotext can't be started, the result is an empty string, not an
    // error.
    std::string Printed(TrbQorBase& form, const std::string& file) {
        Prepare(form);
        const std::string pdf = dir.File(file);
        form.SavePdf(pdf);
        if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
            std::filesystem::copy_file(pdf, std::string(keep) + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        return Command("pdftotext -layout " + pdf + " -");
    }

    // Declared first so that the space exists before the constructor body creates objects in it,
    // and is destroyed after the folder.
    ReportSpace r;
    TestDir dir;
    TFirma* company = nullptr;
    TFirma* customer = nullptr;
    TWaehrung* chf = nullptr;
    TProjekt* projekt = nullptr;
    TRechnung* invoice = nullptr;
};

}  // namespace kalmor::test
