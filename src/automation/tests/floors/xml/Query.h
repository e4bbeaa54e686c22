#pragma once
// On the lowest floor: includes nothing of the layer.
