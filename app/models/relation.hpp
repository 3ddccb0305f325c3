#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace bilumo::app::models {

// How a record holds a related record. "Not loaded" must stay distinguishable from "loaded and
// empty", because a relation appears in JSON only when it was loaded for that response.

// A has-many (or many-to-many) relation held by value; none when not loaded.
template <class T> using HasMany = std::optional<std::vector<T>>;

// A belongs-to relation; null when not loaded. Shared and const because the parent is usually one
// record shared by many children, and a pointer lets the parent's header include the child's.
template <class T> using BelongsTo = std::shared_ptr<const T>;

// The far side of a many-to-many whose other record type already holds this one by value, so it
// cannot be held by value here without a cycle of complete types; null when not loaded.
template <class T> using SharedMany = std::shared_ptr<const std::vector<T>>;

} // namespace bilumo::app::models
