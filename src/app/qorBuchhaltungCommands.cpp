/*
 * Posts and reverses creditor invoices, passes addresses and projects to the debtor and creditor
 * accounting, and prepares payroll exports and balance carry-overs. The small commands act
 * directly on their element. The two dialogs work on a reference-counted data object: it is filled
 * with defaults, shown by ShowDialogData, and read back after OK. For payroll, PresetLohnExport
 * supplies the dates that AskLohnExport then lets the user change. For balances,
 * ShowSaldoUebertrag collects the users first and runs Ausfuehren last.
 */
#include "app/qorBuchhaltungCommands.h"

#include <algorithm>

#include "app/Debitoren.h"
#include "app/Kreditoren.h"
#include "app/qorRechnungCommands.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// A null flag counts as false, so an invoice whose gebucht was never set can be posted but not
// reversed.
bool Flag(TBABoolean* member) { return !member->IsNull() && member->GetAsBoolean(); }

class TCmdKrediBuchen : public TCmdOnElement<TKreditor> {
    KERN_COMMAND(TCmdKrediBuchen, TQorCommand)
    void Run(TKreditor* invoice) override {
        if (!Flag(invoice->gebuchtMember())) invoice->Buchen();
    }
};
class TCmdKrediStornieren : public TCmdOnElement<TKreditor> {
    KERN_COMMAND(TCmdKrediStornieren, TQorCommand)
    void Run(TKreditor* invoice) override {
        if (Flag(invoice->gebuchtMember())) invoice->Stornieren();
    }
};
// The debtor of a project or an address, created or updated in the debtor
// accounting.
TKernObject* DebitorObject(TKernElement* element) {
    // A project is handed on as itself, not as its address; any other element, or none, gives
    // nullptr and the debtor commands then do nothing.
    if (auto* projekt = dynamic_cast<TProjekt*>(element)) return projekt;
    return dynamic_cast<TAdresseintrag*>(element);
}
class TCmdCreateDebitor : public TQorCommand {
    KERN_COMMAND(TCmdCreateDebitor, TQorCommand)
    TKernObject* DoIt() override {
        if (TKernObject* object = DebitorObject(GetElement())) app::Debitoren::ExportNewDebitor(object);
        return nullptr;
    }
};
class TCmdUpdateDebitor : public TQorCommand {
    KERN_COMMAND(TCmdUpdateDebitor, TQorCommand)
    TKernObject* DoIt() override {
        if (TKernObject* object = DebitorObject(GetElement())) app::Debitoren::ExportChangedDebitor(object);
        return nullptr;
    }
};
// The creditor of an address, created or updated in the creditor accounting.
class TCmdCreateKreditor : public TCmdOnElement<TAdresseintrag> {
    KERN_COMMAND(TCmdCreateKreditor, TQorCommand)
    void Run(TAdresseintrag* address) override { app::Kreditoren::ExportNewCreditorAddress(address); }
};
class TCmdUpdateKreditor : public TCmdOnElement<TAdresseintrag> {
    KERN_COMMAND(TCmdUpdateKreditor, TQorCommand)
    void Run(TAdresseintrag* address) override { app::Kreditoren::ExportChangedCreditorAddress(address); }
};

// The first day exists in every month, which keeps later month arithmetic free of day clamping: 31
// March becomes 1 March, and one month back is 1 February.
TDateTime FirstOfMonth(TDateTime date) {
    const DateParts parts = DecodeDate(date);
    return EncodeDate(parts.Year, parts.Month, 1);
}

}  // namespace

// Copies the four dates and nothing else; the parameter is the base class, so the target may be
// another kind of payroll command.
void TCmdLohnPlugin::AssignTo(TCmdLohnPlugin& target) const {
    target.PeriodeVon = PeriodeVon;
    target.EintraegeVon = EintraegeVon;
    target.EintraegeBis = EintraegeBis;
    target.PeriodeBis = PeriodeBis;
}

void RegisterBuchhaltungCommands() {
    // Compares the class and not just the key, so the set is skipped only when this very command
    // already holds the key.
    if (TCmdFactory::FindCommandClass("CMDLOHNEXPORT") == TCmdLohnExport::StaticClass()) return;
    TCmdFactory::Register<TCmdLohnExport>("CMDLOHNEXPORT", "Lohn Export", false);
    TCmdFactory::Register<TCmdLohnKSTExport>("CMDLOHNKSTEXPORT", "Lohn-KST Export", false);
    TCmdFactory::Register<TCmdCreateDebitor>("CMDCREATEDEBITOR", "Neue Adresse in Debitorbuchhaltung erstellen", false);
    TCmdFactory::Register<TCmdUpdateDebitor>("CMDUPDATEDEBITOR", "Adressdaten in Debitorbuchhaltung aktualisieren",
                                             false);
    TCmdFactory::Register<TCmdKrediBuchen>("CMDKREDIBUCHEN", "&Buchen", false);
    TCmdFactory::Register<TCmdKrediStornieren>("CMDKREDISTORNIEREN", "&Stornieren", false);
    TCmdFactory::Register<TCmdCreateKreditor>("CMDCREATEKREDITOR", "Neue Adresse in Kreditorbuchhaltung erstellen",
                                              false);
    TCmdFactory::Register<TCmdUpdateKreditor>("CMDUPDATEKREDITOR", "Adressdaten in Kreditorbuchhaltung aktualisieren",
                                              false);
    TCmdFactory::Register(nullptr, nullptr, "CMDPROJEKTBUCHHALTUNG", "Buchhaltung", false);
}

// --- payroll ------------------------------------------------------------------

void PresetLohnExport(TCmdLohnPlugin& command) {
    // On 15 March 2024 this gives 1 February 2024; in January it reaches back to December of the
    // previous year.
    const TDateTime first = IncMonth(FirstOfMonth(Today()), -1);
    // One day before the current month starts, which is right for any month length: on 15 March
    // 2024 it gives 29 February.
    const TDateTime last = FirstOfMonth(Today()) - 1;
    command.PeriodeVon = command.EintraegeVon = first;
    command.PeriodeBis = command.EintraegeBis = last;
}

bool AskLohnExport(TCmdLohnPlugin& command) {
    auto* dialog = new TLohnExportParameter;
    // Holds a reference for the whole function, so the early returns and a raised exception
    // release the dialog object without an explicit delete.
    InterfacePtr<IInterface> held(static_cast<IInterface*>(dialog));
    dialog->Von = FormatDateTime("dd.mm.yyyy", command.EintraegeVon);
    dialog->Bis = FormatDateTime("dd.mm.yyyy", command.EintraegeBis);
    // The window shows the period as month and year only, so the day of PeriodeVon is not kept.
    const DateParts period = DecodeDate(command.PeriodeVon);
    dialog->Monat = std::to_string(period.Month);
    dialog->Jahr = std::to_string(period.Year);
    if (ShowDialogData("frmPopUpLohnExport", dialog) != kModalOk) return false;
    // Parsed into locals, and before month and year: an invalid date therefore raises even if the
    // month is unreadable too, and the command is still untouched.
    const TDateTime von = StrToDate(dialog->Von), bis = StrToDate(dialog->Bis);
    int month = 0, year = 0;
    TDateTime first = 0;
    // The order matters, as TryEncodeDate needs both numbers read. It also rejects what parses but
    // is no month: "13" passes TryStrToInt and fails here.
    if (!TryStrToInt(text::Trim(dialog->Monat), month) || !TryStrToInt(text::Trim(dialog->Jahr), year) ||
        !TryEncodeDate(year, month, 1, first))
        return false;
    // The command is written only from here on, when every input has been accepted.
    command.EintraegeVon = von;
    command.EintraegeBis = bis;
    command.PeriodeVon = first;
    command.PeriodeBis = IncMonth(first, 1);
    return true;
}

// --- balance carry-over ------------------------------------------------------------

TSaldoUebertrag::TSaldoUebertrag(std::vector<TProjektbearbeiter*> users) : Users(std::move(users)) {
    UeberzeitText = FerienText = FormatMinutes(1, 0);
    // The two key dates start as 1 January of the current year and as today; FerienStichtag later
    // decides which one is used.
    const DateParts today = DecodeDate(Today());
    Datum = EncodeDate(today.Year, 1, 1);
    StichtagDatum = Today();
}

// The count form also covers an empty list, so Users[0] is read only when it exists.
std::string TSaldoUebertrag::MitarbeiterText() const {
    if (Users.size() == 1) return Users[0]->NameMember()->GetAsString();
    return Format(Translate("%d Mitarbeiter"), {static_cast<int>(Users.size())});
}

// Both durations are converted before the loop, so an unreadable one raises before any user's
// balance is touched.
void TSaldoUebertrag::Ausfuehren() {
    auto minutes = [](bool given, const std::string& value) -> int32_t {
        // A value that was not chosen is not parsed, so leftover text in its field cannot raise.
        if (!given) return 0;
        try {
            return StrToMinutes(value, 1);
        } catch (const std::exception&) {
            // Replaces the parser's exception with a translated message that names the rejected
            // text.
            throw EGuiError(Format(Translate("Ungültiger Zeitwert: %s"), {value}));
        }
    };
    // A value counts only if its group is checked and "Wert:" is chosen. The flags go along with
    // the minutes because 0 alone could mean an entered zero or no entry: UeberzeitAnlegen without
    // UeberzeitWert passes false and 0.
    const bool ueberzeitGiven = UeberzeitAnlegen && UeberzeitWert, ferienGiven = FerienAnlegen && FerienWert;
    const int32_t ueberzeit = minutes(ueberzeitGiven, UeberzeitText);
    const int32_t ferien = minutes(ferienGiven, FerienText);
    // Each user gets the same values and one common date. An exception ends the loop, and the
    // success message is then not shown.
    for (TProjektbearbeiter* user : Users)
        user->MakeSaldoVortrag(UeberzeitAnlegen, FerienAnlegen, ueberzeitGiven, ferienGiven, ueberzeit, ferien,
                               FerienStichtag, FerienStichtag ? StichtagDatum : Datum);
    GetGuiHelper()->MsgBox(Translate("Saldi übertragen erfolgreich abgeschlossen."), "",
                           {TMsgButtons::Ok, TMsgIcon::Information});
}

std::vector<TProjektbearbeiter*> SaldoUebertragUsers(TKernElement* element) {
    std::vector<TProjektbearbeiter*> users;
    auto collect = [&](TKernObjectList* list) {
        for (int i = 0; i < list->Count(); ++i) {
            TKernObject* item = list->GetKernObject(i);
            // A group lists link objects, so the link is replaced by its user; if that is nullptr,
            // the cast below yields nullptr and the item is skipped.
            if (auto* link = dynamic_cast<TBenutzerGruppenLink*>(item)) item = link->benutzerObject();
            auto* user = dynamic_cast<TProjektbearbeiter*>(item);
            // Keeps the first occurrence and the list order: A, B, A becomes A, B, so nobody's
            // balance is carried over twice.
            if (user && std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
        }
    };
    // Each cast of a null element fails, so nullptr ends with an empty result like any unsuitable
    // class.
    if (auto* user = dynamic_cast<TProjektbearbeiter*>(element))
        users.push_back(user);
    else if (auto* group = dynamic_cast<TBenutzerGruppe*>(element))
        collect(group->benutzerMember());
    else if (auto* container = dynamic_cast<TContainer*>(element))
        collect(container->EintraegeMember());
    else if (auto* list = dynamic_cast<TKernObjectList*>(element))
        collect(list);
    return users;
}

bool ShowSaldoUebertrag(TKernElement* element) {
    std::vector<TProjektbearbeiter*> users = SaldoUebertragUsers(element);
    if (users.empty()) return false;
    // The vector is moved into the dialog, so the local one must not be used afterwards; the
    // dialog holds plain pointers, and the users must outlive it.
    auto* dialog = new TSaldoUebertrag(std::move(users));
    InterfacePtr<IInterface> held(static_cast<IInterface*>(dialog));
    if (ShowDialogData("dlgSaldoUebertrag", dialog) != kModalOk) return false;
    // Runs after ShowDialogData has returned, so an EGuiError for a bad duration goes to the
    // caller instead of a false result.
    dialog->Ausfuehren();
    return true;
}

}  // namespace kalmor
