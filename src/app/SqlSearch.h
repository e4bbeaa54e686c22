#pragma once
// The searches of SQL folders and of the object pickers, without a widget:
// the search definitions (TSQLSearchDef: named searches, each a where
// template with numbered placeholders "\1", "\2", ... and its search fields),
// the type a field takes from its template, the condition built from what a
// user typed (BuildWhereClause), the built-in searches of the address,
// project and phase pickers, their favourites and the filters of what an
// employee may choose. The dialogs of gui/dialogs/SqlOrdnerDlg.h show them.
//
// A typed value never changes what a statement does. Which placeholders
// stand inside a quoted literal of a template is decided by a scanner of SQL
// literals (single quotes with doubled quotes, double-quoted names, "--" and
// "/* */" comments). A text value is written through TSqlHelper::QuotedString:
// inside a literal with its quotes doubled, elsewhere as one whole literal.
// A number is parsed (the locale's decimal separator or ".") and written with
// "."; anything else is refused. A date is the dialect's date literal. An
// empty number or date field outside a literal drops its condition: the
// innermost parentheses around its placeholder become "(1=1)", the whole
// condition goes when there are none. A placeholder in a comment becomes
// nothing; one in a double-quoted name is refused.
#include <optional>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TKernObjectList;
class TProjektbearbeiter;
class TSqlOrdner;

// --- comma texts -------------------------------------------------------------

// The items of a comma text as the search definitions store them: blanks
// and commas separate, double quotes enclose, a comma at the end gives one
// more empty item.
std::vector<std::string> SearchCommaItems(const std::string& text);
// Their comma text is KernCommaText (kern/KernStrings.h).

// --- the literal scanner -----------------------------------------------------

enum class TSqlTextZone { Code, Literal, QuotedName, Comment };

// A placeholder of a template: "\" (one or more) followed by a whole
// number, where it stands and in which zone.
struct TSqlPlaceholder {
    size_t Begin = 0, End = 0;  // [Begin, End) in the template
    int Number = 0;
    TSqlTextZone Zone = TSqlTextZone::Code;
};
// The placeholders of the template in text order.
std::vector<TSqlPlaceholder> ScanPlaceholders(const std::string& sqlTemplate);
// The zone of every byte of the text.
std::vector<TSqlTextZone> ScanSqlZones(const std::string& sql);

// --- search fields -----------------------------------------------------------

// The type keys in the editor's order.
inline constexpr const char* kSearchFieldTypes[] = {"string", "number", "date", "boolean"};

// The type of field number (counting from 1) of a template: "string" when
// its placeholder stands inside a quoted literal, else "number" when it
// stands anywhere, else "string".
std::string InferFieldType(const std::string& sqlTemplate, int number);

// What a number field keeps of a text typed or pasted: digits, and "+", "-"
// and one decimal mark (the locale's decimal separator or ".") at most once
// each.
std::string FilterNumberText(const std::string& text);
// The number of a number field written for SQL with "."; raises EGuiError
// "Ungültige Zahl: %s" for a text that is not one number.
std::string SqlNumberText(const std::string& text);

// The value of one input control.
struct TSearchValue {
    std::string Type = "string";  // string, number, date, boolean (any case)
    std::string Text;              // string and number fields
    bool Checked = false;          // boolean fields
    std::optional<TDateTime> Date; // date fields; none: no date
};

// Fills the placeholders of the template with the values (placeholder k
// takes values[k-1]; a placeholder beyond them stays as written), by the
// rules in the head of this file.
std::string FillPlaceholders(const std::string& sqlTemplate, const std::vector<TSearchValue>& values);

// What the search dialog knows when it builds its condition.
struct TSearchQuery {
    std::string Template;    // the current search's template
    std::string RawCaption;  // the untranslated caption ("%s" templates)
    std::vector<TSearchValue> Values;
    std::string ExtraWhere;
    bool ClassHasAktiv = false;
    bool ShowInactiveVisible = false, ShowInactiveChecked = false;
    bool AllVisible = false, AllChecked = false;
};
// The condition and order of a search (order: kept when given, else the
// template's order-by columns).
void BuildWhereClause(const TSearchQuery& query, std::string& condition, std::string& order);

// The message when a search has no input, empty when it has: input is a
// check box, an edit with text or "alle anzeigen" checked.
std::string SearchInputMessage(bool hasInput, bool allVisible);

// --- the search definitions -------------------------------------------------

class TSQLSearchDef {
public:
    int CurrentSearch = -1;
    int CurrentField = -1;
    std::vector<std::string> Captions, FieldDefs, Templates, RawAttributes;
    std::vector<std::string> FieldNames, FieldTypes, FieldDefaults;
    bool ShowDialog = false;
    bool AllowShowAll = false;

    void Load(const std::string& attributes, const std::string& formats, bool showDialog, bool allowShowAll);
    // Load from lists of attribute items and templates.
    void LoadItems(const std::vector<std::string>& attributes, const std::vector<std::string>& templates,
                   bool showDialog, bool allowShowAll);
    void LoadFromFolder(TSqlOrdner* folder);
    void SaveToFolder(TSqlOrdner* folder);
    // Stores the current search's fields, then loads those of index.
    void SetCurrentSearch(int index);
    void AddSearch(const std::string& caption);
    void DeleteSearch();
    void MoveSearchUp();
    void MoveSearchDown();
    void AddField(const std::string& name);
    void DeleteField();
    void MoveFieldUp();
    void MoveFieldDown();
    // The current search's fields joined as its field definitions.
    void StoreFields();

    int SearchCount() const { return static_cast<int>(Captions.size()); }
    int FieldCount() const { return static_cast<int>(FieldNames.size()); }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    std::string Template() const;
    void SetTemplate(const std::string& sqlTemplate);
    std::string FieldName() const;
    void SetFieldName(const std::string& name);
    std::string FieldType() const;
    void SetFieldType(const std::string& type);
    std::string FieldDefault() const;
    void SetFieldDefault(const std::string& value);

private:
    void LoadFields();
};

// --- the where pop-up ------------------------------------------------------

// The database columns of the class (by expression name), sorted; raises
// EGuiError "Ungültiger Klassenname: %s." for an unknown class.
std::vector<std::string> ClassSqlColumns(const std::string& className);
// The captions of the four comparisons for placeholder k: exact, beginning,
// part (texts and dates) and exact number.
std::vector<std::string> SqlComparisonCaptions(int k);
// The comparison of the column for placeholder k (kind 0 to 3 as the
// captions); empty without column or kind.
std::string SqlComparison(const std::string& column, int kind, int k);

// The type keys and captions of the editor, and the date defaults.
inline constexpr const char* kSearchFieldTypeCaptions[] = {"Zeichen", "Zahl", "Datum", "Wahr, Falsch"};
inline constexpr const char* kDateDefaultCaptions[] = {"Kein Datum", "Heutiges Datum", "Erster des Monats",
                                                        "Letzter des Monats", "Erster des letzten Monats",
                                                        "Letzter des letzten Monats"};
inline constexpr const char* kDateDefaultExpressions[] = {"", "date", "date.firstofmonth", "date.lastofmonth",
                                                           "date.incMonth(-1).firstofmonth",
                                                           "date.incMonth(-1).lastofmonth"};

// --- the pickers' searches ---------------------------------------------------

// The attribute items and templates a picker offers when none are given.
struct TDefaultSearch {
    std::vector<std::string> Attributes, Templates;
    bool AllowShowAll = false;
    TSqlOrdner* Folder = nullptr;  // the address search folder, when one
    bool BuiltIn = false;          // the program's own searches
};
// The folder of the setting "AdressenSuchOrdner" when it names an SQL
// folder, else the six built-in address searches.
TDefaultSearch AddressDefaultSearch(bool allowShowAll);
TDefaultSearch ProjektDefaultSearch();
TDefaultSearch PhasenDefaultSearch();

// The favourites: the active projects (phases) with services of the employee
// dated after one month before today (and, for phases, until today).
std::string ProjektFavoritenWhere(TProjektbearbeiter* employee);
std::string PhasenFavoritenWhere(TProjektbearbeiter* employee);

// Removes, last to first, what the employee may not choose: objects that are
// no projects or projects the employee is not assigned to; phases whose
// project is missing or inactive or not the employee's, inactive phases and
// phases the employee is not actively assigned to.
void FilterProjektResults(TKernObjectList* list, TProjektbearbeiter* employee);
void FilterPhasenResults(TKernObjectList* list, TProjektbearbeiter* employee);

// The value of a field's default expression evaluated on the logged-in user;
// none when there is no user or the evaluation fails.
std::optional<std::string> EvaluateFieldDefault(const std::string& expression);

}  // namespace kalmor
