#pragma once
// The project commands and the period of internal billing (a dialog as data
// the GUI helper shows, see app/qorRechnungCommands.h).
//
// RegisterProjektCommands registers "CMDANSATZNEUBERECHNEN"
// (TLeistung.UpdateSatz) and "CMDINTLEISTVERRECHNEN" (internal billing, a
// list command). A command whose element is of another class does nothing.
#include "business/common/CmdFactory.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

void RegisterProjektCommands();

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

}  // namespace kalmor
