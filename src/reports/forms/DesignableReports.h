#pragma once
// The designable report classes of the program, each registered with the
// report manager under its class name without the leading T, upper-cased
// (RegisterDesignableReports): the parameter bases (DesignableParameterBases.h) and
// the reports on them, each asking the parameters of its base; their
// compiled layouts are the reports' own.
//
// TrbQorDefault ("RBQORDEFAULT"), the report of a designable definition
// that names none: on A4 with margins of 6.35 mm, one data view "Liste"
// over the handle Eintraege with the expression "self", whose detail band
// lists the entries by their display text under the company and the root's
// text, with the date and "Seite x von y" at the foot of every page.
//
// A few reports ask more than their base:
// - TrbAngefArb: all time up to the end of the previous month (start none);
#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "reports/forms/DesignableParameterBases.h"
#include "reports/service/ReportManager.h"

namespace kalmor {

class TrbQorDefault : public TrbQorBase {
    KERN_CLASS(TrbQorDefault, TrbQorBase)
public:
    TrbQorDefault();
};

// The compiled layout of TrbQorDefault.
std::unique_ptr<TReportLayout> DefaultDesignableLayout();

// A designable report class and the name it is registered under.
struct TDesignable {
    TReportFormClass FormClass;
    std::string Name;
};
template <class T>
TDesignable Designable() {
    return {ReportFormClassOf<T>(), text::UpperCase(std::string(T::StaticClass()->Name).substr(1))};
}
// Each unit of designable reports adds its classes to the program's list
// when the program starts; answers true (the value of the unit's constant):
//   const bool designable = AddDesignableReports([] { return std::vector{Designable<TrbA>()}; });
using TDesignables = std::vector<TDesignable> (*)();
bool AddDesignableReports(TDesignables designables);

// The registered names of the designable reports, in the order of
// registration.
std::vector<std::string> DesignableReportNames();
// Registers every designable report once (a name registered already stays).
void RegisterDesignableReports();

}  // namespace kalmor
