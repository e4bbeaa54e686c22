#pragma once
// Two dialogs over lists of addresses:
// - TdlgDoublets ("Dublettenprüfung"): the similar address entries found for
//   an entry, read-only with name, address, postcode and place; a double
//   click or Enter opens the entry in a further explorer window and the
//   dialog stays open; "Schliessen" closes.
// - TdlgSelectAdresse ("Adresse auswählen"): the postal addresses of a list
//   expression on an entry, read-only with kind, label, owner, street lines,
//   postcode and place; OK (or a double click) answers the current one.
// Main thread only.
#include <string>

#include "binding/KernListHandles.h"
#include "gui/forms/BaseForms.h"

namespace kalmor {

class TAdresse;
class TKernObject;
class TKernObjectGrid;
class TKernObjectList;

class TdlgDoublets : public TdlgBase {
public:
    explicit TdlgDoublets(QWidget* owner = nullptr);
    ~TdlgDoublets() override;

    TKernObjectGrid* grdDoublets;
    TKernListHandle hdlDoublets;

    // The list stays the caller's.
    void SetDoublets(TKernObjectList* doublets);
    void OpenCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TdlgSelectAdresse : public TdlgBase {
public:
    explicit TdlgSelectAdresse(QWidget* owner = nullptr);
    ~TdlgSelectAdresse() override;

    TKernObjectGrid* grdAdressen;
    TKernListHandle hdlAdressen;

    // The current address; nullptr when none or no postal address.
    TAdresse* Current();
};

// The postal address chosen among those of the expression on the entry;
// nullptr when cancelled.
TAdresse* SelectAdresse(QWidget* owner, TKernObject* root, const std::string& listExpression);

}  // namespace kalmor
