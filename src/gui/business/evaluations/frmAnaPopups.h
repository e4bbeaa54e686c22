#pragma once
// The filter pop-ups of the multi evaluations, one instance each (made on
// first use, owned by the application): the project types of an
// evaluation's "ProjektTypen" (comma list of ids) and the employee levels of
// its "Stufen" (names, each followed by ","). OK gives the ticked items in
// list order, Cancel the text unchanged. A level is ticked only when its
// whole name is one of the text's items.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace kalmor {

class TKernSystem;

class TfrmAnaPopAuswahl : public QDialog {
public:
    QLabel* lblTitle;
    QListWidget* lstItems;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The texts of the ticked items.
    std::vector<std::string> Ticked() const;

protected:
    TfrmAnaPopAuswahl(const char* caption, const char* title);
    void showEvent(QShowEvent* event) override;
};

class TfrmAnaPopTypenAuswahl : public TfrmAnaPopAuswahl {
public:
    TfrmAnaPopTypenAuswahl();
    // The project types by idx, ticked when their id is in the text.
    void Load(TKernSystem* system, const std::string& text);
    std::string Result() const;
};

class TfrmAnaPopStufenAuswahl : public TfrmAnaPopAuswahl {
public:
    TfrmAnaPopStufenAuswahl();
    void Load(TKernSystem* system, const std::string& text);
    std::string Result() const;
};

TfrmAnaPopTypenAuswahl& TypenPopup();
TfrmAnaPopStufenAuswahl& StufenPopup();

// The pop-up modal over the text; the result on OK, else the text.
std::string SelectProjekttypen(TfrmAnaPopTypenAuswahl& popup, TKernSystem* system, const std::string& current);
std::string SelectBearbeiterStufen(TfrmAnaPopStufenAuswahl& popup, TKernSystem* system, const std::string& current);

}  // namespace kalmor
