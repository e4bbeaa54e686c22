#pragma once
// "Dokument speichern", the dialog "WordSaveDocument" with which the word
// processor's add-in saves the open document into a project's document
// folder: the search for an active project, its document folder, the file
// name, subject, remark and activity type. The caller saves the file.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "foundation/AbstractGui.h"
#include "gui/business/office/dlgAddinBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kalmor {

class TKernObject;
class TKernObjectGrid;
class TKernObjectList;
class TKernSystem;

class TdlgSaveDocument : public QDialog {
public:
    TdlgSaveDocument(TKernSystem* system, QWidget* owner = nullptr);
    ~TdlgSaveDocument() override;

    void btnSearchClick();
    // The current project of the result list; nullptr without one.
    TKernObject* CurrentProject() const;

    std::function<void(const std::string& caption, const std::string& text)> ShowInfo;

    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    TKernObjectGrid* grdProjekte;
    // The found projects, the list the grid shows.
    TxonListHandle hdlProjectSearch;
    QLineEdit* edtDateiname;
    QLineEdit* edtBetreff;
    QLineEdit* edtPfad;
    QPlainTextEdit* memBemerkung;
    QLabel* lblAktivitaetstyp;
    QComboBox* cmbAktivitaetstyp;
    QPushButton* btnOK;
    QPushButton* btnAbbrechen;

private:
    void ShowPath();

    TKernSystem* system_;
    std::unique_ptr<TKernObjectList> result_;
    TAddinGridRenderers renderers_;
};

class TSaveDocumentProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override;

private:
    std::unique_ptr<TKernObjectList> result_;
};

std::unique_ptr<TDlgProxy> SaveDocumentProxy();

}  // namespace kalmor
