#pragma once
// The project status (REPPROJEKTSTAND, "Projektstand"): a work sheet per
// project for its leader. It asks for a period and a project type (all by
// default) and lists the project the report runs on, or the projects of a
// container (of that type only, when one is chosen), that have services or
// expenses in the period or an advance up to the period's end with an open
// amount; a container's projects print by their leader's name.
// Per project: the leader, the period, code, description and subject, a
// grid of instructions to tick ("Bearbeitung:"); the recapitulation, one
// line per phase (all phases, sub-phases too, by their order index) or one
// for a project without phases: flags, minutes recorded, open and charged
// fees, expenses and their total, with a total line; the open advances
// with their totals; then per direct phase (or for the project itself
// without phases) that has entries in the period, "Details zu:" with its
// services and expenses. Amounts are right-aligned with two decimals, the
// page footer holds the print date and "Seite x von y".
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TKernObject;
class TProjekt;

// The report's own data of one run: the listed projects, the rows of their
// recapitulation and the services, expenses and open advances of the
// period. The rows and lists are released with it.
class TProjektstandData;

// Collects the data of the root for the period and the chosen project type
// (the object id as text, empty for all): the projects of a container whose
// entry class is the project's or derives from it, or the project itself;
// none for any other root.
std::shared_ptr<TProjektstandData> CollectProjektstand(TKernObject* root, TDateTime from, TDateTime to,
                                                       const std::string& projectType);
std::unique_ptr<TReportLayout> ProjektstandLayout(std::shared_ptr<TProjektstandData> data, TDateTime from,
                                                  TDateTime to);

void RegisterProjektstandReport();

}  // namespace kalmor
