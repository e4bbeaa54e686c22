// The service timer of the logged-in employee (`TLeistungTimer`, the one his
// `GetTimer` gives): it runs on at most one open service, counts the whole
// seconds since `StartZeit` and writes the rounded minutes into the service.
//
// Between runs the measured time lives in the service's `timerSekunden`. A
// run on a service whose minutes were typed (or changed by hand since the
// last run) starts from those minutes and one second more, so that the first
// update rounds a started minute up. Minutes are rounded like the minutes of
// times: to a multiple of "RundenMinuten", up unless "TimerRoundUp" is false.
// Without a login, and on a stopped timer, the operations do nothing (except
// that SetTimerLeistung with a service starts it).
#include <cmath>
#include <cstdint>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

TLeistungTimer* TheTimer() {
    TProjektbearbeiter* login = CurrentLogin();
    return login ? login->GetTimer() : nullptr;
}

int64_t Milliseconds(TDateTime t) { return std::llround(t * 86400000.0); }

int32_t SecondsOf(TOffeneLeistung* s) {
    return s->timerSekundenMember()->IsNull() ? 0 : s->timerSekundenMember()->GetAsInteger();
}

int32_t RoundedMinutes(int64_t seconds) { return RoundMinutes(projekte::TimerRoundUp(), static_cast<double>(seconds) / 60.0); }

void SetStart(TLeistungTimer* timer, TDateTime start) { timer->StartZeitMember()->SetAsDateTime(start); }

}  // namespace

int32_t TLeistungTimer::ElapsedSekunden() {
    TLeistungTimer* timer = TheTimer();
    if (!timer || !timer->leistungObject()) return 0;
    return static_cast<int32_t>((Milliseconds(Now()) - Milliseconds(timer->StartZeitMember()->GetAsDateTime())) / 1000);
}

void TLeistungTimer::UpdateLeistung() {
    TLeistungTimer* timer = TheTimer();
    TOffeneLeistung* s = timer ? timer->leistungObject() : nullptr;
    if (!s) return;
    const int32_t minutes = RoundedMinutes(static_cast<int64_t>(SecondsOf(s)) + ElapsedSekunden());
    if (s->MinutenIntMember()->GetAsInteger() != minutes) s->MinutenIntMember()->SetAsInteger(minutes);
}

void TLeistungTimer::SetTimerLeistung(TOffeneLeistung* leist) {
    TLeistungTimer* timer = TheTimer();
    if (!timer) return;
    TOffeneLeistung* running = timer->leistungObject();
    if (leist == running) return;
    if (running) {
        running->timerSekundenMember()->SetAsInteger(SecondsOf(running) + ElapsedSekunden());
        SetStart(timer, Now());
        UpdateLeistung();
        timer->SetleistungObject(nullptr);
    }
    if (!leist) return;
    const int32_t typed = leist->MinutenIntMember()->GetAsInteger();
    if (SecondsOf(leist) == 0 || RoundedMinutes(SecondsOf(leist)) != typed)
        leist->timerSekundenMember()->SetAsInteger(typed * 60 + 1);
    timer->SetleistungObject(leist);
    SetStart(timer, Now());
}

void TLeistungTimer::StopTimer() { SetTimerLeistung(nullptr); }

void TLeistungTimer::CancelTimer() {
    TLeistungTimer* timer = TheTimer();
    if (!timer || !timer->leistungObject()) return;
    SetStart(timer, Now());
    StopTimer();
}

void TLeistungTimer::IncSekunden(int32_t sekunden) {
    TLeistungTimer* timer = TheTimer();
    TOffeneLeistung* s = timer ? timer->leistungObject() : nullptr;
    if (s && static_cast<int64_t>(SecondsOf(s)) + ElapsedSekunden() + sekunden > 0)
        SetStart(timer, timer->StartZeitMember()->GetAsDateTime() - sekunden / 86400.0);
    UpdateLeistung();
}

}  // namespace kalmor
