#pragma once
// The search field of an explorer window: a text edit and a button whose
// menu lists the search providers of the program's search manager
// (app/SearchManager.h); a further window lists only those that search in a
// context. Without a provider the panel stays hidden. Return or the button
// runs the search with the chosen provider; the object the search hands back
// goes to OnResult. An error of the search is shown as a message.
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QMenu;
class QToolButton;

namespace kalmor {

class TKernObject;

class TSearchPanel : public QWidget {
public:
    TSearchPanel(QWidget* parent, bool contextOnly);
    // Builds the menu anew and shows the panel exactly when it has a provider.
    void Reload();
    // Runs the search of the edit's text with the chosen provider.
    void RunSearch();
    int CurrentProvider() const { return provider_; }
    void SetCurrentProvider(int tag);

    std::function<void(TKernObject*)> OnResult;
    // The context of a further window's search (a document path).
    std::function<std::string()> Context;

    QLineEdit* edtSearch;
    QToolButton* btnProvider;
    QMenu* mnuProviders;

private:
    bool contextOnly_;
    int provider_ = -1;
};

}  // namespace kalmor
