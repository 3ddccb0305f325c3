#pragma once

#include "app/models/enums.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The fixed content of the demonstration database: two businesses, their menus, the shape of the
// sales history and today's scripted orders. Plain data; demo_seeder writes it.
namespace bilumo::app::database::seeders {

struct DemoOutlet {
    std::string name;
    std::string address;
    std::optional<std::string> phone; // as staff would type it; stored normalised
    std::string receipt_footer;
    bool charges = false; // tax and service charge on, at their default rates
};

struct DemoStaff {
    std::string name;
    models::Role role = models::Role::cashier;
    std::optional<std::string> email; // with an e-mail comes the demo password
    std::optional<std::string> pin;   // 4 digits
    std::vector<std::string> outlets; // by name
};

struct DemoCategory {
    std::string name;
    models::CategoryColor color = models::CategoryColor::slate;
};

struct DemoOption {
    std::string name;
    std::int64_t price_delta = 0;
};

struct DemoGroup {
    std::string name;
    std::int16_t min_select = 0;
    std::int16_t max_select = 1;
    std::vector<DemoOption> options;
};

struct DemoVariant {
    std::string name;
    std::int64_t price = 0;
};

struct DemoItem {
    std::string category;
    std::string name;
    std::string description;
    std::int64_t price = 0; // without variants
    std::vector<DemoVariant> variants;
    std::vector<std::string> groups; // by name, in the order they are attached
};

struct DemoBusiness {
    std::string name;
    std::string address;
    std::string whatsapp; // normalised already (62…)
    std::vector<DemoOutlet> outlets;
    std::vector<DemoStaff> staff;
    std::vector<DemoCategory> categories;
    std::vector<DemoGroup> groups;
    std::vector<DemoItem> items;
};

// The coffee shop with two outlets, then the food stall.
[[nodiscard]] const std::vector<DemoBusiness>& demo_businesses();

// The business whose history and live orders are generated: the coffee shop.
[[nodiscard]] const DemoBusiness& demo_cafe();

// One outlet of the sales history: who takes its orders and how busy it is.
struct HistoryRow {
    std::string outlet;
    std::string staff;
    double volume = 1.0;
};
[[nodiscard]] const std::vector<HistoryRow>& history_rows();

// Days of history before today, oldest first.
inline constexpr int kHistoryDays = 7;
// Weekend days are busier by this factor.
inline constexpr double kWeekendFactor = 1.3;
// Relative order volume of the hours 7 to 21; no orders outside them.
inline constexpr int kFirstHour = 7;
inline constexpr std::array<int, 15> kHourWeights{2, 4, 3, 2, 3, 5, 4, 2, 3, 3, 2, 3, 3, 2, 1};

struct Weighted {
    const char* name;
    int weight;
};
// Sources of historic orders, by code.
inline constexpr std::array<Weighted, 4> kSourceMix{
    {{"walk_in", 70}, {"whatsapp", 10}, {"gofood", 12}, {"grabfood", 8}}};
inline constexpr std::array<Weighted, 4> kEwalletMix{
    {{"gopay", 45}, {"ovo", 25}, {"dana", 15}, {"shopeepay", 15}}};
inline constexpr std::array<Weighted, 2> kCardMix{{{"debit", 80}, {"credit", 20}}};

// The seeds of the history's generator: equal seeds and equal dates give equal histories.
inline constexpr std::uint64_t kHistorySeedHigh = 2026;
inline constexpr std::uint64_t kHistorySeedLow = 12;

struct ScriptedLine {
    std::string item;
    std::optional<std::string> variant;
    std::vector<std::string> options; // matched by name across the item's groups
    std::int64_t quantity = 1;
};

// One of today's orders at the coffee shop's first outlet, with the statuses its round is moved
// through after placing.
struct ScriptedOrder {
    models::OrderType type = models::OrderType::dine_in;
    std::string table_number;
    std::string source_code;
    std::string customer_name;
    std::optional<std::string> customer_whatsapp;
    std::string delivery_ref;
    std::string driver_name;
    std::string driver_plate; // as typed; stored normalised
    std::vector<ScriptedLine> lines;
    std::optional<models::PaymentMethod> payment;
    std::vector<models::OrderStatus> moves;
};
[[nodiscard]] const std::vector<ScriptedOrder>& scripted_orders();

} // namespace bilumo::app::database::seeders
