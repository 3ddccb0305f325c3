#pragma once

// Internal to framework/database: the per-connection cache of prepared statements.

#include "framework/database/statement.hpp"
#include "framework/result.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace bilumo::framework::database {

class StatementCache {
  public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache();

    // The cached statement for `sql` when it is free, else a newly prepared one (cached when the
    // text is new and there is room, otherwise owned by the returned Statement).
    Result<Statement> acquire(std::string_view sql);
    // Called by a Statement borrowed from here when it is destroyed (already reset).
    void give_back(sqlite3_stmt* statement) noexcept;
    // Finalizes every statement not currently borrowed; borrowed ones are finalized on return.
    void clear() noexcept;
    [[nodiscard]] std::size_t size() const { return by_text_.size(); }

    static constexpr std::size_t kMaxEntries = 512;

  private:
    // Lets find() take the caller's string_view without building a std::string per lookup.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool in_use = false;
    };
    Result<sqlite3_stmt*> prepare(std::string_view sql);

    sqlite3* db_;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> by_text_;
    std::unordered_map<sqlite3_stmt*, std::string> text_of_;
    std::unordered_set<sqlite3_stmt*> orphans_; // cleared while borrowed: finalized on return
};

} // namespace bilumo::framework::database
