#pragma once
// The data views of a designable layout as the designer edits them, without
// a window: TdaKernDataView wraps one data view of a layout (its pipeline's
// name, its master, its OCL expression and its fields); TxonLayoutFactory
// makes the label a field becomes when it is put onto a band; the place of
// a new data view window on the data page; and what the field and data
// source dialogs apply.
//
// The data view's user name is "Kern_" followed by its pipeline's name.
// Setting a field's expression types the field from the expression's result
// on the pipeline's element type, first match wins: boolean (width 10,
// left), date, time, date-time (50, left), integer, float, currency, any
// other number (30, right; float and other numbers as double), any other
// attribute string (50, left); a result that is no attribute (an object, a
// list) or that does not check leaves the field as it was.
//
// The master is a handle of the form ("Root", "Eintraege", "CurrentUser";
// TReportDataView::Root) or another data view (TReportDataView::Master).
// Choosing one by name looks among the data views first (exactly that
// name), then among the handles, so a name that is both selects the data
// view; a name that is neither, or the present master, changes nothing.
//
// Every change marks the view changed (Changed()), so that the designer
// redraws it and counts the layout as modified.
#include <functional>
#include <string>
#include <vector>

#include "reports/engine/ReportLayout.h"

namespace kalmor {

class TKernOcl;
class TKernValueTypeInfo;

// The handles of a designable report form that a data view may be rooted
// on, in their order.
const std::vector<std::string>& FormHandleNames();

class TdaKernDataView {
public:
    // The static type of a handle of the form by its name (nullptr when the
    // form has no value for it, or no such handle).
    using THandleType = std::function<TKernValueTypeInfo*(const std::string& handle)>;

    // The view at the index of the layout; the evaluator is the report
    // form's, and both must outlive the wrapper.
    TdaKernDataView(TReportLayout& layout, size_t index, TKernOcl& engine, THandleType handleType);

    TReportDataView& View() const { return layout_->DataViews.at(index_); }
    size_t Index() const { return index_; }
    TKernOcl& Engine() const { return *engine_; }
    std::string UserName() const { return "Kern_" + View().Name; }

    int FieldCount() const { return static_cast<int>(View().Fields.size()); }
    std::string FieldAlias(int index) const { return Field(index).Name; }
    // The expression, or the name when it has none.
    std::string FieldExpression(int index) const;
    std::string DisplayFormat(int index) const { return Field(index).DisplayFormat; }
    int DisplayWidth(int index) const { return Field(index).DisplayWidth; }
    TLabelAlign Alignment(int index) const { return Field(index).Align; }
    TFieldDataType DataType(int index) const { return Field(index).DataType; }

    int AddField();
    void RemoveField(int index);
    void SetFieldAlias(int index, const std::string& alias);
    void SetFieldExpression(int index, const std::string& expression);
    void SetDisplayFormat(int index, const std::string& format);
    void SetDisplayWidth(int index, int width);
    void SetAlignment(int index, TLabelAlign align);

    const std::string& Expression() const { return View().Expression; }
    void SetExpression(const std::string& expression);
    const std::string& Name() const { return View().Name; }
    // Renames the pipeline; labels, bands and conditions that named the
    // old name follow it.
    void SetName(const std::string& name);

    std::string MasterText() const;
    std::vector<std::string> MasterCandidates() const;
    void SetMaster(const std::string& name);
    // The type of a master candidate by its name: a handle's static type, a
    // data view's element type; nullptr else.
    TKernValueTypeInfo* MasterType(const std::string& name) const;

    // The type the expression is evaluated on (the root handle's type, or
    // the master's element type) and the type of the objects it walks (the
    // element type of its result; a class type only).
    TKernValueTypeInfo* ContextType() const;
    TKernValueTypeInfo* ElementType() const;
    // The result type of the expression on the context type; nullptr when it
    // does not check.
    TKernValueTypeInfo* ResultType(const std::string& expression) const;

    // "Attribute importieren": a field per attribute of the element class in
    // member order, except those whose name begins with a lower-case x and
    // object lists; a second import adds them again.
    void ImportAttributes();

    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

private:
    TDataViewField& Field(int index) const;
    TReportDataView* FindView(const std::string& name) const;
    TKernValueTypeInfo* ElementTypeOf(const TReportDataView& view, int depth) const;
    TKernValueTypeInfo* ContextTypeOf(const TReportDataView& view, int depth) const;

    TReportLayout* layout_;
    size_t index_;
    TKernOcl* engine_;
    THandleType handleType_;
    bool changed_ = false;
};

// Removes the data view at the index with its pipeline and fields: the
// conditions that named it are cleared, bands that walked it walk their
// own expression again, data views under it lose their master.
void RemoveDataView(TReportLayout& layout, size_t index);

// Types a field from the type of its expression (see above); answers whether
// the type was an attribute type.
bool TypeFieldFrom(TDataViewField& field, TKernValueTypeInfo* type);

// The component the designer creates for a field put onto a band: an image
// for BLOB and graphic data, a memo for memo data, else a data text (all
// with the visibility condition); in this layout model every one of them is
// a label of the field's expression, display format, alignment and width.
class TxonLayoutFactory {
public:
    static const char* ComponentClass(TFieldDataType type);
    // Millimetres per unit of a field's display width.
    static constexpr double kWidthPerUnit = 0.6;
    static TReportLabel CreateComponent(const TDataViewField& field, double x, double y);
};

// The place of a new data view window among the present ones on a data page
// of that client size: top 10, 200 × 160, right of the windows that lie
// within 188 pixels of each other from the left (50 apart), kept 25 pixels
// inside the page.
TDataViewPlace PlaceNewDataViewWindow(const std::vector<TDataViewPlace>& windows, int clientWidth, int clientHeight);
// A stored place that lies at or beyond the page's client size is moved to
// 25 pixels inside it.
TDataViewPlace PlaceStoredDataViewWindow(TDataViewPlace place, int clientWidth, int clientHeight);

// What the field dialog ("Datenfeld bearbeiten") applies on OK: for a new
// field (index -1) a field is added, its expression set (which types it),
// the format, the alias and the width only when given, the alignment when
// chosen (-1 none, 0 "links", 1 "zentriert", 2 "rechts"); for an existing one
// alias, expression, format, width, alignment in this order. A width that is
// not a whole number raises EConvertError after what came before it was set.
// Answers the field's index.
struct TFieldDialogValues {
    std::string Alias, Format, Expression, Width;
    int Alignment = -1;
};
int ApplyFieldDialog(TdaKernDataView& view, int index, const TFieldDialogValues& values);

// The data source dialog ("Datenquelle bearbeiten") on OK: the name, the
// master, the expression, in this order.
void ApplyDataSourceDialog(TdaKernDataView& view, const std::string& name, const std::string& master,
                           const std::string& expression);
inline constexpr const char* kResultTypeChangedQuestion =
    "Der Ergebnistyp der Datenquelle wurde verändert, sollen die Felder dieser Datequelle gelöscht werden?";
// The alignment choices of the field dialog.
const std::vector<std::string>& FieldAlignmentChoices();

}  // namespace kalmor
