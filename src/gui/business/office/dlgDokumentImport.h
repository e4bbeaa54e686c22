#pragma once
// "Dokument verknüpfen", the dialog "DocumentImport" that an office add-in
// opens by name to file a document or an e-mail: the entries to link it to
// (the add-in dialog base), the document folder and name, the title, the
// activity type and whether the file is copied or moved. The proxy reads
// the argument keys (checked: AddinRules.h) and writes the choices back on
// OK; the dialog itself stores nothing.
#include <functional>
#include <memory>
#include <string>

#include "foundation/AbstractGui.h"
#include "gui/business/office/dlgAddinBase.h"

class QComboBox;
class QRadioButton;

namespace kalmor {

class TdlgDokumentImport : public TdlgAddinBase {
public:
    TdlgDokumentImport(TKernSystem* system, QWidget* owner = nullptr);

    void SetEmailOrdner(const std::string& folder) { emailOrdner_ = folder; }
    void SetProjectRequired(bool required) { projectRequired_ = required; }
    bool PathSetByUser() const { return pathSetByUser_; }
    // The document folder and name as answered in "filename".
    std::string ResultFileName() const;

    void edtDokpfadButtonClick();
    void edtDokpfadExit();
    void btnOKClick() override;
    // Shows "Auswählen" when used projects were found (the start timer).
    void tmrTabPageTimer();

    // The folder chooser (tests answer here): start folder in, the chosen
    // folder out; false when cancelled.
    std::function<bool(std::string& folder)> ChooseFolder;
    // A yes/no question: caption and text; true for yes.
    std::function<bool(const std::string& caption, const std::string& text)> AskYesNo;

    QLineEdit* edtDokpfad;
    QPushButton* btnDokpfad;
    QWidget* pnlDokInfo;
    QLineEdit* edtDokumentname;
    QWidget* pnlAkttype;
    QComboBox* cmbAktivitaetstyp;
    QWidget* pnlCopyMove;
    QRadioButton* rdoKopieren;
    QRadioButton* rdoVerschieben;
    QLineEdit* edtTitel;

protected:
    void SelectionChanged() override;

private:
    std::string emailOrdner_;
    bool projectRequired_ = false;
    bool pathSetByUser_ = false;
};

class TDocumentImportProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override;

private:
    std::unique_ptr<TKernObjectList> result_;
};

std::unique_ptr<TDlgProxy> DocumentImportProxy();

}  // namespace kalmor
