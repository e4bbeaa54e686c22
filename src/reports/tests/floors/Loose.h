#pragma once
// Directly in the layer's folder: refused.
