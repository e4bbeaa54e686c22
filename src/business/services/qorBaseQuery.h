#pragma once
// A pooled query of an object space's database for hand-written statements
// without result set (bulk updates of stored copies). The query is taken on
// first use and given back when the helper goes.
//
// business/services/qorBaseQuery.h: TBaseQuery, a pooled query of an object space's database for
// hand-written statements. The bulk alias update runs one statement per class through it in the
// dialect of SqlHelper(): missing columns read as empty (coalesce), texts read from other rows
// trimmed as a text member shows them, and on SQL Server the correlated update is written update k
// set ... from adresseintrag k.
#include <string>
#include <vector>

namespace kalmor {

class IKernQuery;
class TKernSystem;
class TKernSystemBDEMapper;

class TBaseQuery {
public:
    explicit TBaseQuery(TKernSystem* system);
    ~TBaseQuery();
    TBaseQuery(const TBaseQuery&) = delete;
    TBaseQuery& operator=(const TBaseQuery&) = delete;

    // The pooled query of the object space's database, taken on first use.
    // Raises "TBaseQuery.GetQuery: no KernSystem." without an object space
    // and "TBaseQuery.GetQuery: no BDE PMapper." when its mapper is not a
    // database mapper.
    IKernQuery* GetQuery();
    // Sets the statement's lines and executes it.
    void Execute(const std::vector<std::string>& lines);

private:
    TKernSystem* system_;
    TKernSystemBDEMapper* mapper_ = nullptr;
    IKernQuery* query_ = nullptr;
};

}  // namespace kalmor
