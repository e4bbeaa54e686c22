#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repBearbRueckList.h"
#include "reports/repBearbeiter.h"
#include "reports/repKreuztabelle.h"
#include "reports/repProjektstand.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterBearbeiterReports();
    RegisterRueckListReports();
    RegisterProjektstandReport();
    RegisterKreuztabelleReport();
}

}  // namespace kalmor
