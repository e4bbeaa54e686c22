/*
 * Connects invoices with an external accounting package: posts and cancels them, exports debtors,
 * offers its accounts and codes for choice, and reads payments back. Posting and cancelling prefer
 * the early-bound IDebiExtension, where a scoped connection surrounds filling a document and
 * sending it; an extension without that interface gets one call by method name with the invoice
 * object. Payment import works by method name and picks its protocol by the methods the extension
 * has. The run over many invoices puts a login and logout around each single synchronisation.
 */
#include "app/Debitoren.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "app/ExtDebiTlb.h"
#include "app/ExtensionManager.h"
#include "app/WaitCursorScope.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/projects/BProjektTypen.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor::app::Debitoren {

namespace {

using namespace ExtDebi;

constexpr const char* kCategory = "debitoren";
// Serves two cases: no payment import extension at all, and one that has none of the read methods
// SynchronizePayments knows.
constexpr const char* kNoPaymentSync = "Die aktuelle Debitorenschnittstelle unterstützt keinen Zahlungsabgleich.";

// Translates the text itself, so callers pass the untranslated German sentence. Being noreturn, it
// lets the code after a failed check rely on the check.
[[noreturn]] void Refuse(TObject* object, const char* operation, const char* text) {
    throw ExonBusinessRuleError(object, operation, nullptr, Translate(text));
}

// Opens the early-bound connection with the project's accounting login and
// closes it when the scope ends, whatever happens in between.
class TConnection {
public:
    // Without a project, or when the object has no IDebiFibuLogin, no login data is set and the
    // connection is opened as it is. Open comes last: if it or the password lookup throws, the
    // object was never completed, its destructor does not run and Close is not called.
    TConnection(IDebiExtension* debi, const Variant& object, TProjekt* projekt) : debi_(debi) {
        if (projekt)
            if (InterfacePtr<IDebiFibuLogin> login = As<IDebiFibuLogin>(object, IID_IDebiFibuLogin)) {
                // The password in clear; a key that cannot open it ends the
                // posting with its error.
                const std::string password = AccountingPasswordOf(projekt);
                // The package may not know one of these: the connection decides.
                try { login->SetDatenbank(projekt->DatenbankFibuMember()->GetAsString()); } catch (const std::exception&) {}
                try { login->SetLogin(projekt->LoginFibuMember()->GetAsString()); } catch (const std::exception&) {}
                try { login->SetPassword(password); } catch (const std::exception&) {}
            }
        debi_->Open();
    }
    // An error from Close is logged and not passed on, because an exception leaving a destructor
    // ends the program, and the destructor may be running while another error is already on its
    // way.
    ~TConnection() {
        try {
            debi_->Close();
        } catch (const std::exception& e) {
            LogError(kCategory, std::string("closing the accounting connection: ") + e.what());
        }
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

private:
    // Not owned: the interface pointer it came from must outlive this object, so callers declare
    // that pointer first.
    IDebiExtension* debi_;
};

// The debtor extension of the invoice, or empty without one.
Variant DebiOrNone() {
    return ExtensionManager::HasDebiExtension() ? ExtensionManager::GetDebi() : Variant();
}

// The rate from the invoice's currency to its key currency on the value date.
double RateOf(TRechnung* invoice) {
    // An invoice without a currency, or a currency without a key currency, gets the rate 1.0.
    auto* currency = dynamic_cast<TWaehrung*>(invoice->WaehrungMember()->GetKernObject());
    TWaehrung* key = currency ? currency->LeitwaehrungObject() : nullptr;
    return key ? currency->GetKursTo(key, invoice->ValutaDatumMember()->GetAsDateTime()) : 1.0;
}

// Copies the invoice's header data, then one posting line for each entry of its voucher. An
// invoice without a voucher still gives a header, with an empty posting text, no dates and no
// lines.
void FillBeleg(IBeleg& document, TRechnung* invoice) {
    auto* beleg = dynamic_cast<TBeleg*>(invoice->buchungsbelegMember()->GetKernObject());
    document.SetBelegnummer(invoice->BelegnrMember()->GetAsString());
    document.SetPersonenkonto(invoice->PersonenkontoMember()->GetAsString());
    document.SetRechnungsnummer(invoice->NummerMember()->GetAsString());
    document.SetESRReferenz(invoice->VESRReferenzNrMember()->GetAsString());
    if (beleg) {
        const TDateTime valuta = beleg->ValutaDatumMember()->GetAsDateTime();
        // If one of the two dates cannot be set or read, the value date is used as the posting
        // date instead.
        try {
            document.SetValutaDatum(valuta);
            document.SetBuchungsdatum(beleg->DatumMember()->GetAsDateTime());
        } catch (const std::exception&) {
            document.SetBuchungsdatum(valuta);
        }
    }
    document.SetTotal(invoice->TotalMember()->GetAsCurrency());
    document.SetBuchungstext(beleg ? beleg->BuchungstextMember()->GetAsString() : std::string());
    // A setting that cannot be read leaves the collective account empty and does not stop the
    // posting.
    std::string collective;
    try {
        collective = GetPropertyAsString("DebitorenKonto");
    } catch (const std::exception&) {
        collective.clear();
    }
    document.SetSammelkonto(collective);
    // The responsible person is set only when this setting is on and the invoice has a project; a
    // project without such a person sends an empty text.
    if (GetBoolProperty("HBStvBuchen"))
        if (TProjekt* projekt = invoice->ProjektObject())
            document.SetVerantwortlicher(projekt->HBStvObject() ? projekt->HBStvObject()->GetStringRepresentation(1) : std::string());
    document.SetWaehrung(invoice->WaehrungObject() ? invoice->WaehrungObject()->GetStringRepresentation(1) : std::string());
    document.SetKurs(PostingRate(RateOf(invoice)));
    if (!beleg) return;
    TKernMultiLink* lines = beleg->BuchungenMember();
    for (int i = 0; i < lines->Count(); ++i) {
        auto* line = static_cast<TBuchung*>(lines->GetKernObject(i));
        // AddBuchung has to come before CurrentBuchung, which then delivers the line to fill;
        // asked in the other order, the values would not reach the new line.
        document.AddBuchung();
        InterfacePtr<IBelegBuchung> current = document.CurrentBuchung();
        if (!current) throw Exception(Translate("Die Buchhaltung liefert keine Buchungszeile."));
        current->SetBetrag(line->BetragMember()->GetAsCurrency());
        const std::string konto = line->KontoMember()->GetAsString();
        // An entry without an account falls back to the document's default account, which is asked
        // for only in that case.
        current->SetKonto(konto.empty() ? document.DefaultKonto() : konto);
        current->SetMWSTCode(line->MWSTCodeMember()->GetAsString());
        current->SetBetragSteuer(line->BetragSteuerMember()->GetAsCurrency());
        current->SetIstHaben(line->IstHabenMember()->GetAsBoolean());
        current->SetKostenstelle(line->KostenstelleMember()->GetAsString());
    }
}

// Starts a document and fills it from the invoice.
void PrepareBeleg(IDebiExtension& debi, TRechnung* invoice) {
    debi.NewBeleg();
    InterfacePtr<IBeleg> document = debi.CurrentBeleg();
    if (!document) throw Exception(Translate("Die Buchhaltung liefert keinen Beleg."));
    FillBeleg(*document, invoice);
}

// The Python engine renders a Python exception as "<type>: <message>".
bool IsPythonTypeError(const std::exception& e) { return std::string_view(e.what()).starts_with("TypeError"); }

// The chooser's call with the current text and the object, once more with
// the current text only when the extension's method takes one argument.
std::string ChooseWithObject(const Variant& extension, const std::string& method, const std::string& current,
                             TKernObject* object) {
    TWaitCursorScope wait;
    // Only a TypeError leads on to the shorter call; any other error is passed to the caller. The
    // second call stands outside the try, so its errors are not caught here.
    try {
        return CallExtension(extension, method, {Variant(current), ObjectForExtension(object)}).AsString();
    } catch (const std::exception& e) {
        if (!IsPythonTypeError(e)) throw;
    }
    return CallExtension(extension, method, {Variant(current)}).AsString();
}

// Number, amount and date together identify a payment, which lets a repeated synchronisation
// update the existing object where it would otherwise create a second one. The voucher numbers are
// compared without surrounding blanks.
TZahlung* FindPayment(TRechnung* invoice, const std::string& belegnr, Currency amount, TDateTime date) {
    TKernMultiLink* payments = invoice->zahlungenMember();
    const std::string wanted = text::Trim(belegnr);
    for (int i = 0; i < payments->Count(); ++i) {
        auto* z = static_cast<TZahlung*>(payments->GetKernObject(i));
        if (text::Trim(z->belegnummerMember()->GetAsString()) == wanted && z->BetragMember()->GetAsCurrency() == amount &&
            z->DatumMember()->GetAsDateTime() == date)
            return z;
    }
    return nullptr;
}

// The account text must match exactly, and the first type found wins. Null tells the caller to
// create one.
TZahlungsTyp* FindPaymentType(TKernSystem* system, const std::string& konto) {
    TKernClass* extent = system->GetClassByExpressionName("ZahlungsTyp");
    for (int i = 0; i < extent->Count(); ++i) {
        auto* type = static_cast<TZahlungsTyp*>(extent->GetKernObject(i));
        if (type->KontoMember()->GetAsString() == konto) return type;
    }
    return nullptr;
}

// Turns an empty or null value from the extension into an empty text, since several of the fields
// read here may be unset.
std::string Text(const Variant& value) { return value.IsEmptyOrNull() ? std::string() : value.AsString(); }

Variant Get(const Variant& list, const char* name) {
    InterfacePtr<IExtensionDispatch> dispatch = DispatchOf(list);
    if (!dispatch) throw Exception(Translate("Extension-Objekt ist nicht verfügbar."));
    return dispatch->Invoke(name, TExtensionInvokeKind::PropertyGet, {});
}

// Walks the extension's list like a cursor: Eof is tested, the properties describe the current
// payment, and Next moves on. Each path through the loop has to call Next, or the same payment
// would be read without end.
void ReadPaymentList(TRechnung* invoice, const Variant& list) {
    TKernSystem* system = invoice->GetKernSystem();
    while (!Get(list, "Eof").AsBoolean()) {
        Currency amount;
        TDateTime date = 0;
        const Variant betrag = Get(list, "Betrag");
        const Variant datum = Get(list, "Datum");
        const std::string belegnr = Text(Get(list, "Belegnr"));
        // Checked before anything is created, so an unreadable entry leaves no half-filled payment
        // behind. It is logged with its raw texts and the remaining entries are still read.
        if (!ParsePaymentAmount(betrag, amount) || !ParsePaymentDate(datum, date)) {
            LogError(kCategory, Format("invoice %s: payment %s skipped, amount '%s' or date '%s' unreadable",
                                       {invoice->NummerMember()->GetAsString(), belegnr, Text(betrag), Text(datum)}));
            CallExtension(list, "Next");
            continue;
        }
        // Number, date and amount are written only to a new payment, as a found one already
        // matches in them. Text, account and type are refreshed in both cases.
        TZahlung* payment = FindPayment(invoice, belegnr, amount, date);
        if (!payment) {
            payment = static_cast<TZahlung*>(system->CreateNewObjectByExpressionName("Zahlung"));
            payment->SetrechnungObject(invoice);
            payment->belegnummerMember()->SetAsString(belegnr);
            payment->DatumMember()->SetAsDateTime(date);
            payment->BetragMember()->SetAsCurrency(amount);
        }
        const std::string konto = Text(Get(list, "Konto"));
        payment->TextMember()->SetAsString(Text(Get(list, "Text")));
        payment->xKontoMember()->SetAsString(konto);
        TZahlungsTyp* type = FindPaymentType(system, konto);
        if (!type) {
            // An unknown account gets a payment type of its own, created inactive and marked by
            // its description as generated. Bankid is read only here, so an existing type keeps
            // its code.
            type = static_cast<TZahlungsTyp*>(system->CreateNewObjectByExpressionName("ZahlungsTyp"));
            type->codeMember()->SetAsString(Text(Get(list, "Bankid")));
            type->KontoMember()->SetAsString(konto);
            type->aktivMember()->SetAsBoolean(false);
            type->BezeichnungMember()->SetAsString(Translate("automatisch erzeugt durch Zahlungsabgleich"));
        }
        payment->SettypObject(type);
        CallExtension(list, "Next");
    }
}

}  // namespace

// Gives the rate in ten-thousandths as a whole currency amount. 1.08756 is rounded to 10876 and
// scaled to 108760000, which is the currency value 10876.0000.
Currency PostingRate(double rate) { return Currency::FromScaled(std::llround(rate * 10000.0) * 10000LL); }

// Accepts a currency value or a plain decimal text with an optional sign and at most four
// decimals, and reads it without floating point. "-12.5" gives whole 12 and fraction 5, widened to
// 5000, so scaled -125000. Texts such as ".5", "5.", "1.23456" or "1'000" are refused, and amount
// is then left unchanged.
bool ParsePaymentAmount(const Variant& value, Currency& amount) {
    if (value.Kind() == VarKind::Currency) {
        amount = value.AsCurrency();
        return true;
    }
    if (value.Kind() != VarKind::String) return false;
    const std::string text = text::Trim(value.AsString());
    size_t i = 0;
    // The increment in the last comparison steps over a plus as well as a minus; without a sign, i
    // stays 0.
    const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+') && text[i++] == '-';
    int64_t whole = 0;
    int64_t fraction = 0;
    int wholeDigits = 0;
    int decimals = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
        // Tested before the multiplication: a whole part that passes can take another digit, the
        // factor 10000 and four decimals and still fit into 64 bits.
        if (whole > (INT64_MAX / 10000 - 9) / 10) return false;
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (++decimals > 4) return false;
            fraction = fraction * 10 + (text[i] - '0');
        }
        if (decimals == 0) return false;
    }
    if (i != text.size() || wholeDigits == 0) return false;
    // Pads to four decimals: "7.25" has fraction 25 after two digits and becomes 2500.
    for (int d = decimals; d < 4; ++d) fraction *= 10;
    const int64_t scaled = whole * 10000 + fraction;
    amount = Currency::FromScaled(negative ? -scaled : scaled);
    return true;
}

// Accepts a date value or a text of the form 2024-03-15. The length and the two hyphens fix the
// positions of the parts, and TryEncodeDate has the last word on whether they form a date.
bool ParsePaymentDate(const Variant& value, TDateTime& date) {
    if (value.Kind() == VarKind::DateTime) {
        date = value.AsDateTime();
        return true;
    }
    if (value.Kind() != VarKind::String) return false;
    const std::string text = text::Trim(value.AsString());
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int parts[3] = {0, 0, 0};
    const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int p = 0; p < 3; ++p) {
        const char* first = text.data() + spans[p].first;
        const char* last = first + spans[p].second;
        const auto [end, error] = std::from_chars(first, last, parts[p]);
        // A part must be used up to its end: "2x" would parse as 2 but stop early, and is refused.
        if (error != std::errc() || end != last) return false;
    }
    return TryEncodeDate(parts[0], parts[1], parts[2], date);
}

// The answer is the posting number, or an empty text when no debtor extension is there, which is
// not an error.
std::string PostThroughExtension(TRechnung* invoice) {
    const Variant object = DebiOrNone();
    if (object.IsEmpty()) return {};
    if (InterfacePtr<IDebiExtension> debi = As<IDebiExtension>(object, IID_IDebiExtension)) {
        TProjekt* projekt = invoice->ProjektObject();
        // Stands after object and debi so that it is destroyed before them, closing the connection
        // while the interface is still held. This also happens when filling or posting throws.
        TConnection connection(debi.get(), object, projekt);
        // Brings the debtor's data up to date before the invoice is posted to it, if the setting
        // asks for it and the project has a debtor account.
        if (projekt && !projekt->PersonenkontoMember()->GetAsString().empty() && GetBoolProperty("AutoUpdateDebitor"))
            ExportChangedDebitor(projekt);
        PrepareBeleg(*debi, invoice);
        return debi->Post();
    }
    return Text(CallExtension(object, "BucheRechnung", {ObjectForExtension(invoice)}));
}

// The early-bound way fills the same complete document as posting does, because Cancel works on
// the current document. The debtor is not updated here.
void CancelThroughExtension(TRechnung* invoice) {
    const Variant object = DebiOrNone();
    if (object.IsEmpty()) return;
    if (InterfacePtr<IDebiExtension> debi = As<IDebiExtension>(object, IID_IDebiExtension)) {
        TConnection connection(debi.get(), object, invoice->ProjektObject());
        PrepareBeleg(*debi, invoice);
        debi->Cancel();
        return;
    }
    CallExtension(object, "StorniereRechnung", {ObjectForExtension(invoice)});
}

// Both refusals come before the extension is touched. The posted flag is only read here, not set,
// and postingNumber is assigned only when posting returns without an error; it is empty without an
// extension.
void BookInvoice(TRechnung* invoice, std::string& postingNumber) {
    if (invoice->GebuchtMember()->GetAsBoolean())
        Refuse(invoice, "BookInvoice", "Kann die Rechnung nicht buchen, da sie bereits gebucht ist.");
    if (invoice->PersonenkontoMember()->GetAsString().empty())
        Refuse(invoice, "BookInvoice", "Kann die Rechnung nicht buchen, weil das Projekt keinen Debitor zugeordnet hat.");
    postingNumber = PostThroughExtension(invoice);
}

// The counterpart of BookInvoice: it requires the posted flag but does not clear it.
void CancelInvoice(TRechnung* invoice) {
    if (!invoice->GebuchtMember()->GetAsBoolean())
        Refuse(invoice, "CancelInvoice", "Kann die Rechnung nicht stornieren, da sie nicht gebucht ist.");
    CancelThroughExtension(invoice);
}

namespace {

// The early-bound interface takes projects only and refuses other objects; an extension called by
// name gets whatever object was passed. isNew selects between creating and updating, and also the
// operation named in the refusal.
void ExportDebitor(TKernObject* object, bool isNew) {
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetDebi();
    if (InterfacePtr<IDebiExtension> debi = As<IDebiExtension>(extension, IID_IDebiExtension)) {
        if (!dynamic_cast<TProjekt*>(object))
            Refuse(object, isNew ? "ExportNewDebitor" : "ExportChangedDebitor",
                   "Debitor Adressenexport für die verwendete Schnittstelle nur für Projekte möglich");
        const Variant project = ObjectForExtension(object);
        if (isNew)
            debi->CreateDebitor(project);
        else
            debi->UpdateDebitor(project);
        return;
    }
    CallExtension(extension, isNew ? "CreateDebitor" : "UpdateDebitor", {ObjectForExtension(object)});
}

}  // namespace

void ExportNewDebitor(TKernObject* object) { ExportDebitor(object, true); }
void ExportChangedDebitor(TKernObject* object) { ExportDebitor(object, false); }

std::string ChooseDebitor(const std::string& current, TKernObject* object) {
    return ChooseWithObject(ExtensionManager::GetDebi(), "SelectDebitor", current, object);
}

// Takes no object, so it needs no second attempt with fewer arguments, and a null answer becomes
// an empty text.
std::string ChooseMandant(const std::string& current) {
    TWaitCursorScope wait;
    return Text(CallExtension(ExtensionManager::GetBuchhaltung(), "SelectMandant", {Variant(current)}));
}

std::string ChooseKonto(const std::string& current, TKernObject* object) {
    return ChooseWithObject(ExtensionManager::GetBuchhaltung(), "SelectKonto", current, object);
}

std::string ChooseKostenstelle(const std::string& current, TKernObject* object) {
    return ChooseWithObject(ExtensionManager::GetBuchhaltung(), "SelectKostenstelle", current, object);
}

// Code and rate are both fetched before either is written, so an error on the way leaves the VAT
// type as it was. An empty code means nothing was chosen and changes nothing.
void ChooseVatCode(TMWSTTyp* vatType) {
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetBuchhaltung();
    const std::string code = Text(CallExtension(extension, "SelectMWSTKuerzel", {Variant(vatType->CodeMember()->GetAsString())}));
    if (code.empty()) return;
    const Variant rate = CallExtension(extension, "GetMWSTSatz", {Variant(code)});
    Currency satz;
    // A currency value or plain decimal text is taken exactly; an answer of another form, such as
    // a number, is left to the Variant's own conversion.
    if (!ParsePaymentAmount(rate, satz)) satz = rate.AsCurrency();
    vatType->CodeMember()->SetAsString(code);
    vatType->SatzMember()->SetAsCurrency(satz);
}

// Tries three protocols in a fixed order and uses the first the extension offers: reading the
// invoice, reading a payment status, reading a list of payments. They differ in who decides that
// the invoice is paid, so the order matters for an extension with several of them.
void SynchronizePayments(TRechnung* invoice) {
    if (!ExtensionManager::HasPaymentImportExtension())
        Refuse(invoice, "SynchronizePayments", kNoPaymentSync);
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetPaymentImport();
    // ReadRechnung2 is preferred and gets the invoice object; the older form gets only the invoice
    // number. Both leave their result to be asked for with RechnungBetragBezahlt.
    const bool read2 = ExtensionHasMethod(extension, "ReadRechnung2");
    if (read2 || ExtensionHasMethod(extension, "ReadRechnung")) {
        if (read2)
            CallExtension(extension, "ReadRechnung2", {ObjectForExtension(invoice)});
        else
            CallExtension(extension, "ReadRechnung", {Variant(invoice->NummerMember()->GetAsString())});
        Currency paid;
        const Variant answer = CallExtension(extension, "RechnungBetragBezahlt");
        if (!ParsePaymentAmount(answer, paid)) paid = answer.AsCurrency();
        // The prepayments are taken off what the package reports: 1000.00 paid with 200.00 prepaid
        // is 10000000 - 2000000 = 8000000 scaled, or 800.00.
        paid = Currency::FromScaled(paid.Scaled - invoice->VorschussEffektivMitMWSTMember()->GetAsCurrency().Scaled);
        invoice->xBetragBezahltMember()->SetAsCurrency(paid);
        // The flag is written both ways: a paid amount equal to the total sets it, any other
        // clears it.
        invoice->BezahltMember()->SetAsBoolean(invoice->TotalMember()->GetAsCurrency() == paid);
        return;
    }
    if (ExtensionHasMethod(extension, "ReadZahlungsStatus")) {
        CallExtension(extension, "ReadZahlungsStatus", {ObjectForExtension(invoice)});
        // Without a status object the invoice stays unchanged. With one, the amount is stored
        // without deducting prepayments, and the extension itself says whether the invoice is
        // paid.
        if (CallExtension(extension, "HasStatusObj").AsBoolean()) {
            Currency paid;
            const Variant answer = CallExtension(extension, "RechnungBetragBezahlt");
            if (!ParsePaymentAmount(answer, paid)) paid = answer.AsCurrency();
            invoice->xBetragBezahltMember()->SetAsCurrency(paid);
            invoice->BezahltMember()->SetAsBoolean(CallExtension(extension, "RechnungBezahlt").AsBoolean());
        }
        return;
    }
    if (ExtensionHasMethod(extension, "ReadZahlungen")) {
        ReadPaymentList(invoice, CallExtension(extension, "ReadZahlungen", {ObjectForExtension(invoice)}));
        // After the payments are read, an open amount of zero or less marks the invoice as paid.
        // This branch only sets the flag and does not clear it.
        if (!invoice->BezahltMember()->GetAsBoolean() && invoice->BetragOffenMember()->GetAsCurrency() <= Currency{})
            invoice->BezahltMember()->SetAsBoolean(true);
        return;
    }
    Refuse(invoice, "SynchronizePayments", kNoPaymentSync);
}

// Selects the posted invoices not yet marked as paid. The extension is checked before the query,
// so a missing one is reported without loading anything.
void SynchronizeAllPayments() {
    if (!ExtensionManager::HasPaymentImportExtension()) Refuse(nullptr, "SynchronizeAllPayments", kNoPaymentSync);
    TKernSystem* system = TKernSystem::DefaultSystem();
    // Stays alive until the end of the function, and so for the whole synchronisation that works
    // on the pointers taken from it.
    std::unique_ptr<TKernObjectList> list(new TKernObjectList(system));
    system->FetchObjectsBySQLCondition(list.get(), system->GetSystemRTInfo()->FindClassByExpressionName("Rechnung"),
                                       "gebucht<>0 and bezahlt=0", "");
    std::vector<TRechnung*> invoices;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* invoice = dynamic_cast<TRechnung*>(list->GetKernObject(i))) invoices.push_back(invoice);
    SynchronizePaymentsOf(std::move(invoices));
}

// One login without arguments spans the run, and inside it each invoice has a login with its
// project and a logout. The first error ends the run: later invoices are not read, while changes
// already made to earlier ones are not undone here.
void SynchronizePaymentsOf(std::vector<TRechnung*> invoices) {
    if (!ExtensionManager::HasPaymentImportExtension()) Refuse(nullptr, "SynchronizeAllPayments", kNoPaymentSync);
    LogInfo(kCategory, "payment sychronization started");
    const Variant extension = ExtensionManager::GetPaymentImport();
    // Outside the try on purpose: if this login fails, there is nothing to log out from.
    CallExtension(extension, "Login");
    try {
        // Grouped by the accounting database, then the login, of the project.
        const auto key = [](TRechnung* invoice) {
            TProjekt* projekt = invoice->ProjektObject();
            return projekt ? std::make_pair(projekt->DatenbankFibuMember()->GetAsString(), projekt->LoginFibuMember()->GetAsString())
                           : std::make_pair(std::string(), std::string());
        };
        // Puts invoices of the same database and login next to each other and keeps their given
        // order within a group. Invoices without a project have two empty texts as key and come
        // first.
        std::stable_sort(invoices.begin(), invoices.end(), [&](TRechnung* a, TRechnung* b) { return key(a) < key(b); });
        for (TRechnung* invoice : invoices) {
            CallExtension(extension, "Login", {ObjectForExtension(invoice->ProjektObject())});
            // A failure here needs two logouts: this handler ends the invoice's login and
            // rethrows, then the outer handler ends the login of the run. If the invoice's login
            // itself fails, only the outer one runs.
            try {
                SynchronizePayments(invoice);
            } catch (...) {
                CallExtension(extension, "Logout");
                throw;
            }
            CallExtension(extension, "Logout");
        }
    } catch (...) {
        // A failing logout is only logged, so that the rethrow below still passes on the error
        // that ended the run.
        try {
            CallExtension(extension, "Logout");
        } catch (const std::exception& e) {
            LogError(kCategory, std::string("logout after a failed synchronisation: ") + e.what());
        }
        throw;
    }
    // Ends the opening login after a run without errors; an error here goes to the caller.
    CallExtension(extension, "Logout");
    LogInfo(kCategory, "payment synchronization finished");
}

}  // namespace kalmor::app::Debitoren
