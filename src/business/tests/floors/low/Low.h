#pragma once
// A unit on the lower floor that includes one above it.
#include "business/high/High.h"
