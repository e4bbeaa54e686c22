#pragma once
// The search of the explorer's search field: the providers the user picks
// from (the SQL folder named by the setting "GlobalSuchOrdner", first, then
// every extension of kind "SEARCH"), the items of the provider menu and the
// search itself. The SQL folder's search fills the first query of the
// folder with the search text (app/SqlSearch.h: one string literal whatever
// the text holds) and hands the folder to the result callback; an extension
// searches by itself. The providers are built once per program run.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TKernObject;
class TSqlOrdner;
class TSearchManager;

class TSearchProvider {
public:
    explicit TSearchProvider(TSearchManager& manager) : manager_(manager) {}
    virtual ~TSearchProvider() = default;
    virtual std::string Caption() = 0;
    // Whether it can search within a context such as a document path.
    virtual bool SupportsContext() = 0;
    virtual int IconIndex() = 0;
    virtual void Search(const std::string& text, const std::string& context) = 0;

protected:
    TSearchManager& manager_;
};

// An extension of kind "SEARCH", reached late-bound: its properties
// "SupportsContext" and "IconIndex" and its method "Search". Every call
// activates it anew; one that cannot be activated raises "Die gewählte
// Such-Extension wurde entfernt und steht nicht mehr zur Verfügung.".
class TExtensionSearchProvider : public TSearchProvider {
public:
    TExtensionSearchProvider(TSearchManager& manager, std::string extensionId, std::string description);
    std::string Caption() override { return description_; }
    bool SupportsContext() override;
    int IconIndex() override;
    void Search(const std::string& text, const std::string& context) override;
    const std::string& ExtensionID() const { return extensionId_; }

private:
    Variant Extension() const;
    std::string extensionId_;
    std::string description_;
};

// The SQL folder of the setting "GlobalSuchOrdner": its first query, which
// has at most one field, runs with the search text as "\1".
class TSQLOrdnerSearchProvider : public TSearchProvider {
public:
    TSQLOrdnerSearchProvider(TSearchManager& manager, TSqlOrdner* folder) : TSearchProvider(manager), folder_(folder) {}
    std::string Caption() override;
    bool SupportsContext() override { return false; }
    int IconIndex() override { return 0; }
    void Search(const std::string& text, const std::string& context) override;
    TSqlOrdner* Folder() const { return folder_; }

private:
    TSqlOrdner* folder_;
};

// One item of the provider menu.
struct TSearchMenuItem {
    std::string Caption;  // translated
    int Tag = 0;          // the provider's index
    int ImageIndex = 0;
};

class TSearchManager {
public:
    using TResultCallback = std::function<void(TKernObject*)>;

    // Builds the providers once; later calls do nothing.
    void LoadProviders();
    int ProviderCount();
    TSearchProvider& Provider(int index);
    const std::vector<std::string>& Captions() const { return captions_; }
    // The menu: one item per provider in their order; with contextOnly only
    // those that support a context.
    std::vector<TSearchMenuItem> MenuItems(bool contextOnly);
    void Search(int index, const std::string& text, const std::string& context);

    // Set by the searching window for one search, cleared after it.
    void SetResultCallback(TResultCallback callback) { callback_ = std::move(callback); }
    const TResultCallback& ResultCallback() const { return callback_; }

private:
    std::vector<std::unique_ptr<TSearchProvider>> providers_;
    std::vector<std::string> captions_;
    bool loaded_ = false;
    TResultCallback callback_;
};

// The manager of the program.
TSearchManager& SearchManager();

}  // namespace kalmor
