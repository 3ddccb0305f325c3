#pragma once

#include "framework/database/connection.hpp"

#include <memory>

namespace bilumo::framework::database {

class Database;

// A connection checked out of the pool; goes back to the pool when destroyed. Move-only.
class PooledConnection {
  public:
    PooledConnection() = default;
    PooledConnection(PooledConnection&& other) noexcept;
    PooledConnection& operator=(PooledConnection&& other) noexcept;
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ~PooledConnection();

    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }
    [[nodiscard]] Connection& get() const { return *connection_; }
    [[nodiscard]] bool valid() const { return connection_ != nullptr; }

    // Closes the connection instead of returning it (its state is no longer trusted).
    void discard() noexcept;

  private:
    friend class Database;
    PooledConnection(Database* owner, std::unique_ptr<Connection> connection);
    void give_back() noexcept;

    Database* owner_ = nullptr;
    std::unique_ptr<Connection> connection_;
};

} // namespace bilumo::framework::database
