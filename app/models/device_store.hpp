#pragma once

#include "app/models/device.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace bilumo::app::models {

// The columns device_from_row reads, in its order, qualified with "devices.".
[[nodiscard]] const std::string& device_columns();
[[nodiscard]] Result<Device> device_from_row(const bilumo::framework::database::Statement& row,
                                             int first_column = 0);

[[nodiscard]] Result<std::optional<Device>>
find_device(bilumo::framework::database::Connection& connection, std::int64_t id);
// The device whose token_hash is exactly `token_hash` (see hash_device_token).
[[nodiscard]] Result<std::optional<Device>>
find_device_by_token_hash(bilumo::framework::database::Connection& connection,
                          std::string_view token_hash);

// The ids of every device paired to the business, oldest first.
[[nodiscard]] Result<std::vector<std::int64_t>>
business_device_ids(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// Inserts with both timestamps at the transaction's time; returns the stored row.
[[nodiscard]] Result<Device> insert_device(bilumo::framework::database::Transaction& transaction,
                                           const Device& device);

// Removes the device; true when a row was deleted.
[[nodiscard]] Result<bool> delete_device(bilumo::framework::database::Transaction& transaction,
                                         std::int64_t id);

} // namespace bilumo::app::models
