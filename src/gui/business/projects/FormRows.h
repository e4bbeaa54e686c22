#pragma once
// The rows of bound controls that the project, phase and service forms lay
// out on their pages: a grid layout on a panel, a translated caption in one
// cell and the control in the next, every control named, bound to one
// handle and given a shared renderer of the main data module by its name
// ("CascCurrencyRenderer"). Numbers (amounts, rates, minutes) stand right-
// aligned. The panel is the form's to delete before its handles and
// renderers go, so that no control outlives what it is bound to.
// Main thread only.
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/KernStringPack.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace kalmor {

class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernElementHandle;
class TKernLabel;
class TKernLinkEdit;
class TKernMemo;
class TKernRenderer;
class TQorStringRenderer;

// A translated text as Qt shows it.
QString FormText(const char* text);

// The main data module's named renderers as the renderers of single
// controls (edits, labels, memos): the shared renderer's text, its
// subscriptions, its may-modify test and write, its checks of typed
// characters and text and its font colour (the green of a set override). One bridge per name,
// kept while the owner lives.
class TSharedControlRenderers {
public:
    // "dbmQOR.<name>" ("dbmQOR." may be left out); nullptr for an unknown
    // name or without the main data module.
    TKernAsStringRenderer* Find(const std::string& name);

private:
    std::map<std::string, std::unique_ptr<TKernAsStringRenderer>> bridges_;
};

class TFormRows {
public:
    // Lays out panel (a new grid layout) for controls bound to handle.
    TFormRows(QWidget* panel, TKernElementHandle* handle, TSharedControlRenderers& renderers);

    QWidget* Panel() const { return panel_; }
    QGridLayout* Grid() const { return grid_; }
    TKernElementHandle* Handle() const { return handle_; }
    // The shared renderer "dbmQOR.<name>"; nullptr for none or an empty name.
    TKernAsStringRenderer* Renderer(const char* name);

    // Captions and controls at a cell (span: columns taken).
    QLabel* Caption(const char* text, int row, int column = 0, int span = 1);
    TKernEdit* Edit(const char* name, const std::string& expression, const char* renderer, bool number, int row,
                    int column, int span = 1);
    TKernEdit* Edit(const char* name, const std::string& expression, TKernRenderer* renderer, bool number, int row,
                    int column, int span = 1);
    TKernLabel* Value(const char* name, const std::string& expression, const char* renderer, bool number, int row,
                      int column, int span = 1);
    TKernLabel* Value(const char* name, const std::string& expression, TKernRenderer* renderer, bool number, int row,
                      int column, int span = 1);
    // Applied on each change.
    TKernCheckBox* Check(const char* name, const char* caption, const std::string& expression, int row, int column,
                         int span = 1);
    TKernMemo* Memo(const char* name, const std::string& expression, int row, int column, int height, int span = 1);
    // A combo that writes link (shown: what it shows of the linked object)
    // and offers lookupExpression on lookupHandle, one drop-down column per
    // expression and width.
    TKernCombo* LinkCombo(const char* name, const std::string& link, const std::string& shown,
                          TKernElementHandle* lookupHandle, const std::string& lookupExpression,
                          const std::vector<std::pair<std::string, int>>& columns, int row, int column, int span = 1);
    // An object edit with ellipsis and remove button over an object the
    // handle holds (expression empty) or over a reference member.
    TKernLinkEdit* ObjectEdit(const char* name, TKernElementHandle* handle, const std::string& expression,
                              const char* renderer, int row, int column, int span = 1);
    // A group box in the layout whose content is a TFormRows of its own.
    QGroupBox* Group(const char* caption, int row, int column, int rowSpan = 1, int span = 1);

private:
    void Place(QWidget* control, int row, int column, int span);

    QWidget* panel_;
    QGridLayout* grid_;
    TKernElementHandle* handle_;
    TSharedControlRenderers& renderers_;
};

}  // namespace kalmor
