/*
 * Builds the rows of a form: each call creates one control on the panel, binds it to a kern
 * element by an expression and puts it into a cell of the panel's grid. Renderers are asked for by
 * name; TSharedControlRenderers finds them in the module that dbmQOR() returns and wraps each in a
 * bridge that the controls can use. The controls are children of the panel, which deletes them,
 * while the bridges belong to the TSharedControlRenderers object and have to stay alive as long as
 * controls use them.
 */
#include "gui/business/projects/FormRows.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QString>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/KernHandles.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/QtText.h"

namespace kalmor {

QString FormText(const char* text) { return ToQString(Translate(text)); }

// Gives null when there is no module or it has no renderer of that name; the row methods then
// leave the control's renderer unset.
TKernAsStringRenderer* TSharedControlRenderers::Find(const std::string& name) {
    TdbmQOR* module = dbmQOR();
    std::string component = name;
    // The module prefix is optional and its case does not matter: "dbmQOR.Minutes" and "Minutes"
    // both look up "Minutes". The prefix is 7 characters long, dot included.
    if (text::UpperCase(component.substr(0, 7)) == "DBMQOR.") component = component.substr(7);
    TQorStringRenderer* shared = module ? module->FindRenderer(component) : nullptr;
    if (!shared) return nullptr;
    // The key is the renderer's own name, not the text asked for, so different spellings that find
    // the same renderer share one bridge. The reference is to the map's slot, which is filled
    // below on first use.
    std::unique_ptr<TKernAsStringRenderer>& bridge = bridges_[shared->Name()];
    if (bridge) return bridge.get();
    bridge = std::make_unique<TKernAsStringRenderer>();
    // The handlers hold the bare pointer to the shared renderer, so it must live as long as the
    // bridge is called.
    bridge->OnGetAsString = [shared](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        return shared->GetAsString(element, representation, expression, nullptr);
    };
    bridge->OnSubscribe = [shared](TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
        shared->Subscribe(element, representation, expression, subscriber);
    };
    bridge->OnMayModify = [shared](TKernElement* element, int32_t representation, const std::string& expression,
                                   TKernSubscriber* subscriber) {
        return shared->MayModify(element, representation, expression, subscriber);
    };
    bridge->OnSetAsString = [shared](TKernDirectElement* element, const std::string& value, int32_t representation,
                                     const std::string& expression) {
        shared->SetAsString(element, value, representation, expression);
    };
    // A typed character as the shared renderer takes it (the time separator
    // of minutes shown as hours and minutes, a decimal separator).
    bridge->OnValidateCharacter = [shared](TKernDirectElement*, const std::string& value, int32_t representation,
                                           const std::string&) {
        // UCS-4 makes one number of a character that takes two UTF-16 units. Only the first
        // character is checked, and an empty value passes.
        const QList<uint> characters = QString::fromStdString(value).toUcs4();
        return characters.isEmpty() || shared->ValidateCharacter(characters.front(), representation);
    };
    bridge->OnValidateString = [shared](TKernDirectElement*, const std::string& value, int32_t representation,
                                        const std::string&) { return shared->ValidateString(value, representation); };
    bridge->OnSetFont = [shared](TKernDirectElement* element, TFontSpec& font, int32_t representation,
                                 const std::string& expression) {
        // Only the colour is taken over; without one the font stays as the control passed it.
        if (std::optional<TColor> colour = shared->GetFontColor(element, representation, expression)) font.Color = *colour;
    };
    return bridge.get();
}

// Creating the grid with the panel as parent also installs it as the panel's layout, so the panel
// should not have another one. The renderers are kept by reference and must outlive this object.
TFormRows::TFormRows(QWidget* panel, TKernElementHandle* handle, TSharedControlRenderers& renderers)
    : panel_(panel), grid_(new QGridLayout(panel)), handle_(handle), renderers_(renderers) {
    grid_->setContentsMargins(6, 6, 6, 6);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(3);
}

// A null or empty name means no renderer and is not looked up.
TKernAsStringRenderer* TFormRows::Renderer(const char* name) {
    return name && *name ? renderers_.Find(name) : nullptr;
}

void TFormRows::Place(QWidget* control, int row, int column, int span) { grid_->addWidget(control, row, column, 1, span); }

// A caption for a memo has to be placed before the memo, because Memo changes the alignment of the
// caption it finds to its left.
QLabel* TFormRows::Caption(const char* text, int row, int column, int span) {
    auto* label = new QLabel(FormText(text), panel_);
    // The row is at least as high as the caption's font, so that the dots
    // of a capital umlaut ("Überzeitvortrag:") are not cut off above.
    label->setMinimumHeight(label->fontMetrics().height() + 4);
    grid_->addWidget(label, row, column, 1, span, Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Resolves the renderer's name and hands over to the overload below. A bare nullptr as renderer
// would fit both overloads, so a caller needs a typed pointer or an empty name.
TKernEdit* TFormRows::Edit(const char* name, const std::string& expression, const char* renderer, bool number, int row,
                           int column, int span) {
    return Edit(name, expression, static_cast<TKernRenderer*>(Renderer(renderer)), number, row, column, span);
}

// The expression and the renderer are set before the handle, so the control is fully described
// when it gets its element. The other row methods keep this order too.
TKernEdit* TFormRows::Edit(const char* name, const std::string& expression, TKernRenderer* renderer, bool number,
                           int row, int column, int span) {
    auto* edit = new TKernEdit(panel_, name);
    edit->setObjectName(name);
    edit->KernProperties().SetExpression(expression);
    if (renderer) edit->KernProperties().SetRenderer(renderer);
    if (number) edit->SetAlignment(TKernAlignment::Right);
    edit->Binding().SetKernHandle(handle_);
    Place(edit, row, column, span);
    return edit;
}

TKernLabel* TFormRows::Value(const char* name, const std::string& expression, const char* renderer, bool number,
                             int row, int column, int span) {
    return Value(name, expression, static_cast<TKernRenderer*>(Renderer(renderer)), number, row, column, span);
}

// The read-only counterpart of Edit, with the same order of steps; here the alignment is a plain
// field of the label instead of a setter.
TKernLabel* TFormRows::Value(const char* name, const std::string& expression, TKernRenderer* renderer, bool number,
                             int row, int column, int span) {
    auto* label = new TKernLabel(panel_, name);
    label->setObjectName(name);
    label->KernProperties().SetExpression(expression);
    if (renderer) label->KernProperties().SetRenderer(renderer);
    if (number) label->Alignment = TKernAlignment::Right;
    label->setMinimumHeight(17);
    label->Binding().SetKernHandle(handle_);
    Place(label, row, column, span);
    return label;
}

TKernCheckBox* TFormRows::Check(const char* name, const char* caption, const std::string& expression, int row,
                                int column, int span) {
    auto* box = new TKernCheckBox(panel_, name);
    box->setObjectName(name);
    box->setText(FormText(caption));
    box->KernProperties().SetExpression(expression);
    // Unlike the other controls built here, which keep their own default, the check box gets its
    // apply policy set explicitly.
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    box->Binding().SetKernHandle(handle_);
    Place(box, row, column, span);
    return box;
}

// A height of 0 or less leaves the height to the layout.
TKernMemo* TFormRows::Memo(const char* name, const std::string& expression, int row, int column, int height, int span) {
    auto* memo = new TKernMemo(panel_, name);
    memo->setObjectName(name);
    memo->KernProperties().SetExpression(expression);
    memo->KernProperties().SetRepresentation(1);
    if (height > 0) memo->setFixedHeight(height);
    memo->Binding().SetKernHandle(handle_);
    Place(memo, row, column, span);
    // Its caption stands at its top.
    if (QLayoutItem* caption = column > 0 ? grid_->itemAtPosition(row, column - 1) : nullptr) {
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (caption->widget()) caption->widget()->setContentsMargins(0, 3, 0, 0);
        // Changing an item's alignment does not by itself tell the grid to lay out again.
        grid_->invalidate();
    }
    return memo;
}

// Works with two elements: handle_ is the one the form shows, lookupHandle the one that
// lookupExpression is set for. Link and shown are both strings, so swapping them would compile
// without a warning.
TKernCombo* TFormRows::LinkCombo(const char* name, const std::string& link, const std::string& shown,
                                 TKernElementHandle* lookupHandle, const std::string& lookupExpression,
                                 const std::vector<std::pair<std::string, int>>& columns, int row, int column,
                                 int span) {
    auto* combo = new TKernCombo(panel_, name);
    combo->setObjectName(name);
    // The binding is set on this inner object, not on the widget as with the other controls.
    TxonKernCombo& rules = combo->Combo();
    rules.KernProperties().SetExpression(shown);
    rules.SetLinkExpression(link);
    for (const auto& [expression, width] : columns) {
        xongrid::TKernGridColumn* dropColumn = rules.Columns().Add();
        dropColumn->KernProperties().SetExpression(expression);
        // A width of 0 keeps the column's own default.
        if (width > 0) dropColumn->SetWidth(width);
    }
    // Called once the columns are complete and before either handle is set; keep the steps in this
    // order.
    rules.Loaded();
    rules.SetLookupHandle(lookupHandle);
    rules.SetLookupExpression(lookupExpression);
    rules.SetKernHandle(handle_);
    Place(combo, row, column, span);
    return combo;
}

TKernLinkEdit* TFormRows::ObjectEdit(const char* name, TKernElementHandle* handle, const std::string& expression,
                                     const char* renderer, int row, int column, int span) {
    auto* edit = new TKernLinkEdit(panel_, name);
    edit->setObjectName(name);
    edit->KernProperties().SetExpression(expression);
    if (TKernAsStringRenderer* shown = Renderer(renderer)) edit->KernProperties().SetRenderer(shown);
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit->SetShowRemoveButton(true);
    edit->Rules().RendererControlsButton = true;
    // A null handle binds the row to the form's own element; another handle lets a single row work
    // on a different one.
    edit->Binding().SetKernHandle(handle ? handle : handle_);
    Place(edit, row, column, span);
    return edit;
}

// The only row method that can span several rows, since Place is fixed to one. The box comes back
// empty; being a widget, it can serve as the panel of another TFormRows.
QGroupBox* TFormRows::Group(const char* caption, int row, int column, int rowSpan, int span) {
    auto* group = new QGroupBox(FormText(caption), panel_);
    grid_->addWidget(group, row, column, rowSpan, span);
    return group;
}

}  // namespace kalmor
