#include "framework/session/middleware.hpp"

#include "framework/http/cookies.hpp"
#include "framework/http/headers.hpp"
#include "framework/session/session_id.hpp"
#include "framework/session/session_store.hpp"
#include "framework/session/stored_session.hpp"

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace bilumo::framework::session {

namespace {

constexpr std::size_t kMinimumKeyBytes = 16;

class SessionMiddleware;

// A session row written by a handler's transaction, once that transaction committed.
struct Written {
    bool committed = false;
    std::string id;
    std::string payload;
};

// What the middleware attaches to the Context while `next` runs.
struct Attached {
    StoredSession* session = nullptr;
    SessionMiddleware* owner = nullptr;
    const std::optional<SessionStore::Loaded>* loaded = nullptr;
    bool prefetch = false;
    std::shared_ptr<Written> written;
};

// Detaches the session however `next` ends.
class Attachment {
  public:
    Attachment(http::Context& context, Attached attached) : context_(context) {
        context_.set<Attached>(std::move(attached));
    }
    ~Attachment() { context_.erase<Attached>(); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

  private:
    http::Context& context_;
};

class SessionMiddleware {
  public:
    SessionMiddleware(bilumo::framework::database::Database& database, Options options)
        : clock_(database.clock()), store_(database, options.idle_lifetime),
          options_(std::move(options)) {}

    http::Response handle(http::Context& context, const http::Next& next) {
        const http::Request& request = context.request();
        std::optional<std::string> offered_id;
        std::optional<SessionStore::Loaded> loaded;
        if (auto cookie = http::request_cookie(request, options_.cookie_name)) {
            offered_id = verified_session_id(options_.key, *cookie);
            if (offered_id) {
                auto found = store_.load(*offered_id);
                if (!found) return failed(found.error());
                loaded = std::move(*found);
            }
        }
        const bool prefetch = is_prefetch(request);
        // The row as ageing its flash alone would leave it: a request that does nothing else
        // need not write it (see remember_delivered).
        std::optional<std::string> aged_payload;
        std::optional<Delivered> row;
        if (loaded) {
            row = Delivered{loaded->last_activity, std::hash<std::string>{}(loaded->payload)};
            if (was_delivered(*offered_id, *row)) {
                loaded->session.drop_arrived_flash();
                loaded->payload = loaded->session.payload();
            } else if (!prefetch && loaded->session.has_arrived_flash()) {
                StoredSession aged = loaded->session;
                aged.age_flash();
                aged_payload = aged.payload();
            }
        }
        // A signed id without a row is one handed to a visitor who needed none: it keeps the
        // id, so the CSRF token derived from it stays the same.
        StoredSession session = loaded       ? std::move(loaded->session)
                                : offered_id ? StoredSession(*offered_id)
                                             : StoredSession();
        session.derive_tokens_with(options_.key);

        auto written = std::make_shared<Written>();
        http::Response response;
        {
            Attachment attachment(context, Attached{&session, this, &loaded, prefetch, written});
            response = next(context);
        }
        if (!prefetch) session.age_flash();

        // A visitor who left nothing in the session gets no row, and no cookie either unless
        // a token derived from the id went out.
        const bool needs_row = !(session.empty() && session.stored_id().empty());
        if (!needs_row && !session.handed_out_derived_token()) return response;

        const bool already_written = written->committed && written->id == session.id() &&
                                     written->payload == session.payload();
        const bool only_aged = aged_payload && session.id() == session.stored_id() &&
                               !touch_due(*loaded) && session.payload() == *aged_payload;
        if (needs_row && !already_written && must_save(session, loaded) &&
            !(only_aged && remember_delivered(session.id(), *row))) {
            forget_delivered(session.stored_id());
            auto saved = store_.save(session, client_of(request), sweep_due());
            if (!saved) {
                if (session.renewed()) return failed(saved.error());
                report(saved.error());
            } else if (!*saved) {
                // Another request ended this session while this one ran: every cookie of the
                // answer would speak for the ended session (and overwrite its successor's).
                response.headers.remove("Set-Cookie");
                return response;
            }
        }
        const std::string value = signed_session_id(options_.key, session.id());
        // The browser already holds this cookie: sending it again could only overwrite a newer one
        // set by a request that finished in the meantime (a sign-out).
        if (request_cookie_is(request, value)) return response;
        http::SetCookie cookie;
        cookie.name = options_.cookie_name;
        cookie.value = value;
        cookie.domain = options_.cookie_domain;
        cookie.secure = options_.secure;
        if (auto added = http::add_cookie(response, cookie); !added) report(added.error());
        return response;
    }

    // See save_within() in the header.
    Result<void> save_within(const Attached& attached,
                             bilumo::framework::database::Transaction& transaction,
                             const std::function<void(Session&)>& change,
                             const http::Request& request) {
        StoredSession copy = *attached.session;
        if (change) change(copy);
        if (!attached.prefetch) copy.age_flash();
        if (copy.empty() && copy.stored_id().empty()) return ok();
        if (!must_save(copy, *attached.loaded)) return ok();
        // The row changes: a flash remembered as delivered must not hide one written now.
        forget_delivered(copy.stored_id());
        auto saved = store_.save_in(transaction, copy, client_of(request));
        if (!saved) return saved.error();
        // A row ended meanwhile: the end of the request finds that out again and answers for it.
        if (!*saved) return ok();
        transaction.after_commit(
            [written = attached.written, id = copy.id(), payload = copy.payload()]() mutable {
                written->committed = true;
                written->id = std::move(id);
                written->payload = std::move(payload);
            });
        return ok();
    }

  private:
    static SessionStore::Client client_of(const http::Request& request) {
        return {request.peer_address, std::string(request.header("User-Agent").value_or(""))};
    }

    bool request_cookie_is(const http::Request& request, std::string_view value) const {
        auto sent = http::request_cookie(request, options_.cookie_name);
        return sent && *sent == value;
    }

    bool must_save(const StoredSession& session,
                   const std::optional<SessionStore::Loaded>& loaded) {
        if (!loaded || session.id() != session.stored_id()) return true;
        if (session.payload() != loaded->payload) return true;
        return touch_due(*loaded);
    }

    bool touch_due(const SessionStore::Loaded& loaded) const {
        return loaded.last_activity + options_.touch_interval <= clock_.now();
    }

    // A row whose flash a request delivered without writing the ageing back: a page load that
    // only shows a flash (the register's reload after every order) then writes nothing. The
    // next write of the session stores the ageing; until then later requests drop that flash at
    // load. A restart forgets this, so such a flash may show once more after one.
    struct Delivered {
        time::TimePoint last_activity;
        std::size_t payload_hash = 0;
        bool operator==(const Delivered&) const = default;
    };
    static constexpr std::size_t kMaxDelivered = 4096;

    bool was_delivered(const std::string& id, const Delivered& row) {
        std::lock_guard guard(delivered_mutex_);
        auto found = delivered_.find(id);
        return found != delivered_.end() && found->second == row;
    }
    bool remember_delivered(const std::string& id, const Delivered& row) {
        std::lock_guard guard(delivered_mutex_);
        if (delivered_.size() >= kMaxDelivered && !delivered_.contains(id)) return false;
        delivered_[id] = row;
        return true;
    }
    void forget_delivered(const std::string& id) {
        if (id.empty()) return;
        std::lock_guard guard(delivered_mutex_);
        delivered_.erase(id);
    }

    // True for the one request that takes the sweep when it is due.
    bool sweep_due() {
        const long long now = clock_.now().time_since_epoch().count();
        long long due = next_sweep_.load();
        if (now < due) return false;
        // When several requests find the same due time, the exchange succeeds for one of them and
        // moves the schedule on; the others see a changed value and skip the sweep.
        return next_sweep_.compare_exchange_strong(due, now + options_.sweep_interval.count());
    }

    void report(const Failure& failure) const {
        if (options_.report) options_.report(failure);
    }

    http::Response failed(const Failure& failure) const {
        report(failure);
        return http::Response::text(500, "Server Error");
    }

    const time::Clock& clock_;
    SessionStore store_;
    Options options_;
    std::atomic<long long> next_sweep_{std::numeric_limits<long long>::min()};
    std::mutex delivered_mutex_;
    std::unordered_map<std::string, Delivered> delivered_;
};

// The first token of a Purpose/Sec-Purpose value ("prefetch", "prefetch;prerender").
bool names_prefetch(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // With no separator, find_first_of gives npos and substr keeps the whole value.
    const auto end = value.find_first_of(";, ");
    return http::equals_ignoring_case(value.substr(0, end), "prefetch");
}

} // namespace

Result<http::Middleware> middleware(bilumo::framework::database::Database& database,
                                    Options options) {
    if (options.key.size() < kMinimumKeyBytes) {
        return Failure::internal("session: the application key must have at least 16 bytes");
    }
    // Serialises a trial cookie so that a bad name or domain fails at setup instead of on each
    // response.
    http::SetCookie probe;
    probe.name = options.cookie_name;
    probe.domain = options.cookie_domain;
    if (auto valid = http::serialize_set_cookie(probe); !valid) return valid.error();
    // The handler captures a shared pointer, so copies of the middleware use the same store and
    // sweep schedule.
    auto state = std::make_shared<SessionMiddleware>(database, std::move(options));
    return http::Middleware([state](http::Context& context, const http::Next& next) {
        return state->handle(context, next);
    });
}

Session* current(const http::Context& context) {
    const auto* attached = context.get<Attached>();
    return attached ? attached->session : nullptr;
}

Result<void> save_within(const http::Context& context,
                         bilumo::framework::database::Transaction& transaction,
                         const std::function<void(Session&)>& change) {
    const auto* attached = context.get<Attached>();
    if (!attached || attached->owner == nullptr) return ok();
    return attached->owner->save_within(*attached, transaction, change, context.request());
}

bool is_prefetch(const http::Request& request) {
    for (std::string_view name : {"Purpose", "Sec-Purpose"}) {
        if (auto value = request.header(name); value && names_prefetch(*value)) return true;
    }
    return false;
}

} // namespace bilumo::framework::session
