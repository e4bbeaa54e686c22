#pragma once
// Creditor accounting through the extension of kind KREDI: posting and
// cancelling creditor invoices and exporting creditor addresses. An
// extension whose automation object offers the early-bound IKrediExtension
// (app/ExtDebiTlb.h) is driven method by method; any other receives one
// late-bound call with the business object. Posting and cancelling need
// right kind 21; the checks raise translated business-rule errors, the
// accounting package's errors pass unchanged. Nothing here saves: the
// creditor invoice's own operations save and reverse a posting whose save
// fails. Main thread only.
#include <string>

namespace kalmor {

class TAbstractAdresseintrag;
class TKreditor;

namespace app::Kreditoren {

void BookCreditor(TKreditor* invoice);
// The part that talks to the extension, after the checks (the business
// layer's seam runs them itself): the posting number, and the cancelling of
// that posting.
std::string PostThroughExtension(TKreditor* invoice);
void CancelThroughExtension(TKreditor* invoice, const std::string& postingNumber, const std::string& krediCode);
void CancelCreditor(TKreditor* invoice);
// The address's KrediCode := the code the package creates.
void ExportNewCreditorAddress(TAbstractAdresseintrag* address);
void ExportChangedCreditorAddress(TAbstractAdresseintrag* address);

}  // namespace app::Kreditoren
}  // namespace kalmor
