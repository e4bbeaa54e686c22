#pragma once
// The conflict search window ("Interessenkonflikte suchen"): a search text,
// "&Suchen" (the default), and two read-only grids of projects, those found
// through their customer or "Verflechtungen" and those found through their
// counterparties or "Gegenverflechtungen" (AddressToolRules.h searches). A
// double click on a project opens it in a further explorer window.
// "S&chliessen" clears the text and closes; the window frees itself on
// close, and ConflictSearchWindow forgets it then. Main thread only.
#include <QWidget>

#include <memory>

#include "binding/KernListHandles.h"

class QLineEdit;
class QPushButton;

namespace kalmor {

class TKernObjectGrid;
class TKernObjectList;

class TfrmKonflikt : public QWidget {
public:
    explicit TfrmKonflikt(QWidget* owner = nullptr);
    ~TfrmKonflikt() override;

    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    QPushButton* btnClose;
    TKernObjectGrid* grdProjKunde;
    TKernObjectGrid* grdProjGegenpartei;

    TKernObjectList* CustomerProjects() const { return customer_.get(); }
    TKernObjectList* CounterProjects() const { return counter_.get(); }

    void btnSearchClick();
    void btnCloseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TKernObjectGrid* ProjectGrid(QWidget* parent, const char* name, TKernListHandle& handle);

    std::unique_ptr<TKernObjectList> customer_;
    std::unique_ptr<TKernObjectList> counter_;
    TKernListHandle hdlKunde_;
    TKernListHandle hdlGegenpartei_;
};

// The one conflict search window of the program: made on first use, shown
// and raised.
TfrmKonflikt& ConflictSearchWindow();

}  // namespace kalmor
