/*
 * Turns a day's orders into one sales summary and renders that summary as JSON. compute_daily
 * passes the orders one by one to a DailyBuilder, which files each as cancelled, unpaid, counted
 * or none of these; only counted orders reach the payment, source, item and hour figures. The
 * builder keeps entries in the order it meets them, so the sequence of the input settles ties and
 * item names. Ranking, the average and the cut to the top items wait until the orders are in, and
 * to_json then copies the finished record without computing anything.
 */
#include "app/support/reports/daily.hpp"

#include "framework/time/time_text.hpp"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace bilumo::app::support::reports {
namespace {

using models::Order;
using models::OrderStatus;
using models::PaymentRecordStatus;
using models::PaymentStatus;

// Find-or-append over a short list (a day has a handful of methods and sources); appending keeps
// the first-appearance order that the stable sorts below rely on for ties.
template <class T, class Match, class Make>
T& entry(std::vector<T>& list, Match matches, Make make) {
    // The reference returned points into the vector, so it holds only until the next append to the
    // same list. `make` runs only when nothing matched.
    auto found = std::find_if(list.begin(), list.end(), matches);
    if (found != list.end()) return *found;
    return list.emplace_back(make());
}

// The strict comparison leaves equal amounts unordered, and the stable sort then keeps them as
// they stood.
template <class T> void sort_by_amount(std::vector<T>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.amount > b.amount; });
}

// The prefixes keep the two kinds of key apart: an item with id 7 gives "item:7", a deleted item
// called "7" gives "name:7".
std::string item_key(const models::OrderItem& line) {
    if (line.item_id) return "item:" + std::to_string(*line.item_id);
    return "name:" + line.item_name;
}

// Flooring to the day, rather than truncating, keeps the remainder non-negative even for times
// before 1970, so the result is 0 to 23 and can index the hour buckets. 16:30 gives 16.
int utc_hour(time::TimePoint t) {
    const auto since_midnight = t - std::chrono::floor<std::chrono::days>(t);
    return static_cast<int>(std::chrono::floor<std::chrono::hours>(since_midnight).count());
}

// Accumulates one report: construct it, call add once per order, then finish once. Between those
// calls the lists are unsorted and the average is still 0.
class DailyBuilder {
  public:
    // The hours are numbered up front so that an hour without orders still reports which hour it
    // is.
    DailyBuilder(std::chrono::year_month_day date, std::span<const models::Outlet> outlets) {
        daily_.date = date;
        for (int hour = 0; hour < 24; ++hour)
            daily_.by_hour[static_cast<std::size_t>(hour)].hour = hour;
        // The zone of an outlet is resolved once here, not once per order. If an id occurs twice,
        // emplace keeps the first.
        for (const auto& outlet : outlets) zones_.emplace(outlet.id, models::outlet_zone(outlet));
    }

    void add(const Order& order) {
        // A cancelled order counts only as cancelled, even when it had been paid.
        if (order.status == OrderStatus::cancelled) {
            ++daily_.cancelled_count;
        } else if (order.payment_status == PaymentStatus::unpaid) {
            ++daily_.unpaid_count;
            daily_.unpaid_amount += order.total;
        } else if (order.payment_status == PaymentStatus::paid) {
            add_counted(order);
        }
        // Refunded but not cancelled: neither a sale nor money still owed.
    }

    // Callable only on an rvalue, because it moves the items and the record out and leaves the
    // builder spent.
    Daily finish() && {
        daily_.average_order_value = average_order_value(daily_.total_sales, daily_.order_count);
        sort_by_amount(daily_.by_payment_method);
        for (auto& method : daily_.by_payment_method) sort_by_amount(method.details);
        sort_by_amount(daily_.by_source);
        // Quantity decides first and revenue breaks its ties; items equal in both stay in the
        // order they were first met.
        std::stable_sort(items_.begin(), items_.end(), [](const ItemTotal& a, const ItemTotal& b) {
            if (a.quantity != b.quantity) return a.quantity > b.quantity;
            return a.revenue > b.revenue;
        });
        // The cut must follow the sort, or the first ten items met would win. The size test
        // matters too, since resize would pad a shorter list with blank items.
        if (items_.size() > kTopItemCount) items_.resize(kTopItemCount);
        daily_.top_items = std::move(items_);
        return std::move(daily_);
    }

  private:
    // Sales figures come from the order and payment figures from its payments. Nothing reconciles
    // the two, so the method amounts need not add up to total_sales.
    void add_counted(const Order& order) {
        daily_.total_sales += order.total;
        ++daily_.order_count;
        daily_.subtotal += order.subtotal;
        daily_.discount_total += order.discount_amount;
        daily_.service_charge_total += order.service_charge_amount;
        daily_.tax_total += order.tax_amount;

        if (order.payments) {
            for (const auto& payment : *order.payments) {
                // Only money actually taken; the amount, not the cash handed over.
                if (payment.status != PaymentRecordStatus::succeeded) continue;
                // This reference stays valid while the details below grow, because they live in a
                // different vector and by_payment_method is not appended to again until the next
                // payment.
                auto& method = entry(
                    daily_.by_payment_method,
                    [&](const MethodTotal& m) { return m.method == payment.method; },
                    [&] {
                        MethodTotal made;
                        made.method = payment.method;
                        return made;
                    });
                method.amount += payment.amount;
                // Counts payments, not orders: an order split over two methods adds one to each.
                ++method.count;
                // optional == optional: two nulls match, a null never matches a string.
                auto& detail = entry(
                    method.details,
                    [&](const DetailTotal& d) { return d.detail == payment.method_detail; },
                    [&] {
                        DetailTotal made;
                        made.detail = payment.method_detail;
                        return made;
                    });
                detail.amount += payment.amount;
                ++detail.count;
            }
        }

        // Code and name must both match, so the same code under a new name starts a new entry.
        auto& source = entry(
            daily_.by_source,
            [&](const SourceTotal& s) {
                return s.source_code == order.source_code && s.source_name == order.source_name;
            },
            [&] {
                return SourceTotal{.source_code = order.source_code,
                                   .source_name = order.source_name};
            });
        source.amount += order.total;
        ++source.count;

        if (order.items) {
            for (const auto& line : *order.items) {
                // Named after the first line met, so later renames or variants do not relabel it.
                auto [slot, added] = item_index_.try_emplace(item_key(line), items_.size());
                // The index stored for a new key was items_.size() before this append, which is
                // exactly where the new entry lands.
                if (added) {
                    ItemTotal& made = items_.emplace_back();
                    made.key = slot->first;
                    made.item_id = line.item_id;
                    made.name = line.item_name;
                }
                // Reached by index because a pointer or reference kept across lines could dangle
                // when the vector grows.
                ItemTotal& item = items_[slot->second];
                item.quantity += line.quantity;
                item.revenue += line.line_total;
            }
        }

        // hour_of dereferences created_at, so this test is its precondition as well as the rule
        // for undated orders.
        if (order.created_at) {
            auto& bucket = daily_.by_hour[static_cast<std::size_t>(hour_of(order))];
            bucket.amount += order.total;
            ++bucket.count;
        }
    }

    // The result is used directly as an index into by_hour, so it has to stay within 0 to 23.
    int hour_of(const Order& order) const {
        const auto zone = zones_.find(order.outlet_id);
        if (zone == zones_.end()) return utc_hour(*order.created_at);
        return time::local_time(*order.created_at, zone->second).hour;
    }

    Daily daily_;
    std::vector<ItemTotal> items_; // first-appearance order
    // Maps item_key to a position in items_. The positions hold only while items_ is appended to;
    // the sort in finish makes them stale.
    std::unordered_map<std::string, std::size_t> item_index_;
    // Outlet id to zone name. The values are views, so the text behind them must outlive the
    // builder.
    std::map<std::int64_t, std::string_view> zones_;
};

// Only a missing text becomes null; one that is present but empty stays a string.
boost::json::value optional_text(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return boost::json::value(*text);
}

} // namespace

// Adding half the count before the integer division does the rounding: 20000 over 3 is (20000 + 1)
// / 3 = 6667, and 10000 over 3 is 10001 / 3 = 3333. The guard also prevents a division by zero.
std::int64_t average_order_value(std::int64_t total, std::int64_t count) {
    if (count <= 0) return 0;
    return (total + count / 2) / count;
}

// Orders are not checked against `date`, which is only copied into the report.
Daily compute_daily(std::chrono::year_month_day date, std::span<const models::Order> orders,
                    std::span<const models::Outlet> outlets) {
    DailyBuilder builder(date, outlets);
    for (const auto& order : orders) builder.add(order);
    return std::move(builder).finish();
}

boost::json::object to_json(const Daily& daily) {
    boost::json::array methods;
    for (const auto& method : daily.by_payment_method) {
        // Declared inside the loop so that each method starts with a fresh array; the previous one
        // has been moved away.
        boost::json::array details;
        for (const auto& detail : method.details) {
            details.push_back(boost::json::object{{"detail", optional_text(detail.detail)},
                                                  {"amount", detail.amount},
                                                  {"count", detail.count}});
        }
        methods.push_back(boost::json::object{{"method", models::to_string(method.method)},
                                              {"amount", method.amount},
                                              {"count", method.count},
                                              {"details", std::move(details)}});
    }
    boost::json::array sources;
    for (const auto& source : daily.by_source) {
        sources.push_back(boost::json::object{{"source_code", optional_text(source.source_code)},
                                              {"source_name", source.source_name},
                                              {"amount", source.amount},
                                              {"count", source.count}});
    }
    boost::json::array items;
    for (const auto& item : daily.top_items) {
        // Starts as null and is replaced only when the item still has an id, so the member is
        // present either way.
        boost::json::value item_id = nullptr;
        if (item.item_id) item_id = *item.item_id;
        items.push_back(boost::json::object{{"key", item.key},
                                            {"item_id", std::move(item_id)},
                                            {"name", item.name},
                                            {"quantity", item.quantity},
                                            {"revenue", item.revenue}});
    }
    boost::json::array hours;
    for (const auto& hour : daily.by_hour) {
        hours.push_back(boost::json::object{
            {"hour", hour.hour}, {"amount", hour.amount}, {"count", hour.count}});
    }

    // Boost.JSON objects keep insertion order, so the sequence of these assignments is the order
    // of the members in the output.
    boost::json::object json;
    json["date"] = time::to_date_text(daily.date);
    json["total_sales"] = daily.total_sales;
    json["order_count"] = daily.order_count;
    json["average_order_value"] = daily.average_order_value;
    json["subtotal"] = daily.subtotal;
    json["discount_total"] = daily.discount_total;
    json["service_charge_total"] = daily.service_charge_total;
    json["tax_total"] = daily.tax_total;
    json["unpaid_count"] = daily.unpaid_count;
    json["unpaid_amount"] = daily.unpaid_amount;
    json["cancelled_count"] = daily.cancelled_count;
    json["by_payment_method"] = std::move(methods);
    json["by_source"] = std::move(sources);
    json["top_items"] = std::move(items);
    json["by_hour"] = std::move(hours);
    return json;
}

} // namespace bilumo::app::support::reports
