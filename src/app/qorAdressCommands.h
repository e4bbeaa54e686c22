#pragma once
// The commands on address entries, registered by RegisterAdressCommands:
// the four changes of kind ("CMDCHANGETOPERSON", "CMDCHANGETOFIRMA",
// "CHDCHANGETOKONTAKT", "CMDCHANGETOEINFACHEADRESSE"; ChangeAdressType, the
// change saved whole or not at all), the update of a simple address from
// the import extension ("CMDIMPORTEINFACHEADRESSE"), the export (the list
// command "CMDEXPORTADRESSE") and dialling the default telephone or mobile
// ("CMDDIALTELEFON", "CMDDIALMOBILE"). A command on an element of another
// class does nothing.
#include "business/common/CmdFactory.h"

namespace kalmor {

void RegisterAdressCommands();

// The change of an address entry into another kind: what was pending is
// saved first, then the change and its save; a failure of either discards
// the change, so the old entry stays as it was stored. Answers the new
// entry (nullptr for an element that is no address entry).
class TCmdChangeAdrType : public TQorCommand {
    KERN_CLASS(TCmdChangeAdrType, TQorCommand)
public:
    TKernObject* DoIt() override;

protected:
    virtual TClass TargetClass() const = 0;
};

class TCmdChangeAdrToPerson : public TCmdChangeAdrType {
    KERN_COMMAND(TCmdChangeAdrToPerson, TCmdChangeAdrType)
protected:
    TClass TargetClass() const override;
};
class TCmdChangeAdrToFirma : public TCmdChangeAdrType {
    KERN_COMMAND(TCmdChangeAdrToFirma, TCmdChangeAdrType)
protected:
    TClass TargetClass() const override;
};
class TCmdChangeAdrToKontakt : public TCmdChangeAdrType {
    KERN_COMMAND(TCmdChangeAdrToKontakt, TCmdChangeAdrType)
protected:
    TClass TargetClass() const override;
};
class TCmdChangeAdrToEinfacheAdresse : public TCmdChangeAdrType {
    KERN_COMMAND(TCmdChangeAdrToEinfacheAdresse, TCmdChangeAdrType)
protected:
    TClass TargetClass() const override;
};

class TCmdImportEinfacheAdresse : public TQorCommand {
    KERN_COMMAND(TCmdImportEinfacheAdresse, TQorCommand)
public:
    TKernObject* DoIt() override;
    std::string GetCaption() override;
};

class TCmdExportAdresse : public TQorCommand {
    KERN_COMMAND(TCmdExportAdresse, TQorCommand)
public:
    TKernObject* DoIt() override;
    std::string GetCaption() override;
};

class TCmdDialTelefon : public TQorCommand {
    KERN_COMMAND(TCmdDialTelefon, TQorCommand)
public:
    TKernObject* DoIt() override;
};

class TCmdDialMobile : public TQorCommand {
    KERN_COMMAND(TCmdDialMobile, TQorCommand)
public:
    TKernObject* DoIt() override;
};

}  // namespace kalmor
