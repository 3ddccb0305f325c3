/*
 * Turns the lines a register sends into rows ready to store, with prices taken from the menu items
 * because the input carries none. resolve_against_menu gathers the item ids, loads those items and
 * hands them to resolve_lines, which indexes them by id and passes each line to resolve_line. That
 * one fixes the base price, lets take_options add the modifiers and their deltas, then prices the
 * line. A ResolvedLine is filled step by step along this path, and the first refusal drops the
 * whole batch, so callers get all lines or none.
 */
#include "app/actions/order_lines.hpp"

#include "app/models/item_store.hpp"
#include "app/models/modifier_group.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/errors/params.hpp"
#include "framework/text/text.hpp"

#include <algorithm>
#include <unordered_map>

namespace bilumo::app::actions {
namespace {

namespace errors = support::errors;
namespace pricing = support::pricing;

// A relation that tests false reads as an empty list, so callers can loop without a null check.
// The static vector gives the returned reference something that outlives the call.
template <class T> const std::vector<T>& loaded(const models::HasMany<T>& relation) {
    static const std::vector<T> none;
    return relation ? *relation : none;
}

Failure refused(std::string code) {
    return Failure::refused(std::string(pricing::kErrorField), std::move(code));
}

// Takes the chosen options group by group in the item's order, so the stored modifiers and the
// deltas follow the menu's order, not the order the register sent them in.
Result<void> take_options(const models::Item& item, std::vector<std::int64_t> chosen,
                          ResolvedLine& line) {
    // Sorting puts equal ids side by side, so a repeat is found in one pass: 7, 3, 7 becomes 3, 7,
    // 7 and is refused. The lower_bound search below needs the same order.
    std::sort(chosen.begin(), chosen.end());
    if (std::adjacent_find(chosen.begin(), chosen.end()) != chosen.end()) {
        return refused(std::string(errors::kInvalidModifier));
    }
    for (const models::ModifierGroup& group : loaded(item.modifier_groups)) {
        std::int64_t taken = 0;
        for (const models::ModifierOption& option : loaded(group.options)) {
            auto found = std::lower_bound(chosen.begin(), chosen.end(), option.id);
            if (found == chosen.end() || *found != option.id) continue;
            // Erasing keeps the rest sorted and leaves in `chosen` only the ids that have matched
            // no option so far.
            chosen.erase(found);
            ++taken;
            line.item.modifiers.push_back({option.id, group.name, option.name, option.price_delta});
            line.pricing.modifier_deltas.push_back(option.price_delta);
        }
        // Groups with nothing taken are checked too: with min_select 1, a line that picks none of
        // the options gives 0 < 1 and is refused.
        if (taken < group.min_select || taken > group.max_select) {
            return refused(
                errors::with_params(errors::kModifierSelection, {{"group", group.name}}));
        }
    }
    // An id still here belongs to no option of this item, for example one from another item's
    // group.
    if (!chosen.empty()) return refused(std::string(errors::kInvalidModifier));
    return {};
}

Result<ResolvedLine> resolve_line(const LineInput& input, const models::Item& item,
                                  std::int32_t round) {
    if (item.sold_out) {
        return refused(errors::with_params(errors::kItemSoldOut, {{"itemName", item.name}}));
    }
    ResolvedLine line;
    line.item.round = round;
    line.item.item_id = item.id;
    line.item.item_name = item.name;

    const auto& variants = loaded(item.variants);
    if (!variants.empty()) {
        auto variant = std::find_if(variants.begin(), variants.end(), [&](const auto& candidate) {
            return input.variant_id && candidate.id == *input.variant_id;
        });
        // A missing variant id and an id this item does not have both end the search without a
        // match, so they get the same refusal.
        if (variant == variants.end()) return refused(std::string(errors::kVariantRequired));
        line.pricing.base_price = variant->price;
        line.item.variant_id = variant->id;
        line.item.variant_name = variant->name;
    } else {
        if (input.variant_id) return refused(std::string(errors::kInvalidModifier));
        line.pricing.base_price = item.price;
    }

    if (auto taken = take_options(item, input.modifier_option_ids, line); !taken) {
        return taken.error();
    }
    // The note is measured as sent, before the trim further down.
    if (framework::text::char_count(input.note) > kMaxLineNoteChars) {
        return refused(std::string(errors::kNoteTooLong));
    }
    line.pricing.quantity = input.quantity;
    auto priced = pricing::price_line(line.pricing.base_price, line.pricing.modifier_deltas,
                                      line.pricing.quantity);
    if (!priced) return priced.error();
    line.item.unit_price = priced->unit_price;
    line.item.line_total = priced->line_total;
    // The narrowing comes after price_line has accepted the 64-bit quantity, so a quantity it
    // refuses never reaches the row.
    line.item.quantity = static_cast<std::int32_t>(input.quantity);
    std::string note = framework::text::trim(input.note);
    if (!note.empty()) line.item.note = std::move(note);
    return line;
}

} // namespace

Result<std::vector<ResolvedLine>> resolve_lines(std::span<const LineInput> lines,
                                                std::span<const models::Item> items,
                                                std::int32_t round) {
    if (lines.empty()) return refused(std::string(errors::kEmptyOrder));
    if (lines.size() > kMaxOrderLines) return refused(std::string(errors::kTooManyLines));

    std::unordered_map<std::int64_t, const models::Item*> by_id;
    // The map points into `items` and copies nothing. If an id occurs twice, emplace keeps the
    // first.
    for (const models::Item& item : items) by_id.emplace(item.id, &item);

    std::vector<ResolvedLine> resolved;
    resolved.reserve(lines.size());
    for (const LineInput& input : lines) {
        // A line without an item id takes the same path as an unknown id and is refused as
        // unavailable.
        auto found = input.item_id ? by_id.find(*input.item_id) : by_id.end();
        if (found == by_id.end()) return refused(std::string(errors::kItemUnavailable));
        auto line = resolve_line(input, *found->second, round);
        if (!line) return line.error();
        resolved.push_back(std::move(*line));
    }
    return resolved;
}

Result<std::vector<ResolvedLine>>
resolve_against_menu(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                     std::int64_t outlet_id, std::span<const LineInput> lines, std::int32_t round) {
    // The same limits as in resolve_lines, checked here first so that an empty or oversized order
    // costs no query.
    if (lines.empty()) return refused(std::string(errors::kEmptyOrder));
    if (lines.size() > kMaxOrderLines) return refused(std::string(errors::kTooManyLines));
    std::vector<std::int64_t> ids;
    ids.reserve(lines.size());
    for (const LineInput& line : lines) {
        // A line without an id adds nothing to the query, but it stays in `lines`, where
        // resolve_lines refuses it.
        if (line.item_id) ids.push_back(*line.item_id);
    }
    auto items = models::orderable_items(connection, business_id, outlet_id, ids);
    if (!items) return items.error();
    return resolve_lines(lines, *items, round);
}

} // namespace bilumo::app::actions
