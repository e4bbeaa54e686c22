#pragma once
// Down a floor (accepted) and up a floor (refused).
#include "automation/xml/Query.h"
#include "automation/python/Engine.h"
