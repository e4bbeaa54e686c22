#pragma once
// The install points that a layer above the business classes fills: the
// program's start-up finds here every hook it installs, the unit that holds
// it, and what the business classes do while it is empty. Each point is a
// process-wide value: the process-state reset puts it back to its start.
//
// | point                        | installed by                          | while empty                                   |
// | ---------------------------- | ------------------------------------- | --------------------------------------------- |
// | SetAddressServices           | tests, later the address services     | the evaluator pool, settings by name, the     |
// |                              |                                       | extension manager's answers                   |
// | SetTelephony                 | the telephony of the desktop          | numbers normalised with country code "41",    |
// |                              |                                       | dialling does nothing                         |
// | DocStore::SetExtension       | the document store routing            | local files, the desktop's opener             |
// |                              |  (DocStore::InstallExtensionRouting,  |                                               |
// |                              |  app/DocStore.h): the DOCSTORE        |                                               |
// |                              |  extension of app/ExtensionManager.h  |                                               |
// | ReportsInterface::           | the reports when they start (the      | ReportManager() raises "no ReportManager      |
// |   RegisterReportManager      |  TReportManager of                    | registered"                                   |
// |                              |  reports/service/ReportManager.h)     |                                               |
// | SetIconBlockSize             | the desktop when it loads its icons   | 0: indexes stay in the first block            |
// | SetWaitCursorHooks           | the desktop                           | no wait cursor                                |
// | TScreenCursorManager::       | the desktop (cursor and timer)        | the manager keeps its state only              |
// |   SetHooks                   |                                       |                                               |
// | TKernDerivedElementQueue::   | the display queue (CreateQueueLists)  | queued derivations run at the next save       |
// |   SetWatcher (a queued member|  posts a pass that flushes it; the    |                                               |
// |   posts a display pass)      |  save step flushes too                |                                               |
// | TUpdateDbTracker::           | the program, where a save must check  | the session's ValidateObjects                 |
// |   SetNewObjectsValidation    |  new objects its own way              |                                               |
// | SetEventScriptService        | the scripting service                 | no event script runs                          |
// | TExtensionKinds::Set...    | the typed interfaces over the         | every Has...Extension() is false              |
// |   Extension                  |  extensions that the extension        |                                               |
// |                              |  manager activates (app/Extension-    |                                               |
// |                              |  Manager.h)                           |                                               |
// | SetGuiHelper                 | the desktop                           | a helper that does nothing (TDummyGuiHelper)  |
// | SetKernLogFormFactory,       | the desktop                           | a hidden log text; the query asks the GUI     |
// |   SetKernQueryUserHandler    |                                       | helper's message box                          |
#include "business/addresses/BAdressen.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/DocStore.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/IconModule.h"
#include "business/common/ReportsInterface.h"
#include "business/common/WaitCursor.h"
#include "foundation/AbstractGui.h"
#include "kern/KernDerivedElementQueue.h"
#include "persistence/db/KernScreenCursor.h"
#include "persistence/mapping/KernLogHandler.h"
