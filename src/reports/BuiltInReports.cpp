/*
 * Gathers the registration of the built-in reports in one function that calls the registration
 * function of one report group after another. It keeps no state and builds no report itself. The
 * calls run in the written order and hand nothing back, so an exception from one of them would
 * leave the groups after it unregistered.
 */
#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repAngefArb.h"
#include "reports/repBearbeiter.h"
#include "reports/repBearbRueckList.h"
#include "reports/repBearbShared.h"
#include "reports/repFakturajournal.h"
#include "reports/repFakturavorschlag.h"
#include "reports/repKreuztabelle.h"
#include "reports/repMahnliste.h"
#include "reports/Reports.h"
#include "reports/repProjAufwKost.h"
#include "reports/repProjektstand.h"
#include "reports/repProjektUmsatz.h"
#include "reports/repProjFaktvorsch.h"
#include "reports/repProjLeistListPhasBearb.h"
#include "reports/repProjOffLSVList.h"
#include "reports/repProjRekapBuchung.h"
#include "reports/repProjSpesennachTyp.h"
#include "reports/repRechLeistList.h"
#include "reports/repRechSpesList.h"
#include "reports/repSimpleLists.h"
#include "reports/repVesr.h"
#include "reports/repVorschuesse.h"

namespace kalmor {

// Has no guard of its own: a second call would run all the registrations again, so the caller must
// see to it that it runs once.
void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterWorkInProgressReports();
    RegisterTurnoverReports();
    RegisterBearbeiterReports();
    RegisterRueckListReports();
    RegisterEmployeeTimeReports();
    // Gets the report manager handed in, unlike the other calls, which take no argument.
    RegisterSimpleListReports(GetReportManager());
    RegisterFakturavorschlagReports();
    RegisterProjFaktvorschReports();
    RegisterProjektstandReport();
    RegisterProjAufwKostReports();
    RegisterProjLeistListPhasBearbReport();
    RegisterKreuztabelleReport();
    RegisterInvoiceJournalReports();
    RegisterDunningListReports();
    RegisterServiceListReports();
    RegisterExpenseListReports();
    RegisterVesrReports();
    RegisterAdvanceListReports();
    RegisterOpenEntriesListReport();
    RegisterExpensesByTypeReport();
    RegisterBookingRecapReport();
}

}  // namespace kalmor
