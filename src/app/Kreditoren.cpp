/*
 * Passes creditor invoices and addresses to the installed creditor extension. Each entry point
 * fetches the extension through the extension manager, which raises an error when none is
 * installed. For invoices, an extension with the typed interface is driven field by field, while
 * any other receives the business object in a call by method name. Address calls exist only in the
 * second form. Posting returns the extension's answer to the caller and stores nothing on the
 * invoice, whereas exporting a new address writes the returned code to it.
 */
#include "app/Kreditoren.h"

#include "app/ExtDebiTlb.h"
#include "app/ExtensionManager.h"
#include "app/WaitCursorScope.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"

namespace kalmor::app::Kreditoren {

namespace {

using namespace ExtDebi;

std::string TextOf(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }

// Returns null both when the member is absent or no single reference and when nothing is linked,
// so LineText can ask any item for a project or phase.
TKernObject* Linked(TKernObject* entry, const char* member) {
    auto* link = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName(member));
    return link ? link->GetKernObject() : nullptr;
}

// The description of a line: the outlay's supplier or the expense's text,
// then the project's and the phase's text where there are.
std::string LineText(TAuslageBase* item) {
    std::string text;
    if (auto* outlay = dynamic_cast<TAuslage*>(item))
        text = TextOf(outlay->LieferantObject());
    else
        text = item->TextMember()->GetAsString();
    // Supplier "Muster", project "Umbau" and phase "Planung" give "Muster, Umbau, Planung"; a
    // missing link drops its part together with the comma.
    if (TKernObject* projekt = Linked(item, "projekt")) text += ", " + TextOf(projekt);
    if (TKernObject* phase = Linked(item, "phase")) text += ", " + TextOf(phase);
    return text;
}

// The calls build up one posting inside the extension: NewPosting opens it, the header fields and
// lines follow, and Post comes last because its answer is the result.
std::string PostEarlyBound(IKrediExtension& kredi, TKreditor* invoice) {
    kredi.NewPosting();
    kredi.SetDatum(invoice->DatumMember()->GetAsDateTime());
    kredi.SetPersonenkonto(invoice->KrediCodeMember()->GetAsString());
    const std::string own = invoice->textMember()->GetAsString();
    std::string text;
    if (TAbstractAdresseintrag* supplier = invoice->LieferantObject())
        text = TextOf(supplier) + ", " + own;
    else
        text = own.empty() ? std::string("qor Kreditorbuchung") : own;
    kredi.SetText(text);
    kredi.SetNummer(invoice->NummerMember()->GetAsString());
    kredi.SetESRCode(invoice->ESRCodeMember()->GetAsString());
    kredi.SetIntProperty(0);
    // Without a linked currency the setter is not called, and the posting keeps what NewPosting
    // left there.
    if (TKernObject* currency = invoice->waehrungObject()) kredi.SetWaehrung(TextOf(currency));
    kredi.SetBrutto(invoice->SumBruttoMember()->GetAsCurrency());
    // Outlays come before expenses, each in the order of its link.
    for (TKernMultiLink* items : {invoice->AuslagenMember(), invoice->SpesenMember()})
        for (int i = 0; i < items->Count(); ++i) {
            auto* item = dynamic_cast<TAuslageBase*>(items->GetKernObject(i));
            if (!item) continue;
            kredi.AddLine(item->AufwandKontoMember()->GetAsString(), item->WertIntFWMember()->GetAsCurrency(),
                          item->MWSTBetragEKFWMember()->GetAsCurrency(), item->MWSTCodeEKMember()->GetAsString(),
                          LineText(item));
        }
    return kredi.Post();
}

}  // namespace

std::string PostThroughExtension(TKreditor* invoice) {
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetKredi();
    if (InterfacePtr<IKrediExtension> kredi = As<IKrediExtension>(extension, IID_IKrediExtension))
        return PostEarlyBound(*kredi, invoice);
    // An empty or null answer becomes an empty string instead of being converted.
    const Variant answer = CallExtension(extension, "BucheKreditor", {ObjectForExtension(invoice)});
    return answer.IsEmptyOrNull() ? std::string() : answer.AsString();
}

// The posting number and creditor code serve only the typed interface; the call by name hands over
// the invoice itself.
void CancelThroughExtension(TKreditor* invoice, const std::string& postingNumber, const std::string& krediCode) {
    TWaitCursorScope wait;
    const Variant extension = ExtensionManager::GetKredi();
    if (InterfacePtr<IKrediExtension> kredi = As<IKrediExtension>(extension, IID_IKrediExtension)) {
        // An invoice not marked as booked ends here quietly, with no call to the extension.
        if (invoice->gebuchtMember()->GetAsBoolean()) kredi->Cancel(krediCode, postingNumber);
        return;
    }
    CallExtension(extension, "StorniereKreditor", {ObjectForExtension(invoice)});
}

namespace {

Variant LateBoundKredi() {
    const Variant extension = ExtensionManager::GetKredi();
    // The pointer is only tested: an extension with the typed interface is refused before any
    // address call is tried.
    if (As<IKrediExtension>(extension, IID_IKrediExtension))
        throw Exception(Translate("Kreditor Adressen werden für DLL Schnittstellen nicht unterstützt."));
    return extension;
}

}  // namespace

void ExportNewCreditorAddress(TAbstractAdresseintrag* address) {
    TWaitCursorScope wait;
    const Variant answer = CallExtension(LateBoundKredi(), "CreateKreditorAdresse", {ObjectForExtension(address)});
    // Replaces the address's code in any case, so an empty answer clears it. If the call raises,
    // this line is not reached and the old code stays.
    address->KrediCodeMember()->SetAsString(answer.IsEmptyOrNull() ? std::string() : answer.AsString());
}

void ExportChangedCreditorAddress(TAbstractAdresseintrag* address) {
    TWaitCursorScope wait;
    // The answer is ignored; the address keeps its creditor code.
    CallExtension(LateBoundKredi(), "UpdateKreditorAdresse", {ObjectForExtension(address)});
}

}  // namespace kalmor::app::Kreditoren
