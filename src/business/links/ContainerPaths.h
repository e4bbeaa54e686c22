#pragma once
// Containers by path: "/current_user/folder/sub" and back.
#include <string>

namespace kalmor {

class TContainer;
class TProjektbearbeiter;

// --- Container paths -----------------------------------------------------
void ContainerToString(TProjektbearbeiter* user, TContainer* container, std::string& text);
TContainer* ContainerFromString(TProjektbearbeiter* user, const std::string& path);

}  // namespace kalmor
