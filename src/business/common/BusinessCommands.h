#pragma once
// The commands of the business classes and the classes that run them. The
// commands that need a dialog of the desktop come with the command
// framework.
#include <string>
#include <utility>
#include <vector>

#include "business/common/CmdFactory.h"

namespace kalmor {

// The commands of projects, services, invoices and creditor invoices with
// their ids: "CMDKREDIBUCHEN", "CMDKREDISTORNIEREN" (TKreditor.Buchen,
// .Stornieren), "CMDANSATZNEUBERECHNEN" (UpdateSatz of each service),
// "CMDRECHVERRECHNEN" (MakeVerrechnet), "CMDRECHVERRECHNENRUECK" (MakeOffen),
// "CMDRECHBUCHEN" (Buchen), "CMDRECHSTORNIEREN" (Stornieren),
// "CMDRECHZAHLUNGSIMPORT" (ImportZahlungen), "CMDRECHORIGINALZUSTAND"
// (ManipulateToOriginalState), "CMDRECHEXPORT" (the order interface exports
// the invoice), "CMDCREATEDEBITOR" and "CMDUPDATEDEBITOR" (the debtor
// extension creates or updates the debtor of each address, of a project its
// customer), "CMDOPENDOKPFAD" (opens the entry's document folder). Each runs
// on the objects of its class in the selection.
std::vector<std::pair<std::string, TCmdMaker>> BusinessCommands();

}  // namespace kalmor
