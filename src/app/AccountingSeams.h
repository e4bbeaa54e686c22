#pragma once
// Fills the business layer's accounting seams (business/common/
// ExtensionManager.h: TExtensionManager::SetDebiExtension,
// SetKrediExtension, SetPaymentImportExtension) with the debtor and creditor
// interfaces of app/Debitoren.h and app/Kreditoren.h, for each kind the
// extension manager finds active or installed; a kind without extension
// leaves its seam empty (the business classes then answer Has... false).
// The business classes run their own checks and then call the seam, which
// talks to the extension. The start-up calls it after the extensions are
// loaded (and again after the user changes them). Main thread only.
namespace kalmor::app {

void InstallAccountingSeams();

}  // namespace kalmor::app
