/*
 * Supplies what a call journal needs around a phone call: the projects it can be booked on, a
 * short label for a project, the activity and service records made from it, and the corner where
 * the window opens. The functions keep no state between calls. Project choice and new services
 * depend on the current login, so results follow whoever is logged in. The two creating functions
 * return the filled object without an explicit save.
 */
#include "app/TapiJournal.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

constexpr size_t kCaptionLength = 30;

// Compares object pointers, so it finds only the very same object, not one with equal contents.
bool Contains(TKernMultiLink* list, TKernObject* object) {
    for (int i = 0; i < list->Count(); ++i)
        if (list->GetKernObject(i) == object) return true;
    return false;
}

// The cast is unchecked: the expression name must create a T or a class derived from it.
template <class T>
T* NewObject(const char* expressionName) {
    return static_cast<T*>(TKernSystem::DefaultSystem()->CreateNewObjectByExpressionName(expressionName));
}

}  // namespace

int32_t CallMinuteOfDay(TDateTime time) {
    const TimeParts parts = DecodeTime(time);
    return parts.Hour * 60 + parts.Minute;
}

std::vector<TProjekt*> CallProjects(TAdresseintrag* address) {
    std::vector<TProjekt*> projects;
    TProjektbearbeiter* user = CurrentLogin();
    if (!address || !user) return projects;
    // For an address that is not a contact person, firm stays null and only the address's own
    // links count.
    auto* contact = dynamic_cast<TKontakt*>(address);
    TFirma* firm = contact ? contact->FirmaObject() : nullptr;
    TKernObjectList* recordable = user->ErfProjekteMember();
    for (int i = 0; i < recordable->Count(); ++i) {
        auto* project = dynamic_cast<TProjekt*>(recordable->GetKernObject(i));
        if (!project) continue;
        if (Contains(address->ProjekteMember(), project) || (firm && Contains(firm->ProjekteMember(), project)))
            projects.push_back(project);
    }
    return projects;
}

std::string CallProjectCaption(TProjekt* project) {
    const std::string caption =
        Format("%s %s", {project->CodeMember()->GetAsString(), project->BetreffendMember()->GetAsString()});
    // 30 characters stay as they are; 31 become 30 plus the dots, 33 in all.
    if (text::Length(caption) <= kCaptionLength) return caption;
    return text::Sub(caption, 0, kCaptionLength) + "...";
}

TAktivitaet* CreateCallActivity(TAdresseintrag* address, TProjekt* project) {
    auto* activity = NewObject<TAktivitaet>("Aktivitaet");
    activity->KontaktArtMember()->SetAsInteger(0);
    activity->SetadresseintragObject(address);
    activity->SetprojektObject(project);
    return activity;
}

TOffeneLeistung* CreateCallService(TProjekt* project, TDateTime startTime, TDateTime endTime) {
    auto* service = NewObject<TOffeneLeistung>("OffeneLeistung");
    service->SetBearbeiterObject(CurrentLogin());
    service->SetProjektObject(project);
    service->SettypObject(dynamic_cast<TTaetigkeit*>(GetObjectProperty("TeleTaetigkeit")));
    const int32_t from = CallMinuteOfDay(startTime);
    const int32_t to = CallMinuteOfDay(endTime);
    // Seconds are already dropped, so a call from 10:00:05 to 10:00:50 gives 600 and 600 and sets
    // no minutes; one across midnight, 23:58 to 00:03, gives 1438 and 3 and sets none either.
    if (from < to) {
        service->MinutenIntVonMember()->SetAsInteger(from);
        service->MinutenIntBisMember()->SetAsInteger(to);
    }
    return service;
}

TKernRect PlaceTapiJournal(const TKernRect& available, const std::string& stored, int32_t width, int32_t height) {
    TDelimitedStringList values(",");
    values.SetDelimitedText(stored);
    // Starting at the far corner puts the window's middle past the area's centre, so without four
    // stored values the snapping below ends at the bottom right.
    int32_t left = available.Right;
    int32_t top = available.Bottom;
    if (values.Count() == 4) {
        left = StrToInt(text::Trim(values[0]));
        top = StrToInt(text::Trim(values[1]));
        width = StrToInt(text::Trim(values[2]));
        height = StrToInt(text::Trim(values[3]));
    }
    const int32_t centreX = (available.Left + available.Right) / 2;
    const int32_t centreY = (available.Top + available.Bottom) / 2;
    TKernRect placed;
    // In an area from 0 to 1920, a window 400 wide at 700 has its middle at 900, below 960, and
    // goes to 0; at 800 the middle is 1000 and it goes to 1520.
    placed.Left = left + width / 2 < centreX ? available.Left : available.Right - width;
    placed.Top = top + height / 2 < centreY ? available.Top : available.Bottom - height;
    placed.Right = placed.Left + width;
    placed.Bottom = placed.Top + height;
    return placed;
}

// The order of the values must stay the one PlaceTapiJournal reads back.
std::string TapiJournalPlacement(int32_t left, int32_t top, int32_t width, int32_t height) {
    return Format("%d,%d,%d,%d", {left, top, width, height});
}

}  // namespace kalmor
