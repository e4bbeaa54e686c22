#pragma once
// A condition of SQL text with parameters: the where text names them ":p1",
// ":p2", ... and each is bound to the text of its place, so that a value a
// user typed is never part of the statement. The default mapper binds them
// to its select of the ids.
#include <string>
#include <vector>

#include "kern/KernPersistenceMapper.h"

namespace kalmor {

class TKernClassRTInfo;
class TKernObjectList;
class TKernSystem;

class TKernSQLParamCondition : public TKernSQLCondition {
public:
    TKernSQLParamCondition(std::string whereClause, std::string orderBy, std::vector<std::string> params)
        : TKernSQLCondition(std::move(whereClause), std::move(orderBy)), params_(std::move(params)) {}
    const std::vector<std::string>& GetParams() const { return params_; }

private:
    std::vector<std::string> params_;
};

// TKernSystem::FetchObjectsBySQLCondition with the parameters bound; the
// where text must not be empty.
void FetchObjectsBySQLParams(TKernSystem* system, TKernObjectList* list, TKernClassRTInfo* classInfo,
                             const std::string& whereText, const std::string& orderText,
                             const std::vector<std::string>& params);

}  // namespace kalmor
