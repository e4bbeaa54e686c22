/*
 * Gathers search providers, namely an optional SQL folder from the settings and the extensions of
 * kind "SEARCH", and runs a search on the one chosen. The list is built on first access and then
 * kept; a menu item carries its provider's index, which Search takes back. The folder provider
 * writes the typed text into the folder's clauses and hands the folder to the result callback,
 * while an extension provider passes text and context on to its extension.
 */
#include "app/SearchManager.h"

#include <algorithm>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/SqlSearch.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

constinit ProcessValue<std::unique_ptr<TSearchManager>> manager{"Search.Manager"};

}  // namespace

TSearchManager& SearchManager() {
    if (!*manager) *manager = std::make_unique<TSearchManager>();
    return **manager;
}

// --- extension providers -----------------------------------------------------

TExtensionSearchProvider::TExtensionSearchProvider(TSearchManager& manager, std::string extensionId,
                                                   std::string description)
    : TSearchProvider(manager), extensionId_(std::move(extensionId)), description_(std::move(description)) {}

// Activates by id on each use instead of keeping the object, so an extension removed after the
// list was loaded is noticed at the next property read or search.
Variant TExtensionSearchProvider::Extension() const {
    Variant object = ExtensionManager::ActivateExtension(extensionId_);
    if (!DispatchOf(object))
        throw Exception(Translate("Die gewählte Such-Extension wurde entfernt und steht nicht mehr zur Verfügung."));
    return object;
}

bool TExtensionSearchProvider::SupportsContext() {
    return DispatchOf(Extension())->Invoke("SupportsContext", TExtensionInvokeKind::PropertyGet, {}).AsBoolean();
}

int TExtensionSearchProvider::IconIndex() {
    return DispatchOf(Extension())->Invoke("IconIndex", TExtensionInvokeKind::PropertyGet, {}).AsInteger();
}

void TExtensionSearchProvider::Search(const std::string& text, const std::string& context) {
    CallExtension(Extension(), "Search", {Variant(text), Variant(context)});
}

// --- the SQL folder provider -------------------------------------------------

std::string TSQLOrdnerSearchProvider::Caption() { return folder_->BezeichnungMember()->GetAsString(); }

void TSQLOrdnerSearchProvider::Search(const std::string& text, const std::string&) {
    const std::string value = text::Trim(text);
    if (value.empty()) return;
    TSQLSearchDef definition;
    definition.LoadFromFolder(folder_);
    // Load makes "Neue Abfrage" of a folder without queries.
    if (SearchCommaItems(folder_->WhereAttributesMember()->GetAsString()).empty())
        throw EGuiError(Translate("Suche nicht möglich, da verwendeter SQL Ordner keine Abfragen definiert hat."));
    definition.SetCurrentSearch(0);
    // The typed text supplies a single value, so a query with two or more fields could not be
    // filled.
    if (definition.FieldCount() > 1)
        throw EGuiError(
            Translate("Suche nicht möglich, da Abfrage des verwendeten SQL Ordners mehrer Felder umfasst."));
    // Double quotes of a stored template stand for single ones, as in the
    // folder's dialog.
    std::string sqlTemplate = definition.Template();
    // Replaced before the template is taken apart, so that order and condition both come from the
    // converted text.
    std::replace(sqlTemplate.begin(), sqlTemplate.end(), '"', '\'');
    const TSqlHelper& sql = SqlHelper();
    const std::string order = sql.OrderByColumns(sqlTemplate);
    TSearchValue typed;
    typed.Text = value;
    const std::string condition = FillPlaceholders(sql.RemoveOrderBy(sqlTemplate), {typed});
    // The old condition is emptied first and the new one set last, so the folder at no time
    // combines the new order with the old condition.
    folder_->WhereClauseMember()->SetAsString("");
    folder_->OrderClauseMember()->SetAsString(order);
    folder_->WhereClauseMember()->SetAsString(condition);
    if (manager_.ResultCallback()) manager_.ResultCallback()(folder_);
}

// --- the manager -------------------------------------------------------------

void TSearchManager::LoadProviders() {
    if (loaded_) return;
    // Clears what an earlier attempt left behind when it raised before loaded_ was set.
    providers_.clear();
    captions_.clear();
    // The folder comes first: with it and two extensions the indexes are 0, 1 and 2, without it
    // the extensions start at 0.
    if (auto* folder = dynamic_cast<TSqlOrdner*>(GetObjectProperty("GlobalSuchOrdner"))) {
        providers_.push_back(std::make_unique<TSQLOrdnerSearchProvider>(*this, folder));
        captions_.push_back(providers_.back()->Caption());
    }
    std::vector<std::string> ids, descriptions;
    ExtensionManager::GetExtensionIdsByKind(ids, "SEARCH");
    ExtensionManager::GetExtensionDescriptionsByKind(descriptions, "SEARCH");
    for (size_t i = 0; i < ids.size(); ++i) {
        // Ids and descriptions are matched by position; an id beyond the end of the descriptions
        // gets an empty caption.
        const std::string description = i < descriptions.size() ? descriptions[i] : std::string();
        providers_.push_back(std::make_unique<TExtensionSearchProvider>(*this, ids[i], description));
        captions_.push_back(description);
    }
    loaded_ = true;
}

int TSearchManager::ProviderCount() {
    LoadProviders();
    return static_cast<int>(providers_.size());
}

TSearchProvider& TSearchManager::Provider(int index) {
    LoadProviders();
    // An index out of range raises std::out_of_range; a negative one becomes a huge size_t and
    // ends the same way.
    return *providers_.at(static_cast<size_t>(index));
}

std::vector<TSearchMenuItem> TSearchManager::MenuItems(bool contextOnly) {
    LoadProviders();
    std::vector<TSearchMenuItem> items;
    for (size_t i = 0; i < providers_.size(); ++i) {
        TSearchProvider& provider = *providers_[i];
        if (contextOnly && !provider.SupportsContext()) continue;
        // Carries the position in the full list, not in the menu. If the second of three providers
        // lacks context support, the two items hold 0 and 2, which Search can use directly.
        items.push_back({Translate(provider.Caption()), static_cast<int>(i), provider.IconIndex()});
    }
    return items;
}

void TSearchManager::Search(int index, const std::string& text, const std::string& context) {
    Provider(index).Search(text, context);
}

}  // namespace kalmor
