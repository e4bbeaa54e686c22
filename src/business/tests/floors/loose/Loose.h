#pragma once
// A unit of a folder that stands on no floor.
