#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repFakturajournal.h"
#include "reports/repRechLeistList.h"
#include "reports/repRechSpesList.h"
#include "reports/repVesr.h"
#include "reports/repVorschuesse.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterInvoiceJournalReports();
    RegisterServiceListReports();
    RegisterExpenseListReports();
    RegisterVesrReports();
    RegisterAdvanceListReports();
}

}  // namespace kalmor
