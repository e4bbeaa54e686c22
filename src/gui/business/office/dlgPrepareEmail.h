#pragma once
// "Adressauswahl", the dialog "PrepareEmail" that an office add-in opens by
// name before it composes an e-mail: the recipients "An", "Cc" and "Bcc"
// from the address entries' standard e-mail addresses, the projects and
// phases the e-mail concerns, and attachments from the document folder of a
// chosen entry. The proxy reads "preselection", "preselTo", "preselCc" and
// "preselBcc" and answers the result keys on OK.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AbstractGui.h"
#include "gui/business/office/dlgAddinBase.h"

class QListWidget;

namespace kalmor {

class TXonOpenDialog;

class TdlgPrepareEmail : public TdlgAddinBase {
public:
    TdlgPrepareEmail(TKernSystem* system, QWidget* owner = nullptr);

    enum TBox { bxAn = 0, bxCc, bxBcc };
    // Appends the current entry's standard e-mail to the box (and the entry
    // to the selection), or says that it has none.
    void AddRecipient(TBox box);
    void AppendAddress(TBox box, const std::string& address);
    // Removes the box's current item; the address entry with that e-mail
    // leaves the selection when no box holds the address any more.
    void RemoveRecipient(TBox box);
    std::vector<std::string> Recipients(TBox box) const;
    std::string RecipientText(TBox box) const { return recipientTexts_[box]; }

    void btnSelectClick() override;
    void btnDateiClick();
    void RemoveAttachment();
    const std::vector<std::string>& Attachments() const { return attachments_; }

    // Runs the file-open dialog (tests answer here); true when files were
    // chosen.
    std::function<bool(TXonOpenDialog& dialog)> RunOpenDialog;

    QPushButton* btnAn;
    QPushButton* btnCc;
    QPushButton* btnBcc;
    QListWidget* lbAn;
    QListWidget* lbCc;
    QListWidget* lbBcc;
    QPushButton* btnDatei;
    QListWidget* lbDatei;

protected:
    bool ListShows(TKernObject* entry) const override;
    void TreeKey(int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* Box(TBox box) const;
    void Recompute(TBox box);

    std::string recipientTexts_[3];
    std::vector<std::string> attachments_;
};

class TPrepareEmailProxy : public TDlgProxy {
public:
    bool Execute(const Variant& arguments) override;

private:
    std::unique_ptr<TKernObjectList> result_;
};

std::unique_ptr<TDlgProxy> PrepareEmailProxy();

}  // namespace kalmor
