#pragma once
// Files and names written in the data set's tables.
#include <optional>
#include <string>
#include <string_view>

namespace vorl::actor::detail {

// The path normalised ("\" to "/", ASCII lower case), or none when it could name something
// outside the data set: a ".." segment, a leading "/", a drive ("c:") or a NUL.
std::optional<std::string> table_path(std::string_view raw);

// The path as an error text shows it: a NUL written as "\0".
std::string shown_path(std::string_view raw);

// ASCII capitals to lower case; other bytes as they are. Names are matched this way.
std::string ascii_lower(std::string_view text);

}  // namespace vorl::actor::detail
