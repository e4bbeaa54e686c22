#pragma once
// TfrmSystemProperties ("Systemeinstellungen"): the modal window over the
// system settings, a tab per settings group at the bottom and the frame of
// the chosen tab above. The group tabs share one settings frame,
// TfrmSysProperties, filtered to the tab's group; four tabs show list frames
// of their own (frmSysListFrames.h) and open only with their rights: without
// them the panel keeps the frame it showed. Every tab change and the close
// save the pending changes. Frames are made on first use and live with the
// window.
//
// TfrmSysProperties: the grid of the group's settings (caption and value of
// the effective setting, SystemPropertiesRules.h), below it the caption and
// current value of the current row and the editor its kind asks for: a
// drop-down of choices, "Ja"/"Nein", an edit with an ellipsis for settings
// chosen by a dialog, or an edit applied by "&Übernehmen" (a password edit
// for a masked setting). Main thread only.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/forms/BaseForms.h"
#include "kern/KernComparer.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace kalmor {

class TFormPanel;
class TKernEdit;
class TKernLabel;
class TKernObjectGrid;
class TProperty;

class TfrmSysProperties : public TfmeQor {
public:
    explicit TfrmSysProperties(QWidget* parent = nullptr);
    ~TfrmSysProperties() override;

    // The warning before "FirmaStringrepOrt" changes (true: OK); a test may
    // answer.
    using TConfirm = std::function<bool(QWidget* owner, const std::string& text)>;
    static TConfirm& Confirm();
    // The selection of a setting chosen by a dialog (the effective setting,
    // made when needed); the program's opens the address search, the object
    // selection or the value selector.
    using TSelect = std::function<void(QWidget* owner, TProperty* effective)>;
    static TSelect& Select();

    void SetGroup(int group);
    int Group() const { return group_; }
    // The setting of the current row; none without rows.
    TProperty* CurrentProperty();

    TKernListHandle hdlProperties;
    TKernFilter fltGruppen;
    TKernComparer cmpProps;
    TKernAsStringRenderer rndWert;
    TKernAsStringRenderer rndPropEdit;
    TKernAsStringRenderer rndPropEditMinutes;
    TxonKernPlaceableQueue quePropertyEditor;

    TKernObjectGrid* grdProperties;
    TKernLabel* lblOption;
    TKernLabel* lblAktuellerWert;
    QWidget* pnlAuswahl;
    QComboBox* cmbAuswahl;
    QWidget* pnlBoolean;
    QRadioButton* rdoJa;
    QRadioButton* rdoNein;
    QWidget* pnlAuswahlButton;
    TKernEdit* edtAuswahlButton;
    QPushButton* btnAuswahl;
    QWidget* pnlNormalEdit;
    TKernEdit* edtNormalEdit;
    QPushButton* btnNormalEdit;

    void quePropertyEditorMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void cmbAuswahlChange(int index);
    void rdoJaClick();
    void rdoNeinClick();
    void btnNormalEditClick();
    void btnAuswahlClick();
    void grdPropertiesDblClick();

private:
    void WriteBoolean(bool value);
    void Refilter();

    int group_ = 0;
    bool choosing_ = false;
};

class TfrmSystemProperties : public TfrmQorDialog {
public:
    explicit TfrmSystemProperties(QWidget* owner = nullptr);
    ~TfrmSystemProperties() override;

    QTabBar* pgGruppen;
    TFormPanel* pnlForm;

    // The tab's index in SystemTabs() (hidden tabs are left out of the bar).
    int TabRow(int barIndex) const;
    int BarIndexOf(const char* caption) const;
    void tabGruppenChange(int barIndex);
    TfrmSysProperties* SettingsFrame() { return settings_; }
    // The frame the panel shows.
    QWidget* ShownFrame() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* ListFrame(int row);

    TfrmSysProperties* settings_;
    std::vector<int> rows_;
    std::vector<QWidget*> listFrames_;
};

// Shows the window modally over the owner and frees it.
void ShowSystemProperties(QWidget* owner);

}  // namespace kalmor
