#pragma once
// One call of the call journal (gui/dialogs/TapiJournal.h): a panel with the
// phone picture of direction and state, start and end time, the number, the
// caller's name and four tool buttons (show the address, call back, create an
// activity, record a service; the last two with a menu of the projects of the
// address). It is the call item (app/dmTapi.h ICallItem) that the telephony
// module fills.
//
// The journal's invisible template panel is built once; each call's panel
// is a copy of it (Clone): its own and its children's properties, the
// children named after the template's followed by the panel's number.
// FindControl finds a child by the beginning of its name.
//
// The six phone pictures ("PHONE_IN_" or "PHONE_OUT_" followed by "IDLE",
// "RING" or "CONN") are drawn by the panel; only ringing is animated.
#include <QFrame>

#include <memory>
#include <string>
#include <vector>

#include "app/dmTapi.h"

class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace kalmor {

class TProjekt;

class TCallPanel : public QFrame, public ICallItem {
public:
    // The template (children named without a number).
    explicit TCallPanel(QWidget* parent);
    ~TCallPanel() override;
    TCallPanel(const TCallPanel&) = delete;
    TCallPanel& operator=(const TCallPanel&) = delete;

    // A copy of the template, named "pnl<number>", in the parent; start time
    // now, no end time, no name.
    static TCallPanel* Clone(const TCallPanel& templatePanel, QWidget* parent, int number);

    // ICallItem
    std::string GetName() override;
    void SetUserFlag(bool flag) override { userFlag_ = flag; }
    void SetName(const std::string& name) override;
    void SetNumber(const TNumberRec& number) override { number_ = number; }
    TNumberRec GetNumber() override { return number_; }
    void SetIncoming(bool incoming) override;
    TDateTime GetStartTime() override { return startTime_; }
    void SetStartTime(TDateTime time) override;
    TDateTime GetEndTime() override { return endTime_; }
    void SetEndTime(TDateTime time) override;
    void SetState(int32_t state) override;
    std::string GetHint() override;
    void SetHint(const std::string& hint) override;
    TAdresseintrag* GetAddress() override;
    bool GetUserFlag() override { return userFlag_; }
    int32_t GetHandle() override { return handle_; }
    bool GetIncoming() override { return incoming_; }
    int32_t GetState() override { return state_; }
    TKernObjectList* GetFoundList() override { return found_.get(); }
    void SetHandle(int32_t handle) override { handle_ = handle; }
    void Refresh() override;
    void SetVisible(bool visible) override { setVisible(visible); }

    // The first child, depth first, whose name begins with the name; raises
    // "TCallPanel: no control %s found". The label and button variants
    // answer nullptr for a child of another class.
    QWidget* FindControl(const std::string& name) const;
    QLabel* FindLabel(const std::string& name) const;
    QToolButton* FindButton(const std::string& name) const;

    // The name of the phone picture shown, and whether it is animated.
    const std::string& PictureName() const { return pictureName_; }
    bool PictureAnimated() const;

    // The buttons' actions (a menu item passes its project).
    void OpenAddress();
    void CallBack();
    void NewActivity(TProjekt* project);
    void NewService(TProjekt* project);
    // Fills the button's menu with the address's projects.
    void FillProjectMenu(QMenu* menu, bool forService);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Children;
    TCallPanel(QWidget* parent, const std::string& suffix);
    void Build(const std::string& suffix);
    void CopyFrom(const TCallPanel& templatePanel);
    void UpdatePicture();
    void LayOutBottom();

    std::unique_ptr<Children> ui_;
    std::unique_ptr<TKernObjectList> found_;
    TNumberRec number_;
    int32_t handle_ = 0;
    bool userFlag_ = false;
    bool incoming_ = false;
    TDateTime startTime_ = 0;
    TDateTime endTime_ = 0;
    int32_t state_ = 0;
    std::string pictureName_;
    int frame_ = 0;
    QTimer* animation_ = nullptr;
};

}  // namespace kalmor
