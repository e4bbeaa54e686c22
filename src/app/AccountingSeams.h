#pragma once
// Fills the business layer's accounting seams (business/common/
// ExtensionManager.h: TExtensionKinds::SetDebiExtension,
// SetKrediExtension, SetPaymentImportExtension) with the debtor and creditor
// interfaces of app/Debitoren.h and app/Kreditoren.h. Each seam asks the
// extension manager at every call whether an extension of its kind is
// active or installed now; without one it answers none (the business classes
// then answer Has... false), so an extension installed or removed during the
// session is followed at once. The business classes run their own checks and
// then call the seam, which talks to the extension. The start-up calls it
// once after the extensions are loaded. Main thread only.
namespace kalmor::app {

void InstallAccountingSeams();

}  // namespace kalmor::app
