/*
 * Turns activities into calendar events and changed events back into activities, with moments held
 * as days plus a fraction of a day. KalenderEventOf builds an event, Verschoben and Gestreckt
 * return changed copies of one, and SchreibeKalenderEvent compares an event with its activity and
 * writes the differences back. A null duration marks the whole day in both directions. Times are
 * compared and written as rounded minutes, because sums of fractions such as 1/1440 are not exact.
 */
#include "gui/business/activities/KalenderRules.h"

#include <cmath>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/UpdateDbTracker.h"
#include "business/users/RightKinds.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

TDateTime Minutes(int minutes) { return minutes / double(kMinutesPerDay); }

// The time of day to the minute.
int MinuteOfDay(TDateTime value) { return static_cast<int>(std::lround(TimeOf(value) * kMinutesPerDay)) % kMinutesPerDay; }

std::string TextOf(TKernObject* object) { return object ? object->GetStringRepresentation(1) : std::string(); }

// The calendar members of an activity as they are before a change.
struct TKalenderWerte {
    bool datumNull, vonNull, dauerNull;
    TDateTime datum, von;
    int32_t dauer;
    std::string titel;

    // The null flags are declared first and so are initialised first; the value initialisers rely
    // on that order and read a member only when it is not null.
    explicit TKalenderWerte(TAktivitaet* a)
        : datumNull(a->DatumMember()->IsNull()), vonNull(a->KalenderVonMember()->IsNull()),
          dauerNull(a->KalenderDauerMember()->IsNull()), datum(datumNull ? 0 : a->DatumMember()->GetAsDateTime()),
          von(vonNull ? 0 : a->KalenderVonMember()->GetAsDateTime()),
          dauer(dauerNull ? 0 : a->KalenderDauerMember()->GetAsInteger()), titel(a->TitelMember()->GetAsString()) {}

    // A member that was null goes back to null, not to the 0 held in its place: a duration of 0
    // would read as a timed event instead of a whole day.
    void Restore(TAktivitaet* a) const {
        if (datumNull) a->DatumMember()->SetToNull();
        else a->DatumMember()->SetAsDateTime(datum);
        if (vonNull) a->KalenderVonMember()->SetToNull();
        else a->KalenderVonMember()->SetAsDateTime(von);
        if (dauerNull) a->KalenderDauerMember()->SetToNull();
        else a->KalenderDauerMember()->SetAsInteger(dauer);
        a->TitelMember()->SetAsString(titel);
    }
};

}  // namespace

// Gives false for a null calendar too, and for one whose parent entry is empty or no project.
bool IsProjektKalender(TCalendarContainer* calendar) {
    return calendar && dynamic_cast<TProjekt*>(calendar->ParentEintragMember()->GetKernObject());
}

std::string KalenderPrefix(TAktivitaet* aktivitaet, bool projektKalender) {
    std::string prefix;
    if (!projektKalender) {
        if (TProjekt* projekt = aktivitaet->projektObject()) prefix = projekt->CodeMember()->GetAsString();
    } else if (TProjektbearbeiter* zustaendig = aktivitaet->zustaendigObject()) {
        prefix = TextOf(zustaendig);
    } else {
        prefix = TextOf(aktivitaet->erfasserObject());
    }
    if (TAktivitaetsTyp* typ = aktivitaet->typObject()) {
        // The separator needs a first part: "P7" and "Sitzung" give "P7, Sitzung", without a code
        // the type stands alone.
        if (!prefix.empty()) prefix += ", ";
        prefix += typ->BezeichnungMember()->GetAsString();
    }
    return prefix;
}

TKalenderEvent KalenderEventOf(TAktivitaet* aktivitaet, bool projektKalender) {
    TKalenderEvent event;
    const TDateTime day = aktivitaet->DatumMember()->IsNull() ? 0 : DateOf(aktivitaet->DatumMember()->GetAsDateTime());
    event.GanzerTag = aktivitaet->KalenderDauerMember()->IsNull();
    if (event.GanzerTag) {
        event.Start = event.Ende = day;
    } else {
        // A timed event without a start counts from midnight. A start of 08:00 is minute 480; with
        // a duration of 90 the event ends at minute 570, 09:30.
        const int von = aktivitaet->KalenderVonMember()->IsNull() ? 0 : MinuteOfDay(aktivitaet->KalenderVonMember()->GetAsDateTime());
        event.Start = day + Minutes(von);
        event.Ende = event.Start + Minutes(aktivitaet->KalenderDauerMember()->GetAsInteger());
    }
    event.Caption = aktivitaet->TitelMember()->GetAsString();
    const std::string text = aktivitaet->TextMember()->GetStringRepresentation(1);
    const std::string prefix = KalenderPrefix(aktivitaet, projektKalender);
    event.Message = prefix.empty() ? text : prefix + " \r\n" + text;
    return event;
}

int KalenderMinuten(TDateTime start, TDateTime ende) { return static_cast<int>(std::lround((ende - start) * kMinutesPerDay)); }

TKalenderEvent Verschoben(const TKalenderEvent& event, TDateTime start) {
    TKalenderEvent moved = event;
    // Half a minute is added before the time is cut off, so that a start a rounding error before
    // midnight still falls on the new day.
    moved.Start = event.GanzerTag ? DateOf(start + Minutes(1) / 2) : start;
    moved.Ende = moved.Start + (event.Ende - event.Start);
    return moved;
}

TKalenderEvent Gestreckt(const TKalenderEvent& event, TDateTime ende) {
    TKalenderEvent stretched = event;
    if (event.GanzerTag) return stretched;
    stretched.Ende = ende < event.Start ? event.Start : ende;
    return stretched;
}

TKalenderSchreiben SchreibeKalenderEvent(TAktivitaet* aktivitaet, const TKalenderEvent& event) {
    const TKalenderWerte before(aktivitaet);
    // The same half minute as in Verschoben: a start at 23:59:59.9 gives the next day here and
    // minute 0 in von, so the two agree.
    const TDateTime datum = DateOf(event.Start + Minutes(1) / 2);
    const int von = MinuteOfDay(event.Start);
    const int dauer = KalenderMinuten(event.Start, event.Ende);
    std::vector<const char*> members;
    if (before.datumNull || DateOf(before.datum) != datum) members.push_back("datum");
    if (!event.GanzerTag && (before.vonNull || MinuteOfDay(before.von) != von)) members.push_back("kalendervon");
    // A whole day differs when a duration is set; a timed event differs when none is set or the
    // minutes are not the same.
    if (event.GanzerTag ? !before.dauerNull : before.dauerNull || before.dauer != dauer) members.push_back("kalenderdauer");
    if (before.titel != event.Caption) members.push_back("titel");
    if (members.empty()) return TKalenderSchreiben::Unveraendert;
    // Every changed member is checked before the first write, so a refusal on the last one leaves
    // the activity untouched.
    for (const char* member : members)
        if (!aktivitaet->CheckRight(BusinessSession(), kRightWrite, member)) return TKalenderSchreiben::Verweigert;
    try {
        aktivitaet->DatumMember()->SetAsDateTime(datum);
        // Only the duration is cleared for a whole day; the calendar start keeps its old value.
        if (event.GanzerTag) {
            aktivitaet->KalenderDauerMember()->SetToNull();
        } else {
            aktivitaet->KalenderVonMember()->SetAsDateTime(Minutes(von));
            aktivitaet->KalenderDauerMember()->SetAsInteger(dauer);
        }
        aktivitaet->TitelMember()->SetAsString(event.Caption);
        GetUpdateDbTracker().UpdateDatabase();
    } catch (...) {
        before.Restore(aktivitaet);
        throw;
    }
    return TKalenderSchreiben::Geschrieben;
}

std::pair<TDateTime, TDateTime> KalenderTage(TDateTime day, int ansicht) {
    day = DateOf(day);
    // A month of 31 days that begins on a Wednesday takes two days before it and two after it: 35
    // days, five full weeks.
    if (ansicht == kKalenderMonat)
        return {FirstDayOfWeek(FirstDayOfMonth(day)), FirstDayOfWeek(LastDayOfMonth(day)) + 6};
    return {FirstDayOfWeek(day), FirstDayOfWeek(day) + 6};
}

TAktivitaet* NeueKalenderAktivitaet(TCalendarContainer* calendar, TDateTime start, TDateTime ende) {
    auto* parent = calendar ? dynamic_cast<TUserEintrag*>(calendar->ParentEintragMember()->GetKernObject()) : nullptr;
    TLinkRolle* role = calendar ? calendar->RolleObject() : nullptr;
    if (!parent || !role) return nullptr;
    auto* aktivitaet = dynamic_cast<TAktivitaet*>(role->CreateTarget(parent));
    if (!aktivitaet) return nullptr;
    aktivitaet->DatumMember()->SetAsDateTime(DateOf(start));
    aktivitaet->KalenderVonMember()->SetAsDateTime(Minutes(MinuteOfDay(start)));
    // Midnight plus 1440 minutes sets no duration, which KalenderEventOf reads as a whole day. Two
    // whole days are written as a timed event of 2880 minutes.
    const bool oneWholeDay = TimeOf(start) == 0 && KalenderMinuten(start, ende) == kMinutesPerDay;
    if (!oneWholeDay) aktivitaet->KalenderDauerMember()->SetAsInteger(KalenderMinuten(start, ende));
    return aktivitaet;
}

}  // namespace kalmor
