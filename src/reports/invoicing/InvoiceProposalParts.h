#pragma once
// What the invoice proposal reports share: reading members of the entries
// by name (a missing member reads as empty), the period test, and the
// labels of their layouts (columns, sums, captions, boxes to tick).
#include <cstdint>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "reports/forms/BandComponents.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {

class TKernObject;
class TKernAsStringRenderer;
class TKernDirectElement;

namespace faktvorschlag {

bool SameDay(TDateTime a, TDateTime b);
// The entry's "datum" is not null and lies between the two days, both
// inclusive (the time of day does not count).
bool DatedBetween(TKernObject* entry, TDateTime start, TDateTime end);
// The entries of the object's link dated in the period: through the
// database (the SQL condition) where the link has a mapper, else from
// memory with the same test.
std::vector<TKernObject*> FetchDated(TKernObject* owner, const char* link, const std::string& condition,
                                     TDateTime start, TDateTime end);
// Whole minutes (a number, or an amount holding minutes) as the setting
// "AnzeigeMinuten" shows them.
std::string MinutesText(TKernDirectElement* value);
bool IsProject(TKernObject* object);
bool IsClass(TKernObject* object, const char* expressionName);
TKernObject* LinkedObject(TKernObject* object, const char* member);
bool BoolOf(TKernObject* object, const char* member);
// A whole number and an amount of the object under the reader's read check
// (ReaderValues.h); 0 for a missing or null member.
TCheckedCount IntOf(TKernObject* object, const char* member);
TCheckedAmount CurrOf(TKernObject* object, const char* member);
inline Currency Add(Currency a, Currency b) { return Currency{a.Scaled + b.Scaled}; }
inline Currency Sub(Currency a, Currency b) { return Currency{a.Scaled - b.Scaled}; }

// Layout helpers: millimetres within the 180 mm of the page.
TQRKernLabel& Text(TQRCustomBand& band, const std::string& caption, double x, double y, double width,
                   bool bold = false, TLabelAlign align = TLabelAlign::Left);
TQRKernLabel& Field(TQRCustomBand& band, const std::string& name, const std::string& expression, double x, double y,
                    double width, TLabelAlign align = TLabelAlign::Left, TKernAsStringRenderer* renderer = nullptr);
// A sum reset after each print; minutes as the setting "AnzeigeMinuten"
// shows them.
TxonQRSumLabel& SumOf(TQRCustomBand& band, const std::string& name, TQRKernLabel& of, double x, double y,
                      double width, bool minutes = false);
// The company of the setting "Firma" above the title (read when the report
// is created), the title and its line moved down below it.
void CompanyHeader(TQRCustomBand& titleBand);
// An empty box to tick, 3 mm wide.
void Box(TQRCustomBand& band, double x, double y);
void Line(TQRCustomBand& band, double x, double y, double width);

}  // namespace faktvorschlag
}  // namespace kalmor
