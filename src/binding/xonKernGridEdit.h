#pragma once
// Editing the cells of the object grid (binding/xonKernGrid.h) without a
// widget, and the new row. The widget's cell editor asks these rules whether
// it may show and change a cell, hands typed text to SetEditText and commits
// when it leaves a cell; a column may embed a control (a lookup combo, an
// edit with buttons, a check box or any other) that the editor hosts.
//
// Writing: typed text reaches the member through the cell follower's
// controller and its apply policy: bapChange writes each keystroke, bapExit
// writes on Commit (a refused value raises and the cell shows the stored
// value again), bapDemand leaves the value pending for the form. The
// renderer decides whether a member may be changed, so the user's rights
// hold for every write (the main data module's renderers write through the
// change commands).
//
// The new row (AddMode amOnArrow or amPermanent): an extra last row for an
// object that does not exist yet. Each column keeps a placeholder member
// (the ghost element: a string, an object reference, or a TBAGhostValueSet
// for a combo over a value-set lookup) that the new row's cell shows and
// edits. The first keystroke creates the object (OnNewAtEnd, or an object of
// the list's element class), copies the placeholders into its members, pins
// it as the list's last row and replays the keystroke into the editor on the
// new object's cell (OnReplayCharacter, from the display queue once the
// list showed the object). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "binding/xonKernGrid.h"
#include "kern/KernSubscription.h"
#include "kern/KernValueSet.h"

namespace kalmor {

class TKernControlBinding;
class TKernObject;
class TXonKernEdit;
class TxonKernCombo;

// The placeholder of a value-set column in the new row: the values 0 to 19,
// named "value0" to "value19". A value outside them (a lookup value set with
// larger codes) is held as it is: it shows empty and is assigned to the new
// object's member unchanged, never cut to the placeholder's range.
class TBAGhostValueSet : public TBAValueSet {
    KERN_CLASS(TBAGhostValueSet, TBAValueSet)
public:
    KALMOR_ATTRIBUTE_CREATE(TBAGhostValueSet)
    explicit TBAGhostValueSet(TKernElement* owningElement);
    TBAGhostValueSet(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    TBAValueSetValueList* GetValues() override;
    // Takes any code.
    void Hold(int32_t code);
    void Assign(TKernElement* source) override;
    void SetAsVariant(const Variant& value) override;

private:
    void Init();
    // The shared values and the codes held outside them.
    TBAValueSetValueList own_;
};

// The control a column embeds in its cell editor, as the rules see it.
enum class TxonCellControlKind { None, Combo, Edit, CheckBox, Other };
struct TxonCellControl {
    TxonCellControlKind Kind = TxonCellControlKind::None;
    TxonKernCombo* Combo = nullptr;
    // The edit with buttons: its rules and its binding (KernHandle).
    TXonKernEdit* Edit = nullptr;
    TKernControlBinding* EditBinding = nullptr;
    std::function<void(bool readOnly)> SetEditReadOnly;
    // The edit has an OnSelectObject handler (its ghost is a reference).
    bool EditSelectsObjects = false;
    // How the control shows a text (the edit's CharCase and PasswordChar):
    // the column's cells outside the editor show their texts so.
    std::function<std::string(const std::string& text)> ShownText;
};

class TxonKernGridEditor {
public:
    using TNewAtEndEvent = std::function<TKernElement*(TxonKernCustomGrid* grid)>;
    using TGetDefaultValuesEvent =
        std::function<void(TxonKernCustomGrid* grid, const std::string& expression, TKernElement* ghost,
                           TKernSubscriber* subscriber, bool subscribe)>;

    explicit TxonKernGridEditor(TxonKernCustomGrid& grid);
    ~TxonKernGridEditor();
    TxonKernGridEditor(const TxonKernGridEditor&) = delete;
    TxonKernGridEditor& operator=(const TxonKernGridEditor&) = delete;

    TxonKernCustomGrid& Grid() { return grid_; }
    // The grid was freed first (with its widget): it is not touched again.
    void ForgetGrid() { gridGone_ = true; }
    bool Designing = false;
    // The widget's editor is open (typing counts only then).
    bool EditorMode = false;
    TNewAtEndEvent OnNewAtEnd;
    TGetDefaultValuesEvent OnGetDefaultValues;
    // The continuation types the first pending character into the editor.
    std::function<void(char32_t character)> OnReplayCharacter;
    // The editor shows its cell again (an embedded control after creation).
    std::function<void()> OnRefreshEditor;

    // A column's embedded control; a change frees the column's ghost.
    void SetColumnControl(int column, const TxonCellControl& control);
    const TxonCellControl& ColumnControl(int column) const;

    // Whether a data row is the new row.
    bool IsNewRow(int dataRow);
    // The ghost of a column (made on first request; nullptr for the
    // indicator column, while loading and at design time).
    TKernElement* GhostElement(int column);
    // The cell follower: the ghost follower on the new row.
    TKernFollower* CellFollower(int column, int dataRow);
    std::string CellText(int column, int dataRow);

    bool CanEditShow();
    bool CanEditModify();
    // With a maximum length, a key only while the text is shorter.
    bool CanEditAcceptKey(const std::string& currentText);

    // The editor is placed on the current cell.
    void UpdateContents();
    const std::string& CachedText() const { return cachedText_; }
    bool ReadOnly() const { return readOnly_; }
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    bool Bound() const { return bound_; }
    // The member the embedded controls edit.
    TKernExpressionHandle& Handle() { return handle_; }
    // For an embedded check box: ticked.
    bool Checked() const;

    // Typed text for a cell.
    void SetEditText(int column, int dataRow, const std::string& value);
    // A change of an embedded control that is not bound: its text ("T" or
    // "F" for a check box).
    void ControlChanged(const std::string& text);
    // The editor leaves its cell: under bapExit the value is written; a
    // refused one raises after the cell shows the stored value again.
    void Commit();
    // Escape: the pending change of the current cell is dropped.
    void Escape();

    // A new object at the end of the list, pinned as its last row.
    TKernElement* AddNewAtEnd();
    // Creates the object from the new row: dirty is the new row's follower
    // that holds typed text (or nullptr).
    void CreateFromNewRow(TKernFollower* dirty);
    // The typed text waiting for the new object's cell.
    const std::string& PendingText() const { return pendingText_; }

private:
    struct TGhost;
    TGhost& Ghost(int column);
    void ResetGhost(int column, bool subscribe);
    void FreeGhost(int column);
    void Continue();
    void Detach();

    TxonKernCustomGrid& grid_;
    TKernExpressionHandle handle_;
    std::vector<TxonCellControl> controls_;
    std::vector<std::unique_ptr<TGhost>> ghosts_;
    TKernFollower* editorFollower_ = nullptr;
    TxonCellControl embedded_;
    std::string cachedText_;
    bool bound_ = false;
    bool readOnly_ = false;
    int maxLength_ = 0;
    bool inSetEditText_ = false;
    bool gridGone_ = false;
    std::string pendingText_;
    int pendingColumn_ = -1;
    TKernElement* pinned_ = nullptr;
    // Announces a created object (the ghosts reset).
    TKernSubscribablePersistent publisher_;
    std::unique_ptr<TKernPasstroughQueue> entry_;
};

}  // namespace kalmor
