/*
 * Keeps a page's props in order with one entry per name, and turns them and their live settings
 * into JSON. A prop gives its JSON as a value through resolve() or, when it is a written one, as
 * text through write(). The first builds on the second, so failures from the writing callable
 * reach the caller either way.
 */
#include "framework/page/props.hpp"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace bilumo::framework::page {

Live& Live::on(Channel channel, std::vector<std::string> events) {
    auto listener = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.channel.name == channel.name && l.channel.type == channel.type;
    });
    if (listener == listeners_.end()) {
        listeners_.push_back({std::move(channel), {}});
        // push_back may reallocate, which invalidates the iterator, so it is taken again from the
        // new end.
        listener = std::prev(listeners_.end());
    }
    for (auto& event : events) {
        auto& known = listener->events;
        // Checks the list as it grows, so {"a", "a"} in a single call also adds "a" once.
        if (std::find(known.begin(), known.end(), event) == known.end()) {
            known.push_back(std::move(event));
        }
    }
    return *this;
}

Live& Live::throttle(std::chrono::milliseconds interval) {
    throttle_ = interval;
    return *this;
}

boost::json::object Live::to_json() const {
    boost::json::array listeners;
    for (const auto& listener : listeners_) {
        boost::json::array events;
        for (const auto& event : listener.events) events.emplace_back(event);
        listeners.push_back(boost::json::object{
            {"channel",
             boost::json::object{{"name", listener.channel.name}, {"type", listener.channel.type}}},
            {"events", std::move(events)},
        });
    }
    boost::json::object entry{{"listeners", std::move(listeners)}};
    // Tests presence, not value: a throttle of 0 ms is still sent.
    if (throttle_) entry["throttle"] = static_cast<std::int64_t>(throttle_->count());
    return entry;
}

Result<boost::json::value> Prop::resolve() const {
    if (computation_) return computation_();
    if (writing_) {
        auto text = write(Escaping::json);
        if (!text) return text.error();
        boost::system::error_code error;
        // The error_code overload reports malformed text as a Failure instead of throwing.
        auto value = boost::json::parse(*text, error);
        if (error) return Failure::internal("a written prop is not JSON: " + error.message());
        return value;
    }
    if (value_) return *value_;
    // A default-constructed prop resolves to JSON null.
    return boost::json::value(nullptr);
}

Result<std::string> Prop::write(Escaping escaping) const {
    // Empty text here is a success, so callers tell the kinds apart with is_written().
    if (!writing_) return std::string();
    JsonWriter writer(escaping);
    if (auto written = writing_(writer); !written) return written.error();
    return writer.take();
}

Props::Props(std::initializer_list<Entry> entries) {
    for (const auto& entry : entries) set(entry.first, entry.second);
}

Props& Props::set(std::string name, Prop prop) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.first == name; });
    if (it != entries_.end()) {
        // Replaces the whole prop, including its kind and live settings.
        it->second = std::move(prop);
    } else {
        entries_.emplace_back(std::move(name), std::move(prop));
    }
    return *this;
}

Props& Props::merge(Props other) {
    for (auto& [name, prop] : other.entries_) set(std::move(name), std::move(prop));
    return *this;
}

const Prop* Props::find(std::string_view name) const {
    for (const auto& [key, prop] : entries_) {
        // Points into entries_: a later set() or merge() that appends may leave it dangling.
        if (key == name) return &prop;
    }
    return nullptr;
}

} // namespace bilumo::framework::page
