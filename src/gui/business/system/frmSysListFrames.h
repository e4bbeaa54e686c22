#pragma once
// The list frames of the system settings window: each a grid over all
// objects of one class of the object space and a bottom panel bound to the
// grid's current row.
// - TfrmSysMWSTTyp ("MWST"): VAT types; code and rate chosen through the
//   accounting extension ("&Fibu", the start) or typed ("&manuell", after a
//   warning).
// - TfrmSysKommMittel ("Kommunikationsmittel"): kinds of communication
//   means, edited in the grid.
// - TfrmSysGenerators ("Id-Generatoren"): number generators; the class by
//   the class selection.
// - TfrmSysKonditionen ("Zahlungskonditionen"): debtor or creditor payment
//   conditions, edited in the grid in the chosen language, a new row at the
//   end; imported from the accounting extension by code.
// Deleting goes through the business delete. Main thread only.
#include <QWidget>

#include <functional>
#include <string>

#include "binding/KernListHandles.h"
#include "binding/KernMLRenderers.h"
#include "gui/forms/BaseForms.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernGridCellEditing;
class TKernObjectGrid;

// A question of a list frame (true: Yes / OK); a test may answer.
using TSysListAsk = std::function<bool(QWidget* owner, const std::string& text)>;
TSysListAsk& SysListAsk();
using TSysListInform = std::function<void(QWidget* owner, const std::string& text)>;
TSysListInform& SysListInform();

class TfrmSysMWSTTyp : public TfmeQor {
public:
    explicit TfrmSysMWSTTyp(QWidget* parent = nullptr);
    ~TfrmSysMWSTTyp() override;

    TKernListHandle hdlMWSTTyp;
    // "Ja" or "Nein" for the column "Aktiv".
    TKernAsStringRenderer rndAktiv;
    TKernObjectGrid* grdMWSTTyp;
    TKernEdit* edtBezeichnung;
    TKernCheckBox* chkAktiv;
    QRadioButton* rdoManuell;
    QRadioButton* rdoFibu;
    QWidget* pnlFibu;
    QPushButton* btnMWSTAuswaehlen;
    QWidget* pnlManuell;
    TKernEdit* edtCode;
    TKernEdit* edtSatz;
    QPushButton* btnNeuMWSTTyp;
    QPushButton* btnLoeschen;

    void btnNeuMWSTTypClick();
    void Button2Click();
    void btnMWSTAuswaehlenClick();
    void grdMWSTTypDblClick();
    void rdoFibuClick();
    void rdoManuellClick();
};

class TfrmSysKommMittel : public TfmeQor {
public:
    explicit TfrmSysKommMittel(QWidget* parent = nullptr);
    ~TfrmSysKommMittel() override;

    TKernListHandle hdlKommMittelTyp;
    TKernObjectGrid* grdKommMittelTyp;
    TKernGridCellEditing* grdKommMittelTypEditing;
    QPushButton* btnKommMittelNeu;
    QPushButton* btnKommMittelLoeschen;

    void btnKommMittelNeuClick();
    void btnKommMittelLoeschenClick();
};

class TfrmSysGenerators : public TfmeQor {
public:
    explicit TfrmSysGenerators(QWidget* parent = nullptr);
    ~TfrmSysGenerators() override;

    // The class selection (true on OK; result the chosen list); a test may
    // answer.
    using TSelectClasses = std::function<bool(QWidget* owner, const std::string& preset, std::string& result)>;
    static TSelectClasses& SelectClasses();

    TKernListHandle hdlGenerators;
    TKernObjectGrid* theGrid;
    TKernEdit* edtClass;
    TKernEdit* edtExpression;
    TKernEdit* edtPrefix;
    TKernEdit* edtCounter;
    TKernEdit* edtPostfix;
    TKernEdit* edtTotalLen;
    QPushButton* btnNew;
    QPushButton* btnDelete;

    void btnNewClick();
    void btnDeleteClick();
    void edtClassButtonClick();
};

class TfrmSysKonditionen : public TfmeQor {
public:
    explicit TfrmSysKonditionen(QWidget* parent = nullptr);
    ~TfrmSysKonditionen() override;

    TKernListHandle hdlKonditionen;
    TKernAsMLStringRenderer rndBezeichnung;
    TKernObjectGrid* grdKonditionen;
    TKernGridCellEditing* grdKonditionenEditing;
    QRadioButton* rdoDebi;
    QRadioButton* rdoKredi;
    QComboBox* cmbSprache;
    QPushButton* btnImport;
    QPushButton* btnDelete;

    bool Debi() const;
    void rdoDebiClick();
    void rdoKrediClick();
    TKernElement* grdKonditionenNewAtEnd();
    void btnDeleteClick();
    void btnImportClick();
    void cmbSpracheChange(int index);
    void Loaded();
};

}  // namespace kalmor
