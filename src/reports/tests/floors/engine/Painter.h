#pragma once
// Up a floor: refused.
#include "reports/service/Manager.h"
