/*
 * Shared helpers for reading entries and building bands. The readers look members up by name and
 * mostly answer a neutral value when the object, the member or its expected type is absent, so row
 * code needs few checks of its own. FetchDated collects the entries of a link for a period, and
 * the label functions place text, fields, sums and rules in one common size.
 */
#include "reports/invoicing/InvoiceProposalParts.h"

#include <cmath>
#include <memory>

#include "binding/KernStringPack.h"
#include "business/BusinessClasses.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"
#include "kern/xonAttributes.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "reports/service/ReaderValues.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutBlocks.h"

namespace kalmor::faktvorschlag {

namespace {

// The member as a T by the class tokens of the object space (the entries'
// members are read for every row), nullptr when it is none.
template <class T>
T* As(TKernMember* member) {
    return member && member->InheritsFrom(T::StaticClass()) ? static_cast<T*>(member) : nullptr;
}

}  // namespace

// The whole part of a TDateTime is the day and the fraction the time, so 45000.25 and 45000.9 are
// the same day.
bool SameDay(TDateTime a, TDateTime b) { return std::floor(a) == std::floor(b); }

// Both ends count in full: an end of 45000.0 still takes an entry at 45000.75, because all three
// values are cut to the day. An entry without a date is in no period.
bool DatedBetween(TKernObject* entry, TDateTime start, TDateTime end) {
    if (!entry) return false;
    auto* datum = As<TBADateTime>(entry->FindMemberByName("datum"));
    if (!datum || datum->IsNull()) return false;
    const double day = std::floor(datum->GetAsDateTime());
    return day >= std::floor(start) && day <= std::floor(end);
}

bool IsProject(TKernObject* object) { return dynamic_cast<TProjekt*>(object) != nullptr; }

// Knows just these four names, matched exactly; another name answers false without any error, so a
// new class needs its own line. Derived classes match as well, and a null object does not.
bool IsClass(TKernObject* object, const char* expressionName) {
    const std::string name = expressionName;
    if (name == "OffeneLeistung") return dynamic_cast<TOffeneLeistung*>(object);
    if (name == "OffeneSpesen") return dynamic_cast<TOffeneSpesen*>(object);
    if (name == "OffeneAuslage") return dynamic_cast<TOffeneAuslage*>(object);
    if (name == "Vorschuss") return dynamic_cast<TVorschuss*>(object);
    return false;
}

TKernObject* LinkedObject(TKernObject* object, const char* member) {
    auto* link = object ? As<TKernObjectReference>(object->FindMemberByName(member)) : nullptr;
    return link ? link->GetKernObject() : nullptr;
}

// A null value reads as false, the same as a missing member.
bool BoolOf(TKernObject* object, const char* member) {
    auto* b = object ? As<TBABoolean>(object->FindMemberByName(member)) : nullptr;
    return b && !b->IsNull() && b->GetAsBoolean();
}

TCheckedCount IntOf(TKernObject* object, const char* member) { return ReadCount(object, member); }

TCheckedAmount CurrOf(TKernObject* object, const char* member) { return ReadAmount(object, member); }

// The entries of a link dated in the period: through the database where the
// link has a mapper, else from memory with the same condition.
std::vector<TKernObject*> FetchDated(TKernObject* owner, const char* link, const std::string& condition, TDateTime start,
                                TDateTime end) {
    std::vector<TKernObject*> found;
    auto* multi = dynamic_cast<TKernMultiLink*>(owner->FindMemberByName(link));
    if (!multi) return found;
    // Here the condition alone selects and the dates are not looked at, while the loop below uses
    // the dates and ignores the condition. The caller must therefore pass a condition that means
    // the same period. The owner must not be null.
    if (multi->GetMemberPersistenceMapper()) {
        // The list is destroyed on return while the bare pointers live on in the result, so the
        // objects must belong to something other than this list.
        std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
        multi->FetchBySQLCondition(list.get(), condition, "");
        for (int i = 0; i < list->Count(); ++i)
            if (TKernObject* o = list->GetKernObject(i)) found.push_back(o);
        return found;
    }
    for (int i = 0; i < multi->Count(); ++i) {
        TKernObject* o = multi->GetKernObject(i);
        if (DatedBetween(o, start, end)) found.push_back(o);
    }
    return found;
}

// Whole minutes as the setting "AnzeigeMinuten" shows them.
std::string MinutesText(TKernDirectElement* value) {
    // The amount is held in ten-thousandths and the division drops the fraction: 905000, that is
    // 90.5, is shown as 90 minutes.
    if (auto* c = dynamic_cast<TBACurrency*>(value)) return FormatMinutes(1, static_cast<double>(c->GetAsCurrency().Scaled / 10000));
    if (auto* n = dynamic_cast<TBANumeric*>(value)) return FormatMinutes(1, n->IsNull() ? 0 : n->GetAsFloat());
    return value ? value->GetStringRepresentation(1) : "";
}

TQRKernLabel& Text(TQRCustomBand& band, const std::string& caption, double x, double y, double width, bool bold,
                   TLabelAlign align) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>();
    label.Caption = caption;
    label.Style = blocks::Place(x, y, width, align, bold, 8);
    return label;
}

TQRKernLabel& Field(TQRCustomBand& band, const std::string& name, const std::string& expression, double x, double y,
                    double width, TLabelAlign align, TKernAsStringRenderer* renderer) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    label.SetExpression(expression);
    label.Style = blocks::Place(x, y, width, align, false, 8);
    label.Renderer = renderer;
    return label;
}

// Keeps the address of the summed label, which must live as long as the sum. Resetting after print
// makes each printed sum start again from zero.
TxonQRSumLabel& SumOf(TQRCustomBand& band, const std::string& name, TQRKernLabel& of, double x, double y,
                      double width, bool minutes) {
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(name);
    sum.SetKernLabel(&of);
    sum.ResetAfterPrint = true;
    if (minutes) sum.DisplayFormat = blocks::kMinutesFormat;
    sum.Style = blocks::Place(x, y, width, TLabelAlign::Right, true, 8);
    return sum;
}

void Line(TQRCustomBand& band, double x, double y, double width) {
    band.AddLabel<TQRShape>().Style = blocks::RulePlace(x, y, width);
}

void CompanyHeader(TQRCustomBand& titleBand) {
    // The name marks a band already extended; without this check a second run would push the
    // labels down again and add another company line.
    for (const auto& label : titleBand.Labels())
        if (label->Name == "lblFirma") {  // a run again: the setting anew
            label->Caption = GetPropertyAsString("Firma");
            return;
        }
    // The existing labels move before the company is added, so that it alone stays at the top in
    // the 6 gained.
    for (const auto& label : titleBand.Labels()) label->Style.Y += 6;
    titleBand.Height += 6;
    TQRKernLabel& company = Text(titleBand, GetPropertyAsString("Firma"), 0, 0, 120, true);
    company.Name = "lblFirma";
    company.Style.Size = 9;
}

// An ordinary text label, so the brackets follow the size set in Text.
void Box(TQRCustomBand& band, double x, double y) { Text(band, "[   ]", x, y, 6); }

}  // namespace kalmor::faktvorschlag
