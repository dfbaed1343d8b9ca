// What is wrong with a package, and where, as one sentence: for a tool that has been told that a
// package was refused or that an update with it failed, and has to say why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kylpkg {

// The first reason an update with the package would be refused or fail (a header value and what
// is wrong with it, or a block with its offset and why it is refused); empty when an update
// with it would succeed.
std::string packageFault(const std::vector<uint8_t>& bytes);

} // namespace kylpkg
