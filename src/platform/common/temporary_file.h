// The name of a write's temporary beside its file, the same on every system:
// "NAME.xxxxxxxx.tmp", eight random letters or digits in the middle, so that
// two writers never share one and a crash's leftover is known by its form.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace hop {

// The random characters between the file's name and the suffix.
inline constexpr size_t TemporaryRandomLength = 8;
inline constexpr std::string_view TemporarySuffix = ".tmp";

// Tries fresh temporary names beside `path` until `create` makes one anew.
// `create` returns true when it made the file under that name and false when
// the name was taken; any other failure it throws. Returns the name made, or
// an empty string when every name tried was taken.
std::string CreateTemporaryName(const std::string& path,
                                const std::function<bool(const std::string& name)>& create);

}  // namespace hop
