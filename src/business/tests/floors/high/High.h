#pragma once
// A unit on the upper floor that includes one below it and one of its own folder.
#include "business/high/Other.h"
#include "business/low/Low.h"
