/*
 * Forwards session calls and scopes alike to one counter in glbProjekt, so each begin needs its
 * own end.
 */
#include "business/core/SystemContext.h"

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"

namespace kalmor {

void TQorSession::BeginSystemContext() { glbProjekt::BeginSystemContext(); }

void TQorSession::EndSystemContext() { glbProjekt::EndSystemContext(); }

// True while any context is open in the process, whichever session asks.
bool TQorSession::IsSystemContext() { return glbProjekt::SystemContextCount() > 0; }

TSystemContext::TSystemContext() { glbProjekt::BeginSystemContext(); }

TSystemContext::~TSystemContext() { glbProjekt::EndSystemContext(); }

}  // namespace kalmor
