#pragma once
// A business space on an embedded database, ready to invoice: a logged-in
// employee who joined before the entries' dates (so that they lie in no
// locked period and can be billed), a currency that rounds to 0.05, a
// project "P" in that currency with a phase "A", and builders of services,
// expenses, outlays and invoices of that project.
#include <gtest/gtest.h>

#include <string>

#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "kern/KernMember.h"
#include "platform/DateTime.h"

namespace kalmor::test {

// An amount from its decimal text ("12.35", "-0.05").
inline Currency Amount(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const size_t dot = digits.find('.');
    int64_t scaled = std::stoll(digits.substr(0, dot)) * 10000;
    if (dot != std::string::npos) {
        std::string fraction = digits.substr(dot + 1);
        fraction.resize(4, '0');
        scaled += std::stoll(fraction);
    }
    return Currency::FromScaled(negative ? -scaled : scaled);
}

class InvoicingFixture : public ProjectsFixture {
protected:
    explicit InvoicingFixture(TKernGeneratedClassInstaller base = nullptr) : ProjectsFixture(base) {
        chf = space.New<TWaehrung>("Waehrung");
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        user->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        projekt = NewProjekt("P");
        projekt->SetWaehrungObject(chf);
        phase = NewPhase(projekt, nullptr, "A");
    }
    // An open service of the project on phase A: minutes at an hourly rate
    // (external value minutes × rate / 60, rounded to 0.05).
    TOffeneLeistung* Service(int32_t minutes, const std::string& rate, TDateTime date = EncodeDate(2026, 3, 2)) {
        TOffeneLeistung* s = NewService(projekt, phase);
        s->AnsatzIntMember()->SetAsCurrency(Amount(rate));
        s->AnsatzExtMember()->SetAsCurrency(Amount(rate));
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->DatumMember()->SetAsDate(date);
        return s;
    }
    // An open expense of the project of that amount (charged at cost).
    TOffeneSpesen* Expense(const std::string& amount, TDateTime date = EncodeDate(2026, 3, 2)) {
        auto* e = NewEntry<TOffeneSpesen>("OffeneSpesen", projekt, phase);
        e->AnzahlMember()->SetAsCurrency(Amount(amount));
        e->DatumMember()->SetAsDate(date);
        return e;
    }
    // An open outlay of the project of that amount, received.
    TOffeneAuslage* Outlay(const std::string& amount, TDateTime date = EncodeDate(2026, 3, 2)) {
        auto* e = NewEntry<TOffeneAuslage>("OffeneAuslage", projekt, phase);
        e->StatusMember()->SetAsInteger(2);
        e->AnzahlMember()->SetAsCurrency(Amount(amount));
        e->DatumMember()->SetAsDate(date);
        return e;
    }
    TRechnung* Invoice() { return NewInvoice(projekt); }
    // Puts the entry on the invoice.
    static void Bill(TProjektEintrag* entry, TRechnung* invoice) {
        static_cast<TKernObjectReference*>(entry->MemberByName("Rechnung"))->SetKernObject(invoice);
    }
    static Currency Of(TBACurrency* m) { return m->GetAsCurrency(); }

    TWaehrung* chf = nullptr;
    TProjekt* projekt = nullptr;
    TProjektPhase* phase = nullptr;
};

}  // namespace kalmor::test
