#pragma once
// The accounting commands, the payroll export parameters and the balance
// carry-over (dialogs as data
// the GUI helper shows, see app/qorRechnungCommands.h).
//
// RegisterBuchhaltungCommands registers, in this order and none as a list
// command: "CMDLOHNEXPORT" (TCmdLohnExport), "CMDLOHNKSTEXPORT"
// (TCmdLohnKSTExport), which only carry their four dates; "CMDCREATEDEBITOR"
// and "CMDUPDATEDEBITOR" (the debtor of a project or an address, created or
// updated in the debtor accounting: Debitoren.ExportNewDebitor and
// ExportChangedDebitor of app/Debitoren.h); "CMDKREDIBUCHEN" (TKreditor.Buchen
// of an unposted creditor invoice), "CMDKREDISTORNIEREN" (TKreditor.Stornieren
// of a posted one); "CMDCREATEKREDITOR" and "CMDUPDATEKREDITOR" (the creditor
// of an address: Kreditoren.ExportNewCreditorAddress and
// ExportChangedCreditorAddress of app/Kreditoren.h); "CMDPROJEKTBUCHHALTUNG",
// a caption only. A command whose element is of another class does nothing.
#include <string>
#include <vector>

#include "business/common/CmdFactory.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

class TKernObject;
class TProjektbearbeiter;

void RegisterBuchhaltungCommands();

// The base of the payroll export commands: the four dates of a run.
class TCmdLohnPlugin : public TQorCommand {
    KERN_COMMAND(TCmdLohnPlugin, TQorCommand)
public:
    TDateTime PeriodeVon = 0;
    TDateTime EintraegeVon = 0;
    TDateTime EintraegeBis = 0;
    TDateTime PeriodeBis = 0;
    void AssignTo(TCmdLohnPlugin& target) const;
};
class TCmdLohnExport : public TCmdLohnPlugin {
    KERN_COMMAND(TCmdLohnExport, TCmdLohnPlugin)
};
class TCmdLohnKSTExport : public TCmdLohnPlugin {
    KERN_COMMAND(TCmdLohnKSTExport, TCmdLohnPlugin)
};
class TCmdPrepareLohnExport : public TCmdLohnPlugin {
    KERN_COMMAND(TCmdPrepareLohnExport, TCmdLohnPlugin)
};

// --- payroll export parameters ("frmPopUpLohnExport") ----------------------
class TLohnExportParameter : public TKernRefCountedObject {
    KERN_CLASS(TLohnExportParameter, TKernRefCountedObject)
public:
    std::string Von, Bis;       // "dd.mm.yyyy"
    std::string Monat, Jahr;
};
// Presets the command's four dates with the previous month of today.
void PresetLohnExport(TCmdLohnPlugin& command);
// Shows the parameters of the command's dates; after OK reads them back into
// the command. False when cancelled or month or year cannot be read (the
// command then keeps its dates); an invalid entry date raises.
bool AskLohnExport(TCmdLohnPlugin& command);

// --- balance carry-over ("dlgSaldoUebertrag") ------------------------------
class TSaldoUebertrag : public TKernRefCountedObject {
    KERN_CLASS(TSaldoUebertrag, TKernRefCountedObject)
public:
    explicit TSaldoUebertrag(std::vector<TProjektbearbeiter*> users);
    // The user's name, or "%d Mitarbeiter".
    std::string MitarbeiterText() const;
    // Carries the balances of every user in order and reports success.
    void Ausfuehren();

    // What the window enables: the choice "Saldo übertragen" or "Wert:"
    // while its group's check box is checked, the duration field only for
    // "Wert:"; of the key dates only that of the chosen option.
    bool UeberzeitWahlEnabled() const { return UeberzeitAnlegen; }
    bool UeberzeitTextEnabled() const { return UeberzeitAnlegen && UeberzeitWert; }
    bool FerienWahlEnabled() const { return FerienAnlegen; }
    bool FerienTextEnabled() const { return FerienAnlegen && FerienWert; }
    bool DatumEnabled() const { return !FerienStichtag; }
    bool StichtagDatumEnabled() const { return FerienStichtag; }

    std::vector<TProjektbearbeiter*> Users;
    bool UeberzeitAnlegen = false, UeberzeitWert = false;
    std::string UeberzeitText;
    bool FerienAnlegen = false, FerienWert = false;
    std::string FerienText;
    bool FerienStichtag = false;  // "Ferien-Stichtag, vor" (else "Datum:")
    TDateTime Datum = 0, StichtagDatum = 0;
};
// The users the carry-over is for: a user, a group's users, the users of a
// container or of a list; empty for anything else.
std::vector<TProjektbearbeiter*> SaldoUebertragUsers(TKernElement* element);
// Opens the dialog for the element; false when it is for nobody or was
// cancelled.
bool ShowSaldoUebertrag(TKernElement* element);

}  // namespace kalmor
