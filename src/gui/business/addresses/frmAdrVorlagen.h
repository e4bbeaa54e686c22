#pragma once
// The address templates of the program:
// - TfrmAdrVorlagen ("Druckvorlagen Adresse"), the chooser: one read-only
//   preview a template, applied to the chooser's address layout, two a row
//   (PreviewGeometry); a click makes a template current and frames its
//   preview; "&Neu...", "&Bearbeiten..." and "&Löschen" follow the write
//   right on the current template; "Übe&rnehmen" answers it.
// - TfrmAdrLayout ("Adress-Layout"), the editor of one template: its name,
//   the fields of the layout's address and entry to insert at the caret, the
//   layout text, the salutations (with the salutation editor) and the class
//   for which it is the default (one template a class). One editor serves
//   the program.
// The chooser follows the stored templates: a new one gets a preview, a
// deleted one loses it, and a preview is rebuilt when a member of its
// template or of the layout (its address and entry) changes. Main thread
// only.
#include <QRect>

#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/forms/BaseForms.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;

namespace kalmor {

class TAdressLayout;
class TAdressmuster;

// The place of the preview of template i in a box of that size.
QRect PreviewGeometry(int index, int boxWidth, int boxHeight);

class TfrmAdrVorlagen : public TfrmBase {
public:
    TfrmAdrVorlagen(QWidget* owner, TAdressLayout* layout);
    ~TfrmAdrVorlagen() override;

    QScrollArea* pnlDisplay;
    QPushButton* btnNew;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnCancel;
    QPushButton* btnOK;

    TAdressmuster* Current() const { return current_; }
    void SetCurrent(TAdressmuster* muster);
    const std::vector<QPlainTextEdit*>& Previews() const { return previews_; }
    TKernListHandle hdlMuster;
    TxonKernControlAdapter ctaPreviews;
    TKernAsStringRenderer rndPreview;

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlacePreviews();
    void ctaPreviewsItemInserted(int index, const std::string& text, TKernElement* element);
    void ctaPreviewsItemChanged(int index, const std::string& text, TKernElement* element);
    void ctaPreviewsItemDeleted(int index);
    void ctaPreviewsAfterMakeUptodate();
    // Opens the template editor on the template, then shows it current.
    void EditTemplate(TAdressmuster* muster);
    void UpdateButtons();

    TAdressLayout* layout_;
    TAdressmuster* current_ = nullptr;
    std::vector<TAdressmuster*> templates_;
    std::vector<QPlainTextEdit*> previews_;
};

class TfrmAdrLayout : public TfrmBase {
public:
    explicit TfrmAdrLayout(QWidget* owner = nullptr);

    QLineEdit* edtName;
    QListWidget* KernListBox1;
    QPushButton* btnInsert;
    QPlainTextEdit* memLayoutEdit;
    QLineEdit* edtAnrede;
    QLineEdit* edtBriefanrede;
    QLineEdit* edtGrussformel;
    std::vector<QRadioButton*> DefaultButtons;  // btnEinfacheAdresse ... btnPaar
    QPushButton* btnOK;

    void SetTemplate(TAdressmuster* muster, TAdressLayout* layout);
    // Inserts "%" + the selected field + "%" at the caret of the layout text.
    void InsertField();
    void DefaultButtonClick(QRadioButton* button);
    void btnAnredeClick(bool briefanrede);
    // Writes the edits into the template (each with the write right).
    void ApplyEdits();

private:
    TAdressmuster* muster_ = nullptr;
    TAdressLayout* layout_ = nullptr;
};

TfrmAdrLayout& AddressTemplateEditor();

// Opens the chooser modally over the owner for the layout; the chosen
// template on OK, else nullptr.
TAdressmuster* ChooseAdressmuster(QWidget* owner, TAdressLayout* layout);

}  // namespace kalmor
