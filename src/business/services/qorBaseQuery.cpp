/*
 * Runs SQL through one query borrowed from the system's BDE mapper, fetched on first use and given
 * back on destruction.
 */
#include "business/services/qorBaseQuery.h"

#include "base/Exception.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"

namespace kalmor {

TBaseQuery::TBaseQuery(TKernSystem* system) : system_(system) {}

TBaseQuery::~TBaseQuery() {
    if (query_) mapper_->ReleaseQuery(query_);
}

IKernQuery* TBaseQuery::GetQuery() {
    if (query_) return query_;
    if (!system_) throw Exception("TBaseQuery.GetQuery: no KernSystem.");
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system_->GetPersistenceMapper());
    if (!mapper) throw Exception("TBaseQuery.GetQuery: no BDE PMapper.");
    // Set before mapper_, so a throw here leaves nothing for the destructor to release.
    query_ = mapper->GetQuery();
    mapper_ = mapper;
    return query_;
}

void TBaseQuery::Execute(const std::vector<std::string>& lines) {
    IKernQuery* q = GetQuery();
    std::vector<std::string>& sql = q->GetSQL();
    // Replaces the lines of the previous statement, since the query is reused.
    sql = lines;
    q->ExecSQL();
}

}  // namespace kalmor
