/*
 * Fills an empty database with demonstration businesses, a week of finished sales and a set of
 * scripted orders for today. seed_demo runs the stages in a fixed order: businesses with their
 * outlets, staff and menus, then the history, then today's orders, the last two for the first
 * business only. Orders in both stages are built as Line values, totalled by total_of and stored
 * through place_order; historic ones are then rewritten to their past day. The history must finish
 * before today's orders start, because it clears the order counters it used. No transaction spans
 * the whole run, so an error ends it but keeps what earlier steps committed.
 */
#include "app/database/seeders/demo_seeder.hpp"

#include "app/actions/builtin_sources.hpp"
#include "app/actions/categories.hpp"
#include "app/actions/items.hpp"
#include "app/actions/modifier_groups.hpp"
#include "app/actions/order_status.hpp"
#include "app/actions/outlets.hpp"
#include "app/actions/place_order.hpp"
#include "app/database/seeders/demo_data.hpp"
#include "app/database/seeders/pcg.hpp"
#include "app/models/business_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/order_source_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/outlet_store.hpp"
#include "app/models/user_store.hpp"
#include "app/support/delivery/plate.hpp"
#include "app/support/pricing/pricing.hpp"
#include "framework/time/time_text.hpp"
#include "framework/time/zone_data.hpp"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <map>
#include <set>
#include <span>

namespace bilumo::app::database::seeders {

namespace {

namespace pricing = support::pricing;
using bilumo::framework::database::Connection;
using bilumo::framework::database::Database;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Compared with the size of the demo password in seed_businesses, so it counts bytes. The error
// text there spells out the number 8 and has to change together with this constant.
constexpr std::size_t kMinPasswordLength = 8;

// bcrypt is slow on purpose; the demo's handful of hashes are computed side by side so that
// seeding with the shipped cost takes about as long as one hash.
Result<std::vector<std::string>> hash_all(const std::vector<std::string>& secrets, int cost) {
    // Each secret gets its own thread, and its task holds a reference to the string in secrets.
    // That vector must therefore stay alive and unchanged until the results are collected, which
    // holds because this function waits for them before it returns normally.
    std::vector<std::future<Result<std::string>>> pending;
    pending.reserve(secrets.size());
    for (const std::string& secret : secrets) {
        pending.push_back(std::async(std::launch::async, [&secret, cost] {
            return framework::auth::hash_password(secret, cost);
        }));
    }
    std::vector<std::string> hashes;
    hashes.reserve(secrets.size());
    // Only the first failure is remembered, and the loop goes on to collect the remaining results.
    // On success the hashes stand in the same order as the secrets, which create_staff depends on;
    // a shortened list is never returned, since a failure replaces it.
    std::optional<Failure> failure;
    for (auto& hash : pending) {
        auto hashed = hash.get();
        if (!hashed) {
            if (!failure) failure = hashed.error();
            continue;
        }
        hashes.push_back(std::move(*hashed));
    }
    if (failure) return *failure;
    return hashes;
}

// Finds the first record whose name matches exactly, or gives null. The pointer leads into the
// vector passed in, so it is valid only while that vector lives and is not resized. With two
// records of the same name the later one cannot be reached.
template <class Record>
const Record* named(const std::vector<Record>& records, std::string_view name) {
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const Record& record) { return record.name == name; });
    return found == records.end() ? nullptr : &*found;
}

// ---- businesses ----------------------------------------------------------------------------

Result<models::Business> create_business(Database& database, const DemoBusiness& demo) {
    // The business and its built-in order sources are committed together, so no business is stored
    // without them. The order stages later look up sources by code and fail when one is missing.
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    models::Business business;
    business.name = demo.name;
    business.address = demo.address;
    business.whatsapp = demo.whatsapp;
    auto stored = models::insert_business(*transaction, business);
    if (!stored) return stored.error();
    if (auto sources = actions::create_builtin_sources(*transaction, stored->id); !sources)
        return sources.error();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return stored;
}

// Creates the outlets in the order of the demo data and stops at the first failure. The returned
// records carry the stored ids that create_staff needs to turn outlet names into links. The single
// charges flag switches both tax and service charge; their rates are not set here and keep the
// defaults of OutletSettings.
Result<std::vector<models::Outlet>> create_outlets(Database& database, std::int64_t business_id,
                                                   const DemoBusiness& demo) {
    std::vector<models::Outlet> outlets;
    for (const DemoOutlet& outlet : demo.outlets) {
        actions::OutletSettings settings;
        settings.name = outlet.name;
        settings.address = outlet.address;
        settings.phone = outlet.phone;
        settings.receipt_footer = outlet.receipt_footer;
        settings.tax_enabled = outlet.charges;
        settings.service_charge_enabled = outlet.charges;
        settings.kitchen_enabled = true;
        settings.receipt_payment_details = true;
        auto created = actions::create_outlet(database, business_id, settings);
        if (!created) return created.error();
        outlets.push_back(std::move(*created));
    }
    return outlets;
}

Result<void> create_staff(const SeedContext& context, std::int64_t business_id,
                          const DemoBusiness& demo, const std::vector<models::Outlet>& outlets) {
    // Everything slow or fallible comes before the write transaction.
    std::vector<std::string> secrets;
    // The order of this list is a contract with the write loop below: for each member the password
    // comes first, then the PIN. With one member having both and a second having only a PIN, the
    // list is password, PIN, PIN, and the hashes are used up as 0 and 1 for the first member and 2
    // for the second. The password is added once per member with an e-mail, so each of them gets a
    // separately computed hash.
    for (const DemoStaff& member : demo.staff) {
        if (member.email) secrets.push_back(context.demo_password);
        if (member.pin) secrets.push_back(*member.pin);
    }
    auto hashes = hash_all(secrets, context.password_cost);
    if (!hashes) return hashes.error();
    // Holds one entry per staff member, in the order of demo.staff, even when the member has no
    // outlets; the write loop reads it by the same index. Resolving the names here means that an
    // unknown outlet stops the seeding before any user is written.
    std::vector<std::vector<std::int64_t>> links;
    for (const DemoStaff& member : demo.staff) {
        std::vector<std::int64_t> ids;
        for (const std::string& name : member.outlets) {
            const models::Outlet* outlet = named(outlets, name);
            if (outlet == nullptr)
                return Failure::internal("demo staff " + member.name + ": no outlet " + name);
            ids.push_back(outlet->id);
        }
        links.push_back(std::move(ids));
    }

    auto transaction = context.database.begin();
    if (!transaction) return transaction.error();
    // Moves forward only when a member really has an e-mail or a PIN, in step with how the secrets
    // were gathered. Changing one of the two loops without the other would give people each
    // other's hashes.
    std::size_t next_hash = 0;
    for (std::size_t index = 0; index < demo.staff.size(); ++index) {
        const DemoStaff& member = demo.staff[index];
        models::User user;
        user.business_id = business_id;
        user.name = member.name;
        user.email = member.email;
        user.role = member.role;
        user.is_active = true;
        if (member.email) user.password_hash = (*hashes)[next_hash++];
        if (member.pin) {
            user.pin_hash = (*hashes)[next_hash++];
            // The length is stored beside the hash because it cannot be worked out from the hash.
            user.pin_length = static_cast<std::int16_t>(member.pin->size());
        }
        auto stored = models::insert_user(*transaction, user);
        if (!stored) return stored.error();
        // Members without outlets get no links at all, and the call is skipped for them. It needs
        // the id of the stored user, so it has to follow the insert.
        if (!links[index].empty()) {
            if (auto linked = models::replace_user_outlets(*transaction, stored->id, links[index]);
                !linked)
                return linked.error();
        }
    }
    return transaction->commit();
}

// Builds the menu from the bottom up: categories and modifier groups are stored first and their
// ids kept by name, because items refer to both by id. An item that names an unknown category or
// group ends the seeding with an error, while the categories, groups and items created before it
// stay.
Result<void> create_menu(const SeedContext& context, std::int64_t business_id,
                         const DemoBusiness& demo) {
    Database& database = context.database;
    // add_category and add_modifier_group append, so creating them in order gives each its
    // position as sort_order.
    std::map<std::string, std::int64_t, std::less<>> categories;
    for (const DemoCategory& category : demo.categories) {
        auto added = actions::add_category(database, business_id, {category.name, category.color});
        if (!added) return added.error();
        categories[category.name] = added->id;
    }
    std::map<std::string, std::int64_t, std::less<>> groups;
    for (const DemoGroup& group : demo.groups) {
        actions::ModifierGroupInput input;
        input.name = group.name;
        input.min_select = group.min_select;
        input.max_select = group.max_select;
        for (const DemoOption& option : group.options)
            input.options.push_back({std::nullopt, option.name, option.price_delta});
        auto added = actions::add_modifier_group(database, business_id, input);
        if (!added) return added.error();
        groups[group.name] = added->id;
    }

    // The created records are kept, in the order of the demo data, for the pass at the end that
    // writes their positions.
    std::vector<models::Item> items;
    for (const DemoItem& item : demo.items) {
        auto category = categories.find(item.category);
        if (category == categories.end())
            return Failure::internal("demo item " + item.name + ": no category " + item.category);
        actions::ItemInput input;
        input.category_id = category->second;
        input.name = item.name;
        input.description = item.description;
        // The plain price is passed on even for an item with variants; when such an item is
        // ordered in a variant, line_of takes the price of the variant instead.
        input.price = item.price;
        input.is_active = true;
        for (const DemoVariant& variant : item.variants)
            input.variants.push_back({std::nullopt, variant.name, variant.price});
        for (const std::string& name : item.groups) {
            auto group = groups.find(name);
            if (group == groups.end())
                return Failure::internal("demo item " + item.name + ": no group " + name);
            input.modifier_group_ids.push_back(group->second);
        }
        auto created = actions::create_item(database, context.store, business_id, input);
        if (!created) return created.error();
        items.push_back(std::move(*created));
    }

    // The item save leaves sort_order at its default; the demo menu is listed in its own order.
    auto transaction = database.begin();
    // All positions are written in one transaction, so the menu is never left half reordered. They
    // count through the whole item list from 0 and do not restart for each category: if the first
    // category has 5 items, the first item of the second gets 5.
    if (!transaction) return transaction.error();
    for (std::size_t position = 0; position < items.size(); ++position) {
        items[position].sort_order = static_cast<std::int32_t>(position);
        auto updated = models::update_item(*transaction, items[position]);
        if (!updated) return updated.error();
        // A successful call can still report that no row was changed. The items were created a
        // moment ago, so this is treated as an error and not passed over.
        if (!*updated) return Failure::internal("demo item vanished: " + items[position].name);
    }
    return transaction->commit();
}

// ---- orders ---------------------------------------------------------------------------------

// The business's active items with variants and groups with options, as the register offers them
// at the outlet: sold-out ones left out.
Result<std::vector<models::Item>> menu_at(Connection& connection, std::int64_t business_id,
                                          std::int64_t outlet_id) {
    // Items belong to the business, but being sold out belongs to an outlet, so two outlets of one
    // business can get different lists. The variants and groups are loaded into the items in
    // place, and the result may be empty, which callers that draw from it have to check.
    auto items = models::items_of(connection, business_id, true);
    if (!items) return items.error();
    if (auto loaded = models::load_variants(connection, *items); !loaded) return loaded.error();
    if (auto loaded = models::load_modifier_groups(connection, *items, true); !loaded)
        return loaded.error();
    auto sold_out = models::sold_out_item_ids(connection, outlet_id);
    if (!sold_out) return sold_out.error();
    std::erase_if(*items, [&](const models::Item& item) { return sold_out->contains(item.id); });
    return items;
}

// A line as placing takes it, and what pricing makes of it.
struct Line {
    // The two halves describe the same choice and are filled together by line_of. The input half
    // is later moved into the order, while the priced half only feeds total_of; setting one
    // without the other would make the expected total disagree with the order.
    actions::LineInput input;
    pricing::Line priced;
};

// A variant replaces the price of the item and is not added to it, whereas options are handed over
// as separate differences. An item at 20,000 with a variant at 25,000 and an option of +3,000
// gives a base price of 25,000 and one difference of 3,000. The variant may be null, the options
// may not.
Line line_of(const models::Item& item, const models::ItemVariant* variant,
             const std::vector<const models::ModifierOption*>& options, std::int64_t quantity) {
    Line line;
    line.input.item_id = item.id;
    line.input.quantity = quantity;
    line.priced.quantity = quantity;
    line.priced.base_price = item.price;
    if (variant != nullptr) {
        line.input.variant_id = variant->id;
        line.priced.base_price = variant->price;
    }
    for (const models::ModifierOption* option : options) {
        line.input.modifier_option_ids.push_back(option->id);
        line.priced.modifier_deltas.push_back(option->price_delta);
    }
    return line;
}

// The total the register would show for the lines at the outlet, without discount.
Result<std::int64_t> total_of(const std::vector<Line>& lines, const models::Outlet& outlet) {
    std::vector<pricing::Line> priced;
    priced.reserve(lines.size());
    for (const Line& line : lines) priced.push_back(line.priced);
    // The rates come from the outlet, so the same lines can total differently at two outlets.
    // Callers use the result both as the expected total of the order and as the amount of its
    // payment, which keeps the two equal.
    const models::OutletCharges charges = models::outlet_charges(outlet);
    auto totals = pricing::compute(priced, std::nullopt,
                                   {charges.service_charge_rate_bps, charges.tax_rate_bps});
    if (!totals) return totals.error();
    return totals->total;
}

// Returns exactly one source for each requested code, in the order of the codes, or fails on the
// first code that is not found. Callers rely on this: place_scripted takes the front element
// without a check, and place_historic searches without expecting a miss. Sources that have no code
// are never matched.
Result<std::vector<models::OrderSource>> sources_by_code(Connection& connection,
                                                         std::int64_t business_id,
                                                         std::span<const std::string> codes) {
    auto all = models::order_sources_of(connection, business_id);
    if (!all) return all.error();
    std::vector<models::OrderSource> chosen;
    for (const std::string& code : codes) {
        auto found = std::find_if(all->begin(), all->end(), [&](const models::OrderSource& source) {
            return source.code && *source.code == code;
        });
        if (found == all->end()) return Failure::internal("the business has no source " + code);
        chosen.push_back(*found);
    }
    return chosen;
}

// Owns the records that named() points into. The seeding functions keep it as a local for their
// whole run, so the outlet and staff pointers taken from it stay valid.
struct People {
    std::vector<models::Outlet> outlets;
    std::vector<models::User> staff;
};

Result<People> people_of(Database& database, std::int64_t business_id) {
    return database.read([&](Connection& connection) -> Result<People> {
        auto outlets = models::outlets_of_business(connection, business_id);
        if (!outlets) return outlets.error();
        auto staff = models::users_of_business(connection, business_id);
        if (!staff) return staff.error();
        return People{std::move(*outlets), std::move(*staff)};
    });
}

// ---- history --------------------------------------------------------------------------------

// Midnight of the calendar day in the zone, as an instant. The zone name loads (outlet_zone
// checked it); should the database still fail us, Jakarta's fixed +07:00 stands in.
time::TimePoint local_midnight(year_month_day day, std::string_view zone_name) {
    // The day is first taken as midnight UTC and its day count is then carried over into the local
    // calendar type of the date library. For Jakarta, midnight of 10 March becomes 17:00 UTC on 9
    // March, and the fallback reaches the same instant by subtracting 7 hours. Where a clock
    // change makes midnight occur twice, the earlier one is chosen; without a choice the
    // conversion would throw.
    const sys_days midnight{day};
    try {
        time::prepare_zone_database();
        const date::time_zone* zone = date::locate_zone(std::string(zone_name));
        const date::local_days local{date::days{midnight.time_since_epoch().count()}};
        return std::chrono::floor<std::chrono::seconds>(
            zone->to_sys(local, date::choose::earliest));
    } catch (const std::exception&) {
        return time::TimePoint{midnight} - hours(7);
    }
}

// Walks through the entries and takes each weight off the pick until the pick falls inside one.
// With the source mix the weights add up to 100: a pick of 75 is not below 70, becomes 5, and 5 is
// below 10, so the second entry, whatsapp, is returned. The last line only answers for a pick
// outside the total.
template <std::size_t N>
const char* draw_weighted(Pcg& random, const std::array<Weighted, N>& mix) {
    int total = 0;
    for (const Weighted& entry : mix) total += entry.weight;
    int pick = random.below(total);
    for (const Weighted& entry : mix) {
        if (pick < entry.weight) return entry.name;
        pick -= entry.weight;
    }
    return mix.back().name;
}

// Marketplace orders return before anything is drawn; the others use one draw for the method and a
// second for the detail of an e-wallet or card. The thresholds are cumulative, so the shares are
// 40 percent cash, 35 QRIS, 15 e-wallet and 10 card. All draws come from one shared sequence, so
// adding, removing or reordering one changes every order generated after it.
actions::PaymentInput draw_payment(Pcg& random, bool marketplace, std::int64_t total) {
    actions::PaymentInput payment;
    payment.amount = total;
    if (marketplace) {
        payment.method = "marketplace";
        return payment;
    }
    const int r = random.below(100);
    if (r < 40) {
        payment.method = "cash";
    } else if (r < 75) {
        payment.method = "qris";
    } else if (r < 90) {
        payment.method = "ewallet";
        payment.method_detail = draw_weighted(random, kEwalletMix);
    } else {
        payment.method = "card";
        payment.method_detail = draw_weighted(random, kCardMix);
    }
    return payment;
}

// Draws one to three lines, and the same item may come up more than once. The menu must not be
// empty, which seed_history checks beforehand. The option and variant pointers lead into the menu
// and are used up by line_of before the next round of the loop.
std::vector<Line> draw_lines(Pcg& random, const std::vector<models::Item>& menu) {
    std::vector<Line> lines;
    const int count = 1 + random.below(3);
    for (int index = 0; index < count; ++index) {
        const models::Item& item =
            menu[static_cast<std::size_t>(random.below(static_cast<std::uint64_t>(menu.size())))];
        // One line in four has a quantity of 2, the others have 1.
        const std::int64_t quantity = random.below(4) == 0 ? 2 : 1;
        const models::ItemVariant* variant = nullptr;
        if (item.variants && !item.variants->empty()) {
            variant = &(*item.variants)[static_cast<std::size_t>(
                random.below(static_cast<std::uint64_t>(item.variants->size())))];
        }
        std::vector<const models::ModifierOption*> options;
        if (item.modifier_groups) {
            for (const models::ModifierGroup& group : *item.modifier_groups) {
                // Options are drawn only for groups that demand a choice; optional groups are left
                // untouched, so historic orders never carry optional extras.
                if (group.min_select <= 0 || !group.options || group.options->empty()) continue;
                const auto& choices = *group.options;
                const std::size_t start = static_cast<std::size_t>(
                    random.below(static_cast<std::uint64_t>(choices.size())));
                // Takes neighbouring options from a random start and wraps around at the end. With
                // 4 options, a minimum of 2 and start 3, the picks are 3 and 0. Capping the number
                // at the size of the group keeps any option from being picked twice.
                const std::size_t take =
                    std::min(static_cast<std::size_t>(group.min_select), choices.size());
                for (std::size_t step = 0; step < take; ++step)
                    options.push_back(&choices[(start + step) % choices.size()]);
            }
        }
        lines.push_back(line_of(item, variant, options, quantity));
    }
    return lines;
}

// Moves a freshly placed order to its day: number, status and times as if it had been taken,
// served and paid then.
Result<void> backdate(Database& database, std::int64_t order_id, year_month_day day,
                      std::int32_t number, time::TimePoint placed, time::TimePoint completed) {
    const std::string date = time::to_date_text(day);
    const std::string placed_text = time::to_stored(placed);
    const std::string completed_text = time::to_stored(completed);
    // The order, its rounds, its payments and its events are changed in one transaction, so they
    // never disagree about when the sale took place. Creation and payment get the placing time,
    // while the completion and the last update of the order and its rounds get the later one. The
    // business date is passed separately because it is the local day, which can differ from the
    // UTC date of the instants.
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    Connection& connection = transaction->connection();
    if (auto done = connection.run(
            "UPDATE orders SET business_date = ?, number = ?, status = 'completed', "
            "created_at = ?, paid_at = ?, updated_at = ?, completed_at = ? WHERE id = ?",
            date, static_cast<std::int64_t>(number), placed_text, placed_text, completed_text,
            completed_text, order_id);
        !done)
        return done.error();
    if (auto done = connection.run("UPDATE order_rounds SET status = 'completed', created_at = ?, "
                                   "updated_at = ? WHERE order_id = ?",
                                   placed_text, completed_text, order_id);
        !done)
        return done.error();
    if (auto done = connection.run(
            "UPDATE payments SET paid_at = ?, created_at = ?, updated_at = ? WHERE order_id = ?",
            placed_text, placed_text, placed_text, order_id);
        !done)
        return done.error();
    if (auto done = connection.run("UPDATE order_events SET created_at = ? WHERE order_id = ?",
                                   placed_text, order_id);
        !done)
        return done.error();
    return transaction->commit();
}

// The counter rows of the dates the history was placed on (today, or tomorrow too should the
// seed run across midnight) go, so the outlet's next order takes its first order number again.
Result<void> restart_numbering(Database& database, std::int64_t outlet_id,
                               const std::set<std::string>& dates) {
    // This has to run after the last historic order of the outlet and before today's orders are
    // placed. A date without a counter row is harmless, since the delete then matches nothing.
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    for (const std::string& date : dates) {
        if (auto done = transaction->connection().run(
                "DELETE FROM order_counters WHERE outlet_id = ? AND business_date = ?", outlet_id,
                date);
            !done)
            return done.error();
    }
    return transaction->commit();
}

// Bundles references only and owns none of the records behind them. seed_history builds it from
// locals that outlive the call to history_at.
struct HistoryOutlet {
    const models::Outlet& outlet;
    const std::string& actor;
    double volume;
    const std::vector<models::Item>& menu;
    const std::vector<models::OrderSource>& sources;
};

Result<void> place_historic(const SeedContext& context, Pcg& random, const HistoryOutlet& where,
                            year_month_day day, std::int32_t number, time::TimePoint placed,
                            std::set<std::string>& placed_on) {
    const char* code = draw_weighted(random, kSourceMix);
    // The search cannot miss, because seed_history fetched one source for every code of the same
    // kSourceMix. A code added to the mix must therefore exist among the sources of the business,
    // or the history stops before its first order.
    const auto source = std::find_if(where.sources.begin(), where.sources.end(),
                                     [&](const models::OrderSource& candidate) {
                                         return candidate.code && *candidate.code == code;
                                     });
    actions::OrderInput input;
    input.source_id = source->id;
    // A marketplace order becomes a delivery; the rest are split evenly between dine-in, with a
    // table from 1 to 12, and takeaway.
    if (source->is_marketplace) {
        input.type = models::OrderType::delivery;
    } else if (random.below(2) == 0) {
        input.type = models::OrderType::dine_in;
        input.table_number = std::to_string(1 + random.below(12));
    } else {
        input.type = models::OrderType::takeaway;
    }
    std::vector<Line> lines = draw_lines(random, where.menu);
    auto total = total_of(lines, where.outlet);
    if (!total) return total.error();
    for (Line& line : lines) input.items.push_back(std::move(line.input));
    input.expected_total = *total;
    input.payment = draw_payment(random, source->is_marketplace, *total);

    // Both bounds are included, hence the added 1: for 1 to 5 it draws one of five values, 0 to 4,
    // and adds the lower bound. Using the same generator keeps any number picked during placing
    // repeatable as well.
    const actions::NumberPicker pick = [&random](std::int64_t low, std::int64_t high) {
        return low +
               static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(high - low + 1)));
    };
    auto order = actions::place_order(context.database, context.listeners, where.outlet, input,
                                      where.actor, pick);
    if (!order) return order.error();
    // Records the date under which place_order really filed the order, not the historic day it is
    // about to get. This set tells restart_numbering which counters to clear.
    placed_on.insert(time::to_date_text(order->business_date));
    // Completion follows 8 to 22 minutes after placing.
    const time::TimePoint completed = placed + minutes(8 + random.below(15));
    return backdate(context.database, order->id, day, number, placed, completed);
}

// Goes from the oldest day to yesterday and hour by hour within each day, placing every order as
// if now and moving it back at once. Numbers start again at 1 each day and replace the ones that
// place_order gave out.
Result<void> history_at(const SeedContext& context, Pcg& random, const HistoryOutlet& where) {
    const std::string_view zone = models::outlet_zone(where.outlet);
    // Today is the date at the outlet according to the clock of the database object, so the days
    // counted back from it are local days too.
    const year_month_day today = models::outlet_today(where.outlet, context.database.clock().now());
    std::set<std::string> placed_on{time::to_date_text(today)};
    for (int back = kHistoryDays; back >= 1; --back) {
        const year_month_day day{sys_days{today} - days(back)};
        const std::chrono::weekday weekday{sys_days{day}};
        const bool weekend = weekday == std::chrono::Saturday || weekday == std::chrono::Sunday;
        const double factor = where.volume * (weekend ? kWeekendFactor : 1.0);
        const time::TimePoint midnight = local_midnight(day, zone);
        std::int32_t number = 0;
        for (std::size_t slot = 0; slot < kHourWeights.size(); ++slot) {
            const int hour = kFirstHour + static_cast<int>(slot);
            const double u = random.unit();
            // The draw varies the weight of the hour from 0.6 times upwards, and adding 0.5 before
            // the floor rounds to the nearest whole number. On a Saturday at volume 1.0, the hour
            // from 8 has weight 4: a draw of 0.5 gives 1.0 * 4 * 1.3 = 5.2, then 5.7, so 5 orders.
            // On a weekday the same draw gives 4.
            const auto count =
                static_cast<int>(std::floor(0.5 + (0.6 + 0.8 * u) * kHourWeights[slot] * factor));
            for (int index = 0; index < count; ++index) {
                const time::TimePoint placed = midnight + hours(hour) + minutes(random.below(60));
                ++number;
                if (auto placed_order =
                        place_historic(context, random, where, day, number, placed, placed_on);
                    !placed_order)
                    return placed_order.error();
            }
        }
    }
    return restart_numbering(context.database, where.outlet.id, placed_on);
}

// ---- today ----------------------------------------------------------------------------------

Result<Line> scripted_line(const ScriptedLine& wanted, const std::vector<models::Item>& menu) {
    // Turns the names of a scripted line into menu records, and any name that does not resolve is
    // an error. Since the menu leaves out inactive and sold-out items, scripting one of those
    // fails here as well. A variant asked of an item without variants fails like an unknown one.
    const models::Item* item = named(menu, wanted.item);
    if (item == nullptr) return Failure::internal("no item " + wanted.item);
    const models::ItemVariant* variant = nullptr;
    if (wanted.variant) {
        if (item->variants) variant = named(*item->variants, *wanted.variant);
        if (variant == nullptr)
            return Failure::internal(wanted.item + " has no variant " + *wanted.variant);
    }
    std::vector<const models::ModifierOption*> options;
    for (const std::string& name : wanted.options) {
        const models::ModifierOption* option = nullptr;
        if (item->modifier_groups) {
            // The groups are searched in their order on the item and the first match wins, so an
            // option name used in two groups always means the earlier group.
            for (const models::ModifierGroup& group : *item->modifier_groups) {
                if (group.options) option = named(*group.options, name);
                if (option != nullptr) break;
            }
        }
        if (option == nullptr) return Failure::internal(wanted.item + " has no option " + name);
        options.push_back(option);
    }
    return line_of(*item, variant, options, wanted.quantity);
}

Result<void> place_scripted(const SeedContext& context, const ScriptedOrder& scripted,
                            const models::Outlet& outlet, const std::string& actor,
                            const std::vector<models::Item>& menu) {
    // A single code is passed as a span of length one, which avoids building a vector for it.
    auto sources = context.database.read([&](Connection& connection) {
        return sources_by_code(connection, outlet.business_id,
                               std::span<const std::string>(&scripted.source_code, 1));
    });
    if (!sources) return sources.error();
    const models::OrderSource& source = sources->front();

    std::vector<Line> lines;
    for (const ScriptedLine& wanted : scripted.lines) {
        auto line = scripted_line(wanted, menu);
        if (!line) return line.error();
        lines.push_back(std::move(*line));
    }
    auto total = total_of(lines, outlet);
    if (!total) return total.error();

    actions::OrderInput input;
    input.type = scripted.type;
    input.table_number = scripted.table_number;
    input.source_id = source.id;
    input.customer_name = scripted.customer_name;
    input.customer_whatsapp = scripted.customer_whatsapp;
    input.delivery_ref = scripted.delivery_ref;
    input.driver_name = scripted.driver_name;
    input.driver_plate = support::delivery::normalize_plate(scripted.driver_plate);
    for (Line& line : lines) input.items.push_back(std::move(line.input));
    input.expected_total = *total;
    // Without a payment in the script, the order is placed with no payment at all.
    if (scripted.payment) {
        actions::PaymentInput payment;
        payment.method = std::string(models::to_string(*scripted.payment));
        // The amount is always the exact total; for cash the sum handed over is recorded as well.
        // A total of 67,000 gives 116,999 / 50,000 = 2 in whole numbers, so 100,000 is received. A
        // total of exactly 50,000 stays at 50,000, with no change due.
        payment.amount = *total;
        // The customer hands over the next round fifty thousand; the register gives change.
        if (*scripted.payment == models::PaymentMethod::cash)
            payment.amount_received = (*total + 49'999) / 50'000 * 50'000;
        input.payment = std::move(payment);
    }
    auto placed = actions::place_order(context.database, context.listeners, outlet, input, actor);
    if (!placed) return placed.error();

    // Each move names the status it expects to leave, starting from new_. For the moves A and B,
    // the first goes from new_ to A and the second from A to B, so the script has to list the
    // steps in an order that move_round accepts.
    models::OrderStatus from = models::OrderStatus::new_;
    for (models::OrderStatus to : scripted.moves) {
        // The order is read again before every move, because the previous move changed what is
        // stored and move_round is handed the whole order with its details.
        auto order = context.database.read([&](Connection& connection) {
            return models::find_order_with_details(connection, placed->id);
        });
        if (!order) return order.error();
        if (!*order) return Failure::internal("the order vanished");
        actions::RoundMove move;
        move.to = std::string(models::to_string(to));
        move.expected_status = std::string(models::to_string(from));
        auto moved = actions::move_round(context.database, context.listeners, **order, move, actor);
        if (!moved) return moved.error();
        from = to;
    }
    return {};
}

} // namespace

// Creates each business completely before starting the next. Outlets come before staff, because
// staff are linked to them by id. The result keeps the order of demo_businesses, which seed_demo
// relies on when it takes the first one.
Result<std::vector<models::Business>> seed_businesses(const SeedContext& context) {
    // Checked before anything is written, so a password that is too short leaves the database
    // untouched.
    if (context.demo_password.size() < kMinPasswordLength)
        return Failure::internal("the demo password must have at least 8 characters");
    std::vector<models::Business> businesses;
    for (const DemoBusiness& demo : demo_businesses()) {
        auto business = create_business(context.database, demo);
        if (!business) return business.error();
        auto outlets = create_outlets(context.database, business->id, demo);
        if (!outlets) return outlets.error();
        if (auto staff = create_staff(context, business->id, demo, *outlets); !staff)
            return staff.error();
        if (auto menu = create_menu(context, business->id, demo); !menu) return menu.error();
        businesses.push_back(std::move(*business));
    }
    return businesses;
}

// The business must already have its outlets, staff, menu and sources, since rows of the history
// refer to them by name or code. Sources are read once for all rows, but the menu is read per row
// because it depends on the outlet.
Result<void> seed_history(const SeedContext& context, std::int64_t business_id) {
    auto people = people_of(context.database, business_id);
    if (!people) return people.error();
    std::vector<std::string> codes;
    for (const Weighted& entry : kSourceMix) codes.emplace_back(entry.name);
    auto sources = context.database.read(
        [&](Connection& connection) { return sources_by_code(connection, business_id, codes); });
    if (!sources) return sources.error();

    // One generator for every row, so the second outlet's history follows from the first's.
    Pcg random(kHistorySeedHigh, kHistorySeedLow);
    for (const HistoryRow& row : history_rows()) {
        const models::Outlet* outlet = named(people->outlets, row.outlet);
        if (outlet == nullptr) return Failure::internal("demo history: no outlet " + row.outlet);
        const models::User* staff = named(people->staff, row.staff);
        if (staff == nullptr) return Failure::internal("demo history: no staff " + row.staff);
        auto menu = context.database.read(
            [&](Connection& connection) { return menu_at(connection, business_id, outlet->id); });
        if (!menu) return menu.error();
        // Drawing from an empty menu would ask the generator for a number below 0 and index into
        // nothing, so the run ends here with a clear message.
        if (menu->empty())
            return Failure::internal("demo history: nothing on the menu at " + row.outlet);
        const HistoryOutlet where{*outlet, staff->name, row.volume, *menu, *sources};
        if (auto done = history_at(context, random, where); !done) return done.error();
    }
    return {};
}

// All scripted orders go to the outlet and staff member of the first history row, so reordering
// those rows moves today's orders as well. The menu is read once and serves every order.
Result<void> seed_today(const SeedContext& context, std::int64_t business_id) {
    auto people = people_of(context.database, business_id);
    if (!people) return people.error();
    const HistoryRow& first = history_rows().front();
    const models::Outlet* outlet = named(people->outlets, first.outlet);
    if (outlet == nullptr) return Failure::internal("demo orders: no outlet " + first.outlet);
    const models::User* staff = named(people->staff, first.staff);
    if (staff == nullptr) return Failure::internal("demo orders: no staff " + first.staff);
    auto menu = context.database.read(
        [&](Connection& connection) { return menu_at(connection, business_id, outlet->id); });
    if (!menu) return menu.error();
    for (const ScriptedOrder& scripted : scripted_orders()) {
        // The customer name is added to the message so that a failure points at the scripted order
        // that caused it. The orders placed before it remain.
        if (auto placed = place_scripted(context, scripted, *outlet, staff->name, *menu); !placed)
            return Failure::internal("demo order for " + scripted.customer_name + ": " +
                                     placed.error().message());
    }
    return {};
}

// The check for an existing business comes first and turns a second run into a conflict before
// anything is written. This also applies after a run that failed once a business had been
// committed: the database then has to be emptied before seeding again.
Result<void> seed_demo(const SeedContext& context) {
    auto occupied = context.database.read(
        [](Connection& connection) { return models::any_business(connection); });
    if (!occupied) return occupied.error();
    if (*occupied)
        return Failure::conflict(
            "the database already holds a business: demo data goes only into an empty database");
    auto businesses = seed_businesses(context);
    if (!businesses) return businesses.error();
    // The history and live orders belong to the coffee shop, which is found purely by its place at
    // the front of the list. Putting another business first in the demo data would send both
    // stages to the wrong one.
    const std::int64_t cafe = businesses->front().id;
    if (auto history = seed_history(context, cafe); !history) return history.error();
    return seed_today(context, cafe);
}

} // namespace bilumo::app::database::seeders
