/*
 * Takes a creditor invoice through its checks, calls the creditor extension and writes the outcome
 * to the invoice. The members are written only after the extension has returned, so an error it
 * throws skips these writes. Unlike the debtor operations, these set the posted flag and the
 * voucher number themselves.
 */
#include "business/accounting/Kreditoren.h"

#include "business/BusinessClasses.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

[[noreturn]] void Refuse(TKreditor* invoice, const char* operation, const char* text) {
    throw ExonBusinessRuleError(invoice, operation, nullptr, Translate(text));
}

void CheckRight(TKreditor* invoice, const char* operation) {
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    // Without a login the refusal is the same as for a user who lacks the right.
    if (!login || !login->HasClassRight(kRightBookCreditor, nullptr, "", false))
        Refuse(invoice, operation, "Keine Berechtigung zum Buchen von Kreditoren");
}

ICreditorAccounting& Extension(TKreditor* invoice, const char* operation) {
    ICreditorAccounting* extension = TExtensionKinds::KrediExtension();
    if (!extension) Refuse(invoice, operation, "Keine Kreditoren-Schnittstelle installiert.");
    return *extension;
}

}  // namespace

void KreditorenBuchen(TKreditor* invoice) {
    CheckRight(invoice, "KreditorenBuchen");
    if (invoice->gebuchtMember()->GetAsBoolean())
        Refuse(invoice, "KreditorenBuchen", "Kann den Kreditor nicht buchen, da er bereits gebucht ist.");
    // Read once, so the code that was checked is also the one kept in xKrediCode.
    const std::string code = invoice->KrediCodeMember()->GetAsString();
    if (code.empty()) Refuse(invoice, "KreditorenBuchen", "Kann den Kreditor nicht buchen, weil kein Personenkonto angegeben ist");
    const std::string belegNummer = Extension(invoice, "KreditorenBuchen").Buchen(invoice);
    invoice->BelegNummerMember()->SetAsString(belegNummer);
    invoice->gebuchtMember()->SetAsBoolean(true);
    invoice->xKrediCodeMember()->SetAsString(code);
}

void KreditorenStornieren(TKreditor* invoice) {
    CheckRight(invoice, "KreditorenStornieren");
    // Voucher number and code must be handed over before the lines below clear them.
    Extension(invoice, "KreditorenStornieren")
        .Stornieren(invoice, invoice->BelegNummerMember()->GetAsString(), invoice->KrediCodeMember()->GetAsString());
    invoice->gebuchtMember()->SetAsBoolean(false);
    invoice->BelegNummerMember()->SetAsString("");
    // Without a supplier the stored code stays, since a later posting would otherwise find no
    // personal account.
    if (invoice->LieferantObject()) invoice->xKrediCodeMember()->SetAsString("");
}

}  // namespace kalmor
