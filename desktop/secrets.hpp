#pragma once

#include <filesystem>
#include <string>

#include "framework/result.hpp"

namespace bilumo::desktop {

// The installation's generated secrets, kept in secrets.json of the data folder.
struct Secrets {
    std::string app_key;          // "base64:" + Base64 of 32 random bytes
    std::string broadcast_secret; // 26 base32 characters
};

[[nodiscard]] std::string new_app_key();
[[nodiscard]] std::string new_broadcast_secret();

// Reads the file; a missing, unreadable or corrupt file is no failure: each member that is empty
// afterwards gets a new value and the file is rewritten (mode 0600, two-space indentation,
// members in the order app_key, broadcast_secret). Fails only when that write fails.
[[nodiscard]] Result<Secrets> load_or_create_secrets(const std::filesystem::path& file);

} // namespace bilumo::desktop
