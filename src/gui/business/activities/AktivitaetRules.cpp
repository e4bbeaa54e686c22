/*
 * Applies the rules for an activity's calendar time and for filing a chosen document. The calendar
 * time is a start and a duration in minutes; a null duration means all day, and the end is not
 * stored but computed from the two and turned back into them when edited. For documents, a plan is
 * worked out that tells whether the chosen file already lies in the document folder or is to be
 * copied there; no file is changed here.
 */
#include "gui/business/activities/AktivitaetRules.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/documents/BDokumente.h"
#include "foundation/xonUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// The path with every link resolved as far as it exists.
std::filesystem::path Resolved(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    // The error-code overload does not throw on a file system error; the path is then only
    // normalised as text.
    return error ? std::filesystem::path(path).lexically_normal() : resolved;
}

bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // A path outside the folder has ".." as the first component of its relative path. Comparing
    // the whole component lets a file named "..x" count as inside.
    const std::filesystem::path relative = path.lexically_relative(folder);
    return !relative.empty() && !relative.is_absolute() && *relative.begin() != "..";
}

}  // namespace

bool KalenderGanzerTag(TAktivitaet* aktivitaet) { return aktivitaet->KalenderDauerMember()->IsNull(); }

// Writes only on a real change, so switching off all day for an activity that already has a
// duration keeps that duration. Otherwise it gets 60 minutes, and a start of 8:00 if it has none.
void SetKalenderGanzerTag(TAktivitaet* aktivitaet, bool ganzerTag) {
    if (ganzerTag) {
        if (!KalenderGanzerTag(aktivitaet)) aktivitaet->KalenderDauerMember()->SetToNull();
        return;
    }
    if (!KalenderGanzerTag(aktivitaet)) return;
    if (aktivitaet->KalenderVonMember()->IsNull()) aktivitaet->KalenderVonMember()->SetAsDateTime(EncodeTime(8, 0, 0, 0));
    aktivitaet->KalenderDauerMember()->SetAsInteger(60);
}

std::string KalenderBisText(TAktivitaet* aktivitaet) {
    if (KalenderGanzerTag(aktivitaet) || aktivitaet->KalenderVonMember()->IsNull()) return std::string();
    const TDateTime end = TimeOf(aktivitaet->KalenderVonMember()->GetAsDateTime()) +
                          aktivitaet->KalenderDauerMember()->GetAsInteger() / double(kMinutesPerDay);
    // The remainder turns a value rounded up to 1440 into 0. An end after midnight shows as the
    // clock time of the next day: 23:30 plus 60 minutes gives "0:30".
    const int minutes = static_cast<int>(std::lround(TimeOf(end) * kMinutesPerDay)) % kMinutesPerDay;
    return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
}

void SetKalenderBis(TAktivitaet* aktivitaet, const std::string& text) {
    if (text.empty()) return;
    const TDateTime end = ClockTextToTime(text);
    const TDateTime start = TimeOf(aktivitaet->KalenderVonMember()->GetAsDateTime());
    const long minutes = std::lround((end - start) * kMinutesPerDay);
    // An end at or after the start changes the duration only, which also ends an all-day state.
    if (minutes >= 0) {
        aktivitaet->KalenderDauerMember()->SetAsInteger(static_cast<int32_t>(minutes));
        return;
    }
    if (KalenderGanzerTag(aktivitaet)) {
        aktivitaet->KalenderVonMember()->SetAsDateTime(end);
        return;
    }
    const int32_t dauer = aktivitaet->KalenderDauerMember()->GetAsInteger();
    // An end before the start moves the start and keeps the duration: with 9:00 and 60 minutes,
    // the end 8:30 gives the start 7:30.
    aktivitaet->KalenderVonMember()->SetAsDateTime(end - dauer / double(kMinutesPerDay));
}

TDokumentZiel PlanDokumentZiel(const std::string& dokPfad, const std::string& gewaehlt) {
    TDokumentZiel ziel;
    ziel.Basis = IncludeTrailingBackslashText(dokPfad);
    if (ziel.Basis.empty() || gewaehlt.empty()) return ziel;
    // Both sides of the later comparisons are resolved, as a document folder reached through a
    // link would otherwise not match the files in it.
    const std::filesystem::path folder = Resolved(ziel.Basis);
    const std::string relative = dokumente::RelativeToFolder(gewaehlt, ziel.Basis);
    // An empty or unchanged result means the file is not below the folder by its name, and a copy
    // is planned instead.
    if (!relative.empty() && relative != gewaehlt) {
        // Inside by its name; a link inside that leads out of the folder is
        // no document of it.
        if (!Inside(Resolved(gewaehlt), folder)) return ziel;
        ziel.Art = TDokumentZiel::Innen;
        ziel.Name = relative;
        return ziel;
    }
    const std::string name = std::filesystem::path(gewaehlt).filename().string();
    // The name is appended to the folder as text, so it must be one plain component. A backslash
    // is an ordinary character to the Linux path class and has to be looked for separately.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return ziel;
    const std::string target = ziel.Basis + name;
    std::error_code error;
    // Looks at the link itself, not its target: copying onto an existing link would write to the
    // place it points to.
    if (std::filesystem::is_symlink(target, error)) return ziel;
    if (!Inside(Resolved(target), folder)) return ziel;
    ziel.Art = TDokumentZiel::Kopie;
    ziel.Name = name;
    ziel.Ziel = target;
    return ziel;
}

TDateTime BisTerminVorgabe() { return Today() + GetIntegerProperty("PendenzenVorschauTage"); }

}  // namespace kalmor
