#pragma once
// Down the floors: accepted.
#include "automation/rpc/Server.h"
#include "automation/xml/Query.h"
