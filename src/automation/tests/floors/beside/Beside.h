#pragma once
// Sideways: a folder of the same floor.
#include "automation/xml/Query.h"
