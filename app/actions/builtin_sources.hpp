#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "app/models/order_source.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

namespace bilumo::app::actions {

struct BuiltinSource {
    std::string_view code;
    std::string_view name;
    bool is_marketplace;
};

// The sources every new business starts with, in their order (sort_order 0 to 10).
inline constexpr std::array<BuiltinSource, 11> kBuiltinSources{{
    {"walk_in", "Offline / Walk-in", false},
    {"whatsapp", "WhatsApp", false},
    {"instagram", "Instagram", false},
    {"tiktok_shop", "TikTok Shop", true},
    {"shopee", "Shopee", true},
    {"shopeefood", "ShopeeFood", true},
    {"tokopedia", "Tokopedia", true},
    {"gofood", "GoFood", true},
    {"grabfood", "GrabFood", true},
    {"website", "Website", false},
    {"other", "Other", false},
}};

// Inserts the built-in sources for the business inside the caller's transaction, one by one; the
// first failure stops and is returned.
[[nodiscard]] Result<void>
create_builtin_sources(bilumo::framework::database::Transaction& transaction,
                       std::int64_t business_id);

} // namespace bilumo::app::actions
