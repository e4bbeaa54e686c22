#pragma once
// Down a floor: accepted.
#include "reports/engine/Painter.h"
