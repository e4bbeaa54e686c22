#pragma once
// The shared helpers of the business classes, by subject; code includes the
// unit it uses. This header gathers them for code written before they were
// split.
#include "business/links/ContainerPaths.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/Environment.h"
#include "business/common/ObjectValues.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SystemDatabase.h"
#include "business/common/WaitCursor.h"
#include "business/common/SettingsByName.h"
#include "business/users/RecordableUsers.h"
