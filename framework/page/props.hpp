#pragma once

#include "framework/page/page_json.hpp"
#include "framework/result.hpp"

#include <boost/json/value.hpp>

#include <chrono>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace bilumo::framework::page {

// A broadcast channel as the client names it: unprefixed, with its type separately ("private"
// becomes "private-<name>" on the wire; the client adds the prefix).
struct Channel {
    std::string name;
    std::string type = "private";
};

// The broadcasts that make the client reload one prop.
class Live {
  public:
    struct Listener {
        Channel channel;
        std::vector<std::string> events;
    };

    // Adds events for a channel; a channel named again (same type and name) gets the new events
    // appended to its listener, each event once.
    Live& on(Channel channel, std::vector<std::string> events);
    // How often at most the client reloads the prop; absent means the client's own default.
    Live& throttle(std::chrono::milliseconds interval);

    [[nodiscard]] const std::vector<Listener>& listeners() const { return listeners_; }
    [[nodiscard]] std::optional<std::chrono::milliseconds> throttle_interval() const {
        return throttle_;
    }
    // The entry of the page's `liveProps` member: {listeners: [{channel: {name, type}, events}],
    // throttle?}.
    [[nodiscard]] boost::json::object to_json() const;

  private:
    std::vector<Listener> listeners_;
    std::optional<std::chrono::milliseconds> throttle_;
};

// What computes a prop when (and only when) the response includes it.
using Computation = std::function<Result<boost::json::value>()>;
// What writes a prop's JSON text itself, with the escaping of the page it goes into.
using Writing = std::function<Result<void>(JsonWriter&)>;

namespace detail {
template <class F>
concept ComputesValue = std::invocable<F&> &&
    (std::convertible_to<std::invoke_result_t<F&>, boost::json::value> ||
     std::same_as<std::invoke_result_t<F&>, Result<boost::json::value>>);

template <class F> Computation to_computation(F&& function) {
    using Returned = std::invoke_result_t<F&>;
    if constexpr (std::same_as<Returned, Result<boost::json::value>>) {
        return Computation(std::forward<F>(function));
    } else {
        return [f = std::forward<F>(function)]() mutable -> Result<boost::json::value> {
            return boost::json::value(f());
        };
    }
}
} // namespace detail

// One page prop: a value, or a computation that runs only when the response includes the prop
// (so a partial reload pays only for what it asked for).
//
// Kinds: a regular prop is in every full page and in partial reloads that select it; an `always`
// prop is in every response whatever the reload asked for; an `optional` prop is never in a full
// page, only in partial reloads that select it. A live prop is a regular prop that also announces
// the broadcasts that should make the client reload it.
class Prop {
  public:
    enum class Kind { regular, always, optional };

    Prop() = default;
    // Plain values read naturally in a props list: {"name", "Bilumo"}, {"count", 3}.
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Prop> &&
             !std::is_floating_point_v<std::remove_cvref_t<T>> && !detail::ComputesValue<T> &&
             std::is_constructible_v<boost::json::value, T>)
        Prop(T&& value) // NOLINT(google-explicit-constructor)
        : value_(std::make_shared<boost::json::value>(std::forward<T>(value))) {}
    // A callable (returning a JSON value or a Result of one) is computed lazily.
    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Prop> && detail::ComputesValue<F>)
        Prop(F&& function) // NOLINT(google-explicit-constructor)
        : computation_(detail::to_computation(std::forward<F>(function))) {}
    // Doubles are refused at compile time: money is integer and decimals travel as text.
    Prop(double) = delete;
    Prop(float) = delete;

    // A prop computed only when included (the same as passing the callable itself).
    template <class F>
    requires detail::ComputesValue<F>
    [[nodiscard]] static Prop lazy(F&& function) { return Prop(std::forward<F>(function)); }
    // Never in a full page; only when a partial reload selects it.
    template <class F>
    requires detail::ComputesValue<F>
    [[nodiscard]] static Prop optional(F&& function) {
        Prop prop(std::forward<F>(function));
        prop.kind_ = Kind::optional;
        return prop;
    }
    // Writes its JSON straight into the page instead of building a value first: for a big list,
    // where the tree would cost more than the text. `write` puts exactly one JSON value into the
    // writer, or fails (then it must have written nothing the page keeps: the page is dropped).
    template <class F>
    requires std::same_as<std::invoke_result_t<F&, JsonWriter&>, Result<void>>
    [[nodiscard]] static Prop written(F&& write) {
        Prop prop;
        prop.writing_ = Writing(std::forward<F>(write));
        return prop;
    }
    // In every response, even when a partial reload did not select it or excluded it.
    [[nodiscard]] static Prop always(Prop prop) {
        prop.kind_ = Kind::always;
        return prop;
    }

    // Marks the prop live (it keeps its kind).
    Prop& live(Live live) & {
        live_ = std::make_shared<const Live>(std::move(live));
        return *this;
    }
    Prop live(Live live) && {
        this->live(std::move(live));
        return std::move(*this);
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const Live* live_settings() const { return live_.get(); }

    // The value: the stored one, or the computation's result (run now, once per call); a written
    // prop's text read back.
    [[nodiscard]] Result<boost::json::value> resolve() const;
    [[nodiscard]] bool is_written() const { return static_cast<bool>(writing_); }
    // A written prop's JSON text, with `escaping`; empty for any other prop.
    [[nodiscard]] Result<std::string> write(Escaping escaping) const;

  private:
    Kind kind_ = Kind::regular;
    // Shared so copying the per-request shared props into a page does not copy their values.
    std::shared_ptr<const boost::json::value> value_;
    Computation computation_;
    Writing writing_;
    std::shared_ptr<const Live> live_;
};

// Page props in order. Setting a name that is already there replaces its prop in place, so the
// later source wins while the order of first appearance stays.
class Props {
  public:
    using Entry = std::pair<std::string, Prop>;

    Props() = default;
    Props(std::initializer_list<Entry> entries);

    Props& set(std::string name, Prop prop);
    // Every entry of `other`, replacing those of the same name.
    Props& merge(Props other);

    [[nodiscard]] const Prop* find(std::string_view name) const;
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

  private:
    std::vector<Entry> entries_;
};

} // namespace bilumo::framework::page
