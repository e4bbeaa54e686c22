#pragma once
// Sideways: a subject of the same floor.
#include "reports/projects/Rows.h"
