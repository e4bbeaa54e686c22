#pragma once
// Down the floors: accepted.
#include "reports/engine/Painter.h"
#include "reports/service/Manager.h"
