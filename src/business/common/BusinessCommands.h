#pragma once
// The commands of the business classes that need no dialog, registered in
// the command factory from the start (CmdFactory.h). The commands with
// dialogs come with the command framework of the application layer.
#include <string>
#include <vector>

#include "business/common/CmdFactory.h"

namespace kalmor {

// The commands of the business classes that need no dialog. The commands of
// projects, services, invoices, creditor invoices and debtors are those of the
// application layer, which registers them with their dialogs.
std::vector<TCmdRegistration> BusinessCommands();

}  // namespace kalmor
