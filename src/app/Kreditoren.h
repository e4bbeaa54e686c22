#pragma once
// Creditor accounting through the extension of kind KREDI: the posting and
// cancelling of creditor invoices as the business layer's seam asks them
// (its checks and records: KreditorenBuchen and KreditorenStornieren of
// business/accounting/Kreditoren.h, installed by app/AccountingSeams.h), and
// the export of creditor addresses. An extension whose automation object
// offers the early-bound IKrediExtension (app/ExtDebiTlb.h) is driven method
// by method; any other receives one late-bound call with the business
// object. The accounting package's errors pass unchanged. Nothing here saves:
// the creditor invoice's own operations save and reverse a posting whose save
// fails. Main thread only.
#include <string>

namespace kalmor {

class TAbstractAdresseintrag;
class TKreditor;

namespace app::Kreditoren {

// The part that talks to the extension, after the checks (the business
// layer's seam runs them itself): the posting number, and the cancelling of
// that posting.
std::string PostThroughExtension(TKreditor* invoice);
void CancelThroughExtension(TKreditor* invoice, const std::string& postingNumber, const std::string& krediCode);
// The address's KrediCode := the code the package creates.
void ExportNewCreditorAddress(TAbstractAdresseintrag* address);
void ExportChangedCreditorAddress(TAbstractAdresseintrag* address);

}  // namespace app::Kreditoren
}  // namespace kalmor
