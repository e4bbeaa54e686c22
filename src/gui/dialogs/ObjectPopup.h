#pragma once
// The object pop-up ("Objekt auswählen"): one object of a list, or of the
// list an expression gives on the object space, in the object grid (one
// column of the objects' texts; sorted by them when asked). Typing into the
// search field makes the first object whose text begins with it current and
// the only one selected; a double click is OK; "Löschen" leaves no current
// object and ends as OK.
#include <QDialog>

#include <memory>
#include <string>

#include "binding/xonKernHandles.h"
#include "kern/xonSortComparer.h"

class QLineEdit;
class QPushButton;

namespace kalmor {

class TKernObject;
class TKernObjectGrid;
class TKernObjectList;

class TfrmPopUpObjectList : public QDialog {
public:
    explicit TfrmPopUpObjectList(QWidget* owner = nullptr);
    ~TfrmPopUpObjectList() override;

    // The objects: the list (kept by the caller), or the expression's list.
    void SetList(TKernObjectList* list);
    void SetExpression(const std::string& expression);
    void SetSorted(bool sorted);
    // The object made current when it is in the list.
    void SetCurrentObject(TKernObject* object);
    // The current object: the answer of OK.
    TKernObject* CurrentObject();

    TKernObjectGrid& Grid() const { return *grid_; }
    TxonListHandle& KernListHandle() { return handle_; }

private:
    void SearchChanged();

    TxonListHandle handle_;
    TxonSortComparer comparer_;
    QLineEdit* search_;
    TKernObjectGrid* grid_;
};

// The pop-up over the list, or without one over the expression on the
// object space: the chosen object; nothing on cancel or after "Löschen".
TKernObject* SelectObjectFromList(const std::string& expression, TKernObjectList* list, bool sorted);

}  // namespace kalmor
