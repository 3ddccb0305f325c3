/*
 * Reads and writes items, their variants, their links to modifier groups and the sold-out marks of
 * outlets. A column list and a row mapper belong together for each row type, and both the selects
 * and the writes that return a row use the pair. Lists are built in two stages: one query gives
 * the bare items, then loaders fetch related rows for the whole batch and match them to the items
 * by id in memory. Writes take a Transaction and leave the commit to the caller; a failed
 * statement ends the method with its error.
 */
#include "app/models/item_store.hpp"

#include "app/models/category_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/store_support.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace bilumo::app::models {

namespace ss = store_support;

// The order here is the order item_from_row reads in, so a column added, removed or moved must
// change in both. The string is built on the first call and shared afterwards.
const std::string& item_columns() {
    static const std::string columns = ss::column_list(
        "items", {"id", "business_id", "category_id", "name", "description", "photo_path", "price",
                  "sort_order", "is_active", "created_at", "updated_at"});
    return columns;
}

const std::string& item_variant_columns() {
    static const std::string columns =
        ss::column_list("item_variants", {"id", "item_id", "name", "price", "sort_order"});
    return columns;
}

// Reads by position, starting at `first_column`, so each assignment takes the next column and the
// order of the lines matters. Relations and `sold_out` are not columns and keep their initial
// state until a loader fills them.
Result<Item> item_from_row(const bilumo::framework::database::Statement& row, int first_column) {
    ss::RowReader read(row, first_column);
    Item item;
    item.id = read.int64();
    item.business_id = read.int64();
    item.category_id = read.int64();
    item.name = read.text();
    item.description = read.text();
    item.photo_path = read.optional_text();
    item.price = read.int64();
    item.sort_order = read.int32();
    item.is_active = read.boolean();
    item.created_at = read.optional_timestamp();
    item.updated_at = read.optional_timestamp();
    // The single reads return plain values, so this is the one place where a problem met while
    // reading the row comes back as an error.
    if (auto done = read.finish(); !done) return done.error();
    return item;
}

// Follows the order of item_variant_columns in the same way as item_from_row follows its own list.
Result<ItemVariant> item_variant_from_row(const bilumo::framework::database::Statement& row,
                                          int first_column) {
    ss::RowReader read(row, first_column);
    ItemVariant variant;
    variant.id = read.int64();
    variant.item_id = read.int64();
    variant.name = read.text();
    variant.price = read.int64();
    variant.sort_order = read.int32();
    if (auto done = read.finish(); !done) return done.error();
    return variant;
}

namespace {

// A default argument is not part of a function's type, so the row functions could not be called
// with a row alone if passed directly. These wrappers supply that one-argument form, with the
// columns starting at 0.
auto map_item = [](const bilumo::framework::database::Statement& row) {
    return item_from_row(row);
};
auto map_variant = [](const bilumo::framework::database::Statement& row) {
    return item_variant_from_row(row);
};
auto map_group = [](const bilumo::framework::database::Statement& row) {
    return modifier_group_from_row(row);
};

// Keeps the order of the items and any repeated ids; the queries use the result as an IN set,
// where repeats make no difference.
std::vector<std::int64_t> ids_of(std::span<const Item> items) {
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const Item& item : items) ids.push_back(item.id);
    return ids;
}

} // namespace

// Looks at the id alone, whichever business owns the item; find_item_of_business is the lookup
// that also checks the owner.
Result<std::optional<Item>> find_item(bilumo::framework::database::Connection& connection,
                                      std::int64_t id) {
    return ss::query_one(connection, "SELECT " + item_columns() + " FROM items WHERE items.id = ?",
                         map_item, id);
}

Result<std::vector<Item>> items_of(bilumo::framework::database::Connection& connection,
                                   std::int64_t business_id, bool active_only) {
    // `active_only` is bound to the second placeholder: when true, `? = 0` fails and only active
    // rows pass; when false, it holds for each row and inactive items come too.
    return ss::query_all(
        connection,
        "SELECT " + item_columns() +
            " FROM items WHERE items.business_id = ? AND (items.is_active = 1 OR ? = 0)"
            " ORDER BY items.sort_order, items.id",
        map_item, business_id, active_only);
}

// The id of `item` is not written. The result is mapped from the stored row, so it carries the new
// id and the timestamps but none of the relations or the `sold_out` flag of the argument.
Result<Item> insert_item(bilumo::framework::database::Transaction& transaction, const Item& item) {
    ss::Columns columns;
    columns.set("business_id", item.business_id)
        .set("category_id", item.category_id)
        .set("name", item.name)
        .set_or_default("description", item.description)
        .set("photo_path", item.photo_path)
        .set("price", item.price)
        .set_or_default("sort_order", item.sort_order)
        .set("is_active", item.is_active)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "items", columns, item_columns(),
                                map_item);
}

// Neither `business_id` nor `created_at` is among the columns, so an update cannot move an item to
// another business. The row is picked by id alone, which leaves checking the owner to the caller.
// Each listed column is overwritten, so `item` must hold the full current values and not just the
// changed ones.
Result<std::optional<Item>> update_item(bilumo::framework::database::Transaction& transaction,
                                        const Item& item) {
    ss::Columns columns;
    columns.set("category_id", item.category_id)
        .set("name", item.name)
        .set("description", item.description)
        .set("photo_path", item.photo_path)
        .set("price", item.price)
        .set("sort_order", item.sort_order)
        .set("is_active", item.is_active)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "items", item.id, columns, item_columns(),
                                map_item);
}

Result<ItemVariant> insert_item_variant(bilumo::framework::database::Transaction& transaction,
                                        const ItemVariant& variant) {
    ss::Columns columns;
    columns.set("item_id", variant.item_id)
        .set("name", variant.name)
        .set("price", variant.price)
        .set_or_default("sort_order", variant.sort_order);
    return ss::insert_returning(transaction.connection(), "item_variants", columns,
                                item_variant_columns(), map_variant);
}

// Gives one item's variants in the order load_variants produces, with equal sort orders settled by
// id, so the two must change together.
Result<std::vector<ItemVariant>>
ordered_variants(bilumo::framework::database::Connection& connection, std::int64_t item_id) {
    return ss::query_all(connection,
                         "SELECT " + item_variant_columns() +
                             " FROM item_variants WHERE item_variants.item_id = ?"
                             " ORDER BY item_variants.sort_order, item_variants.id",
                         map_variant, item_id);
}

// Fetches the variants of the whole batch with one query, then hands them out by item id. Ids in
// `items` should be distinct: the list is moved to the first item with an id, and a repeat would
// get an empty one.
Result<void> load_variants(bilumo::framework::database::Connection& connection,
                           std::span<Item> items) {
    if (items.empty()) return {};
    auto variants = ss::query_all(connection,
                                  "SELECT " + item_variant_columns() +
                                      " FROM item_variants WHERE item_variants.item_id IN"
                                      " (SELECT value FROM json_each(?))",
                                  map_variant, ss::id_array(ids_of(items)));
    if (!variants) return variants.error();
    std::unordered_map<std::int64_t, std::vector<ItemVariant>> by_item;
    for (ItemVariant& variant : *variants) by_item[variant.item_id].push_back(std::move(variant));
    for (Item& item : items) {
        auto found = by_item.find(item.id);
        // An item without variants is given an empty list instead of being skipped, since the sort
        // below dereferences the relation for each item.
        item.variants =
            found == by_item.end() ? std::vector<ItemVariant>{} : std::move(found->second);
        // Ordered here rather than by SQLite's sorter, which costs more on a big menu.
        std::sort(item.variants->begin(), item.variants->end(),
                  [](const ItemVariant& a, const ItemVariant& b) {
                      // Lower sort order first, then lower id: variants 3 (order 1), 9 (order 0)
                      // and 7 (order 0) come out as 7, 9, 3.
                      return a.sort_order != b.sort_order ? a.sort_order < b.sort_order
                                                          : a.id < b.id;
                  });
    }
    return {};
}

// Gives each item its own copies of its groups, even when items share one. Without `with_options`
// the groups' options are left as the row mapper set them. As in load_variants, a repeated item id
// would get an empty list the second time.
Result<void> load_modifier_groups(bilumo::framework::database::Connection& connection,
                                  std::span<Item> items, bool with_options) {
    if (items.empty()) return {};
    struct Link {
        std::int64_t item_id;
        ModifierGroup group;
    };
    // The sort by link position within an item matters: the rows are later appended to each item's
    // list as they come, and nothing sorts them again.
    auto links = ss::query_all(
        connection,
        "SELECT item_modifier_group.item_id, " + modifier_group_columns() +
            " FROM item_modifier_group"
            " JOIN modifier_groups ON modifier_groups.id = item_modifier_group.modifier_group_id"
            " WHERE item_modifier_group.item_id IN (SELECT value FROM json_each(?))"
            " ORDER BY item_modifier_group.item_id, item_modifier_group.sort_order, "
            "modifier_groups.id",
        [](const bilumo::framework::database::Statement& row) -> Result<Link> {
            // Column 0 is the link's item id, so the group's columns begin at 1.
            auto group = modifier_group_from_row(row, 1);
            if (!group) return group.error();
            return Link{row.column_int64(0), std::move(*group)};
        },
        ss::id_array(ids_of(items)));
    if (!links) return links.error();

    if (with_options) {
        // Options once per distinct group, however many items share it.
        std::vector<ModifierGroup> distinct;
        std::unordered_map<std::int64_t, std::size_t> index_of;
        for (const Link& link : *links) {
            // `distinct.size()` is read before the push, so it is the index the group is about to
            // take. For links to groups 4, 9, 4, `distinct` becomes 4, 9 and the indexes are 0 and
            // 1; the second 4 is not added.
            if (index_of.try_emplace(link.group.id, distinct.size()).second)
                distinct.push_back(link.group);
        }
        if (auto loaded = load_options(connection, distinct); !loaded) return loaded.error();
        // Copied, not moved, because several links may point at the same group. The indexes hold
        // only as long as load_options leaves the order of `distinct` alone.
        for (Link& link : *links) link.group.options = distinct[index_of.at(link.group.id)].options;
    }

    std::unordered_map<std::int64_t, std::vector<ModifierGroup>> by_item;
    for (Link& link : *links) by_item[link.item_id].push_back(std::move(link.group));
    for (Item& item : items) {
        auto found = by_item.find(item.id);
        item.modifier_groups =
            found == by_item.end() ? std::vector<ModifierGroup>{} : std::move(found->second);
    }
    return {};
}

// Returns the groups once each, plus a list of group ids for each item, where `group_ids[i]`
// belongs to `items[i]`. That suits a caller that can resolve ids itself, where
// load_modifier_groups copies whole groups into the items.
Result<LinkedGroups> load_linked_groups(bilumo::framework::database::Connection& connection,
                                        std::span<const Item> items) {
    LinkedGroups linked;
    // Sized before the early return and before any link is read, so an item without groups still
    // has its own empty entry.
    linked.group_ids.resize(items.size());
    if (items.empty()) return linked;
    // The links alone, then each group once: a group shared by many items is read once. Both
    // orders are put right here, which costs less than SQLite's sorter on a big menu.
    struct Link {
        std::int64_t item_id;
        std::int64_t group_id;
        std::int64_t position;
    };
    auto links = ss::query_all(
        connection,
        "SELECT item_id, modifier_group_id, sort_order FROM item_modifier_group"
        " WHERE item_id IN (SELECT value FROM json_each(?))",
        [](const bilumo::framework::database::Statement& row) -> Result<Link> {
            return Link{row.column_int64(0), row.column_int64(1), row.column_int64(2)};
        },
        ss::id_array(ids_of(items)));
    if (!links) return links.error();
    // Sorting by item, then position, then group id puts each item's links in display order. Item
    // 5 linked to group 8 at position 1 and group 3 at position 0 yields 3, 8.
    std::sort(links->begin(), links->end(), [](const Link& a, const Link& b) {
        if (a.item_id != b.item_id) return a.item_id < b.item_id;
        if (a.position != b.position) return a.position < b.position;
        return a.group_id < b.group_id;
    });

    std::vector<std::int64_t> group_ids;
    std::unordered_set<std::int64_t> seen;
    for (const Link& link : *links) {
        // `insert` reports whether the id is new, so a group linked from many items is requested
        // once.
        if (seen.insert(link.group_id).second) group_ids.push_back(link.group_id);
    }
    auto groups = ss::query_all(connection,
                                "SELECT " + modifier_group_columns() +
                                    " FROM modifier_groups WHERE modifier_groups.id IN"
                                    " (SELECT value FROM json_each(?))",
                                map_group, ss::id_array(group_ids));
    if (!groups) return groups.error();
    linked.groups = std::move(*groups);
    // This is the groups' own order and not that of any item; the order within an item is kept by
    // `group_ids`.
    std::sort(linked.groups.begin(), linked.groups.end(),
              [](const ModifierGroup& a, const ModifierGroup& b) {
                  return a.sort_order != b.sort_order ? a.sort_order < b.sort_order : a.id < b.id;
              });

    std::unordered_map<std::int64_t, std::size_t> index_of_item;
    index_of_item.reserve(items.size());
    // Should an id repeat in `items`, the first index is kept and the later entry stays empty.
    for (std::size_t i = 0; i < items.size(); ++i) index_of_item.try_emplace(items[i].id, i);
    // The links are already sorted, so appending them in turn keeps the link order for each item.
    for (const Link& link : *links) {
        const auto item = index_of_item.find(link.item_id);
        if (item != index_of_item.end()) linked.group_ids[item->second].push_back(link.group_id);
    }
    if (auto loaded = load_options(connection, linked.groups); !loaded) return loaded.error();
    return linked;
}

// Covers the whole outlet, so the set may hold ids that are not in the list a caller is about to
// mark.
Result<std::unordered_set<std::int64_t>>
sold_out_item_ids(bilumo::framework::database::Connection& connection, std::int64_t outlet_id) {
    auto ids = ss::query_all(
        connection, "SELECT item_id FROM sold_out_items WHERE outlet_id = ?",
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            return row.column_int64(0);
        },
        outlet_id);
    if (!ids) return ids.error();
    return std::unordered_set<std::int64_t>(ids->begin(), ids->end());
}

// An item of another business gives the same empty result as an id that does not exist, so callers
// cannot tell the two apart.
Result<std::optional<Item>>
find_item_of_business(bilumo::framework::database::Connection& connection, std::int64_t business_id,
                      std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + item_columns() +
                             " FROM items WHERE items.id = ? AND items.business_id = ?",
                         map_item, id, business_id);
}

Result<bool> delete_item(bilumo::framework::database::Transaction& transaction, std::int64_t id) {
    auto& connection = transaction.connection();
    if (auto ran = connection.run("DELETE FROM items WHERE id = ?", id); !ran) return ran.error();
    // `changes` describes the latest statement that changed rows on the connection, so it has to
    // be read before another write runs.
    return connection.changes() > 0;
}

// The variant must match both its id and its `item_id`, so an id belonging to another item changes
// nothing and gives false. SQLite counts matched rows even when the new values equal the old ones,
// so saving an unchanged variant still gives true.
Result<bool> update_item_variant(bilumo::framework::database::Transaction& transaction,
                                 const ItemVariant& variant) {
    auto& connection = transaction.connection();
    auto ran = connection.run(
        "UPDATE item_variants SET name = ?, price = ?, sort_order = ? WHERE id = ? AND item_id = ?",
        variant.name, variant.price, std::int64_t{variant.sort_order}, variant.id, variant.item_id);
    if (!ran) return ran.error();
    return connection.changes() > 0;
}

// With an empty `keep`, NOT IN holds for each row and all variants of the item are deleted.
Result<void> delete_variants_except(bilumo::framework::database::Transaction& transaction,
                                    std::int64_t item_id, std::span<const std::int64_t> keep) {
    return transaction.connection().run("DELETE FROM item_variants WHERE item_id = ? AND id NOT IN "
                                        "(SELECT value FROM json_each(?))",
                                        item_id, ss::id_array(keep));
}

// Makes the item's links match `group_ids`, with the index in that list as the position. With
// groups 3, 5, 8 linked and 8, 3 given, 5 is removed, 8 gets position 0 and 3 gets 1. An empty
// list removes all links. An error midway leaves earlier changes in the transaction, so the caller
// must not commit after one.
Result<void> replace_modifier_links(bilumo::framework::database::Transaction& transaction,
                                    std::int64_t item_id, std::span<const std::int64_t> group_ids) {
    auto& connection = transaction.connection();
    if (auto removed = connection.run("DELETE FROM item_modifier_group WHERE item_id = ? AND "
                                      "modifier_group_id NOT IN (SELECT value FROM json_each(?))",
                                      item_id, ss::id_array(group_ids));
        !removed) {
        return removed.error();
    }
    std::int64_t position = 0;
    for (std::int64_t group_id : group_ids) {
        // A link that survived the delete would clash with a plain insert, so the conflict clause
        // updates its position instead. If an id is listed twice, its last position stands.
        auto linked = connection.run(
            "INSERT INTO item_modifier_group (item_id, modifier_group_id, sort_order)"
            " VALUES (?, ?, ?) ON CONFLICT (item_id, modifier_group_id)"
            " DO UPDATE SET sort_order = excluded.sort_order",
            item_id, group_id, position++);
        if (!linked) return linked.error();
    }
    return {};
}

// Counts matching groups, not list entries: for ids 3, 3, 7 that all belong to the business the
// result is 2. A caller comparing it with the list's size must remove repeats first.
Result<std::int64_t>
count_business_modifier_groups(bilumo::framework::database::Connection& connection,
                               std::int64_t business_id, std::span<const std::int64_t> group_ids) {
    auto count = ss::query_one(
        connection,
        "SELECT COUNT(*) FROM modifier_groups WHERE business_id = ?"
        " AND id IN (SELECT value FROM json_each(?))",
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            return row.column_int64(0);
        },
        business_id, ss::id_array(group_ids));
    if (!count) return count.error();
    // COUNT(*) yields a row even when nothing matches, so the 0 is only a fallback for an empty
    // optional.
    return count->value_or(0);
}

// Marking an item that is already sold out succeeds and changes nothing, so the call can be
// repeated.
Result<void> add_sold_out(bilumo::framework::database::Transaction& transaction,
                          std::int64_t outlet_id, std::int64_t item_id) {
    return transaction.connection().run(
        "INSERT INTO sold_out_items (outlet_id, item_id) VALUES (?, ?)"
        " ON CONFLICT (outlet_id, item_id) DO NOTHING",
        outlet_id, item_id);
}

// Removing a mark that is not there succeeds too, since no matching row is not an error for a
// DELETE.
Result<void> remove_sold_out(bilumo::framework::database::Transaction& transaction,
                             std::int64_t outlet_id, std::int64_t item_id) {
    return transaction.connection().run(
        "DELETE FROM sold_out_items WHERE outlet_id = ? AND item_id = ?", outlet_id, item_id);
}

namespace {

// What every menu a screen or an order reads carries besides the items themselves: their ordered
// variants, their groups in link order (with options when asked), and `sold_out` for the outlet.
Result<void> complete_for_outlet(bilumo::framework::database::Connection& connection,
                                 std::vector<Item>& items, std::int64_t outlet_id,
                                 bool with_options) {
    // Each step fills the items in place and returns at the first error, so after a failure the
    // items may be partly filled and should be dropped.
    if (auto loaded = load_variants(connection, items); !loaded) return loaded.error();
    if (auto loaded = load_modifier_groups(connection, items, with_options); !loaded) {
        return loaded.error();
    }
    auto sold_out = sold_out_item_ids(connection, outlet_id);
    if (!sold_out) return sold_out.error();
    mark_sold_out(items, *sold_out);
    return {};
}

} // namespace

// Builds the menu from bare items: items_of orders them by sort order and id, sort_by_category
// arranges them by the business's categories, and only then are relations attached. The loaders
// match by id and do not reorder the items, so the menu order survives them.
Result<std::vector<Item>> menu_items(bilumo::framework::database::Connection& connection,
                                     std::int64_t business_id, std::int64_t outlet_id,
                                     bool active_only, bool with_options) {
    auto categories = categories_of(connection, business_id);
    if (!categories) return categories.error();
    auto items = items_of(connection, business_id, active_only);
    if (!items) return items.error();
    sort_by_category(*items, *categories);
    if (auto completed = complete_for_outlet(connection, *items, outlet_id, with_options);
        !completed) {
        return completed.error();
    }
    return items;
}

// Inactive items are included and the groups' options are not loaded.
Result<std::vector<Item>> menu_list_items(bilumo::framework::database::Connection& connection,
                                          std::int64_t business_id, std::int64_t outlet_id) {
    return menu_items(connection, business_id, outlet_id, false, false);
}

// Ids that are unknown, inactive or from another business are left out without an error, so a
// caller has to compare the result with what it asked for. A repeated id gives one item, and with
// no ORDER BY the result need not follow `ids`. Sold-out items are still returned, with the flag
// set.
Result<std::vector<Item>> orderable_items(bilumo::framework::database::Connection& connection,
                                          std::int64_t business_id, std::int64_t outlet_id,
                                          std::span<const std::int64_t> ids) {
    auto items = ss::query_all(connection,
                               "SELECT " + item_columns() +
                                   " FROM items WHERE items.business_id = ? AND items.is_active = 1"
                                   " AND items.id IN (SELECT value FROM json_each(?))",
                               map_item, business_id, ss::id_array(ids));
    if (!items) return items.error();
    if (auto completed = complete_for_outlet(connection, *items, outlet_id, true); !completed) {
        return completed.error();
    }
    return items;
}

// Finds inactive items as well. No outlet is involved, so `sold_out` stays false whatever the
// outlets have marked.
Result<std::optional<Item>> editor_item(bilumo::framework::database::Connection& connection,
                                        std::int64_t business_id, std::int64_t id) {
    auto found = find_item_of_business(connection, business_id, id);
    // Passes on both a failed lookup and an empty result, and must come before the double
    // dereference below.
    if (!found || !*found) return found;
    // A span over the single item inside `found` lets the batch loaders fill it in place, so
    // returning `found` returns the completed item.
    std::span<Item> one(&**found, 1);
    if (auto loaded = load_variants(connection, one); !loaded) return loaded.error();
    if (auto loaded = load_modifier_groups(connection, one, false); !loaded) return loaded.error();
    return found;
}

} // namespace bilumo::app::models
