#pragma once
// The commands of the business classes that need no dialog, registered in
// the command factory from the start (CmdFactory.h). The commands with
// dialogs come with the command framework of the application layer.
#include <string>
#include <vector>

#include "business/common/CmdFactory.h"

namespace kalmor {

// The commands of projects, services, invoices and creditor invoices with
// their ids: "CMDKREDIBUCHEN", "CMDKREDISTORNIEREN" (TKreditor.Buchen,
// .Stornieren), "CMDANSATZNEUBERECHNEN" (UpdateSatz of the service),
// "CMDRECHVERRECHNEN" (MakeVerrechnet), "CMDRECHVERRECHNENRUECK" (MakeOffen),
// "CMDRECHBUCHEN" (Buchen), "CMDRECHSTORNIEREN" (Stornieren),
// "CMDRECHZAHLUNGSIMPORT" (ImportZahlungen, a list command),
// "CMDRECHORIGINALZUSTAND" (ManipulateToOriginalState), "CMDRECHEXPORT" (the
// order interface exports the invoice), "CMDCREATEDEBITOR" and
// "CMDUPDATEDEBITOR" (the debtor extension creates or updates the debtor of
// an address, of a project its customer). Each runs on its element when that
// is of its class, and does nothing on any other.
std::vector<TCmdRegistration> BusinessCommands();

}  // namespace kalmor
