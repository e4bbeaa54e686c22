#pragma once
// The program's icon, which every window of the desktop carries: a white
// "K" on a blue rounded square, drawn once in the sizes of window icons.
#include <QIcon>

namespace kalmor {

const QIcon& ProgramIcon();

}  // namespace kalmor
