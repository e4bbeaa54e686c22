#include "business/core/SystemContext.h"

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"

namespace kalmor {

void TQorSession::BeginSystemContext() { ++glbProjekt::SystemContextCount(); }

void TQorSession::EndSystemContext() { --glbProjekt::SystemContextCount(); }

bool TQorSession::IsSystemContext() { return glbProjekt::SystemContextCount() > 0; }

TSystemContext::TSystemContext() { ++glbProjekt::SystemContextCount(); }

TSystemContext::~TSystemContext() { --glbProjekt::SystemContextCount(); }

}  // namespace kalmor
