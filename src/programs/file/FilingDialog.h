#pragma once
// The windows of kalmor-file: its filing dialog ("In Kalmor speichern": the
// project, phase and address the document belongs to, the subject, the
// target folder and file name, the activity type, move or copy, open the
// activity afterwards) and its questions and messages.
#include <QDialog>

#include <vector>

#include "programs/file/Filing.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace kalmor::filing {

class TFilingDialog : public QDialog {
public:
    // Fills the choices from the connected program.
    TFilingDialog(TKalmorHelper& kalmor, const TFilingRequest& request, QWidget* parent = nullptr);

    // The user's choice after Accept (the selected entries in a new list of
    // the program).
    TFilingChoice Choice() const;

private:
    struct TEntries {
        QComboBox* Combo = nullptr;
        std::vector<TRemote> Objects;  // index 0: no choice
    };
    // The entries of the list, shown by their string representation, else
    // by the members named (one blank between).
    void Fill(TEntries& entries, const TRemote& list, const std::vector<std::string>& captionMembers);
    void ProjectChanged();
    void UpdateOk();
    static TRemote Chosen(const TEntries& entries);

    TKalmorHelper& kalmor_;
    TFilingRequest request_;
    TEntries projects_, phases_, addresses_, types_;
    QLineEdit* subject_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QCheckBox* move_ = nullptr;
    QCheckBox* open_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    std::string folderOfProject_;
};

// Questions and messages in message boxes; the filing dialog above.
class TQtFilingUi : public IFilingUi {
public:
    bool Ask(const std::string& text, const std::string& caption) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    std::optional<TFilingChoice> ChooseFiling(TKalmorHelper& kalmor, const TFilingRequest& request) override;
};

// At most this many entries of a kind are offered.
constexpr int kMaxFilingEntries = 1000;

}  // namespace kalmor::filing
