// Which device a driver library was answering about when it failed, where that can be known:
// with the simulated KYL system, whose record of recent driver calls kylcfg reads when the
// system is loaded in its process (the driver libraries the expert loaded brought it in). A host
// on real drivers cannot know it, and kylcfg then says nothing more.
#pragma once

#include <optional>
#include <string>

namespace kylcfg {

// The last driver call that failed, with the device it was about: "the link manager's
// kylManager_getDeviceAttributeI32 answered -388812 for device 3, attribute 0x1006700";
// nullopt when the simulated system is not loaded or recorded no failure.
std::optional<std::string> lastDriverFault();

} // namespace kylcfg
