#pragma once
// The shared helpers of the business classes, by subject; code includes the
// unit it uses. This header gathers them for code written before they were
// split.
#include "business/links/ContainerPaths.h"
#include "business/services/AmountsAndTimes.h"
#include "business/services/Environment.h"
#include "business/services/ObjectValues.h"
#include "business/services/OrderIndexesAndTexts.h"
#include "business/services/SystemDatabase.h"
#include "business/services/WaitCursor.h"
#include "business/system/SettingsByName.h"
#include "business/users/RecordableUsers.h"
