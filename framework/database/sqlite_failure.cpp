#include "framework/database/sqlite_failure.hpp"

#include <sqlite3.h>

#include <string>

namespace bilumo::framework::database {

namespace {

std::string_view code_for(int rc) {
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return kUniqueViolation;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return kForeignKeyViolation;
    case SQLITE_CONSTRAINT_CHECK:
        return kCheckViolation;
    case SQLITE_CONSTRAINT_NOTNULL:
        return kNotNullViolation;
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return kConstraintViolation;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return kBusy;
    default:
        return kSqliteError;
    }
}

bool is_constraint_code(std::string_view code) {
    return code == kUniqueViolation || code == kForeignKeyViolation || code == kCheckViolation ||
           code == kNotNullViolation || code == kConstraintViolation;
}

} // namespace

Failure sqlite_failure(sqlite3* db, int rc, std::string_view context) {
    std::string detail;
    if (!context.empty()) {
        detail.append(context);
        detail.append(": ");
    }
    // The connection's message describes the latest failure on it (it may name the constraint);
    // without a connection only the generic text of the code is known.
    const char* message = db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)
                              ? sqlite3_errmsg(db)
                              : sqlite3_errstr(rc);
    detail.append(message != nullptr ? message : "unknown SQLite error");
    std::string_view code = code_for(rc);
    // ON DELETE RESTRICT is enforced through an internal trigger whose failure carries only the
    // primary SQLITE_CONSTRAINT code; its fixed message is what identifies it.
    if (code == kConstraintViolation && message != nullptr &&
        std::string_view(message).starts_with("FOREIGN KEY constraint failed")) {
        code = kForeignKeyViolation;
    }
    Failure failure = Failure::internal(std::move(detail));
    failure.code = std::string(code);
    return failure;
}

bool is_unique_violation(const Failure& failure) {
    return failure.kind == Failure::Kind::internal && failure.code == kUniqueViolation;
}

bool is_foreign_key_violation(const Failure& failure) {
    return failure.kind == Failure::Kind::internal && failure.code == kForeignKeyViolation;
}

bool is_check_violation(const Failure& failure) {
    return failure.kind == Failure::Kind::internal && failure.code == kCheckViolation;
}

bool is_constraint_violation(const Failure& failure) {
    return failure.kind == Failure::Kind::internal && is_constraint_code(failure.code);
}

bool is_busy(const Failure& failure) {
    return failure.kind == Failure::Kind::internal &&
           (failure.code == kBusy || failure.code == kWriteLockTimeout);
}

} // namespace bilumo::framework::database
