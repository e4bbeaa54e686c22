#pragma once
// The accounting and project commands and their three dialogs (as data the
// GUI helper shows, see app/qorRechnungCommands.h).
//
// RegisterBuchhaltungCommands registers, in this order and none as a list
// command: "CMDLOHNEXPORT" (TCmdLohnExport), "CMDLOHNKSTEXPORT"
// (TCmdLohnKSTExport), which only carry their four dates; "CMDCREATEDEBITOR"
// and "CMDUPDATEDEBITOR" (the debtor of an address, of a project its
// customer, created or updated by the debtor extension); "CMDKREDIBUCHEN"
// (TKreditor.Buchen of an unposted creditor invoice), "CMDKREDISTORNIEREN"
// (TKreditor.Stornieren of a posted one); "CMDPROJEKTBUCHHALTUNG", a caption
// only. RegisterProjektCommands registers "CMDANSATZNEUBERECHNEN"
// (TLeistung.UpdateSatz) and "CMDINTLEISTVERRECHNEN" (internal billing, a
// list command). A command whose element is of another class does nothing.
#include <string>
#include <vector>

#include "business/common/CmdFactory.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

class TKernObject;
class TProjektbearbeiter;

void RegisterBuchhaltungCommands();
void RegisterProjektCommands();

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

// Internal billing of a project that is not productive: its entries billed,
// or with Rueckgaengig made open again, within the given dates.
class TCmdIntLeistVerrechnen : public TQorCommand {
    KERN_COMMAND(TCmdIntLeistVerrechnen, TQorCommand)
public:
    TKernObject* DoIt() override;
    void AssignTo(TCmdIntLeistVerrechnen& target) const;
    bool Rueckgaengig = false;
    TDateTime VonDatum = -1;  // -1: not given
    TDateTime BisDatum = -1;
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

// --- internal billing period ("frmIntLeistVerrechnen") ---------------------
class TIntLeistVerrechnenPeriode : public TKernRefCountedObject {
    KERN_CLASS(TIntLeistVerrechnenPeriode, TKernRefCountedObject)
public:
    enum class TPeriode { NurBis, NurVon, LetzteMonate };
    TIntLeistVerrechnenPeriode();  // to today, from 6 months earlier

    void SetPeriode(TPeriode value);
    void SetMonate(int value);  // below 0 counts as 0
    void SetBisDatum(TDateTime value);
    void SetRueckgaengig(bool value);
    void SetVonDatum(TDateTime value) { VonDatum = value; }
    bool VonEnabled() const { return Periode == TPeriode::NurVon; }
    bool BisEnabled() const { return Periode == TPeriode::NurBis; }
    bool MonateEnabled() const { return Periode == TPeriode::LetzteMonate; }
    // The command's dates: without time of day, -1 where not given.
    void AssignTo(TCmdIntLeistVerrechnen& command) const;

    TDateTime VonDatum = 0, BisDatum = 0;
    TPeriode Periode = TPeriode::NurBis;
    int Monate = 6;
    bool Rueckgaengig = false;

private:
    void FromMonths();
};
// Shows the period; after OK fills the command. False when cancelled.
bool ShowIntLeistVerrechnen(TCmdIntLeistVerrechnen& command);

// --- balance carry-over ("dlgSaldoUebertrag") ------------------------------
class TSaldoUebertrag : public TKernRefCountedObject {
    KERN_CLASS(TSaldoUebertrag, TKernRefCountedObject)
public:
    explicit TSaldoUebertrag(std::vector<TProjektbearbeiter*> users);
    // The user's name, or "%d Mitarbeiter".
    std::string MitarbeiterText() const;
    // Carries the balances of every user in order and reports success.
    void Ausfuehren();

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
