/*
 * Lets a user with the settings permission list, take, download and put back copies of the
 * database. Each handler checks that permission before it touches the backup service, and turns a
 * failed step into an answer through answer_failure. Restoring a listed copy and restoring an
 * uploaded one differ only in where the file comes from: both end in restore_from, which replaces
 * the database and then signs the browser out.
 */
#include "app/handlers/backups/backups.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/http/body.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/time/time_text.hpp"

#include <boost/json/array.hpp>

#include <fstream>
#include <system_error>

namespace bilumo::app::handlers::backups {

namespace fs = std::filesystem;
namespace http = framework::http;
namespace page = framework::page;
using models::Permission;

namespace {

// A copy is as large as the shop's history with its photos; the server takes bodies up to 50 MB.
constexpr std::size_t kMaxUpload = 48 * 1024 * 1024;

boost::json::object entry_json(const services::BackupEntry& entry) {
    return {{"name", entry.name},
            {"kind", services::to_string(entry.kind)},
            {"taken_at", time::to_rfc3339(entry.taken_at)},
            {"size", entry.size}};
}

// Ties the code to the field name "backup", the same name the upload form uses for its file.
Failure refused(std::string_view code) {
    return Failure::refused("backup", std::string(code));
}

// Puts `file` back, then this browser leaves like every other: its session went with the old
// database.
http::Response restore_from(http::Context& context, const fs::path& file) {
    const auto& app = services::app(context);
    auto restored =
        app.backups.restore(file, [&app](std::string_view line) { app.log.info(line); });
    // Returning here keeps the browser signed in when the restore fails; logout and the history
    // clearing run only once the copy is back in place.
    if (!restored) return bootstrap::answer_failure(context, restored.error());
    app.log.info("restored the database from " + file.filename().string());
    if (auto out = app.guard.logout(context); !out)
        return bootstrap::answer_failure(context, out.error());
    page::clear_history(context);
    return page::redirect(context, "/login");
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto& backups = services::app(context).backups;
    return page::render(context, "Settings/Backups",
                        {{"backups", page::Prop([&backups]() -> Result<boost::json::value> {
                              // The listing runs inside the prop's callback, so a folder that
                              // cannot be read surfaces as that prop's error. The callback refers
                              // to the application's own backup service, not to a local copy, and
                              // so does not depend on this function's frame.
                              auto all = backups.list();
                              if (!all) return all.error();
                              boost::json::array list;
                              for (const auto& entry : *all) list.push_back(entry_json(entry));
                              return boost::json::value(std::move(list));
                          })},
                         {"folder", page::Prop(boost::json::value(backups.folder().string()))}});
}

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto taken = services::app(context).backups.take(services::BackupKind::manual);
    if (!taken) return bootstrap::answer_failure(context, taken.error());
    page::flash(context, "success",
                support::toast::message("settings:backups.created", {{"name", taken->name}}));
    return page::back(context);
}

http::Response show(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // The name from the route is never joined to a path here; file_of turns it into a file or a
    // failure, and a missing parameter goes in as an empty name.
    auto file = services::app(context).backups.file_of(context.param("backup").value_or(""));
    if (!file) return bootstrap::answer_failure(context, file.error());
    std::error_code error;
    // The error_code overload reports a copy that vanished after the lookup as an error instead of
    // throwing, and the answer is then 404.
    const auto size = fs::file_size(*file, error);
    if (error) return bootstrap::answer_failure(context, Failure::not_found());
    auto answer = http::Response::file(*file, size, "application/vnd.sqlite3");
    answer.headers.set("Content-Disposition",
                       "attachment; filename=\"" + file->filename().string() + "\"");
    // The download holds the whole database, so neither the browser nor a proxy may keep it in a
    // cache.
    answer.headers.set("Cache-Control", "no-store");
    return answer;
}

http::Response restore(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto file = services::app(context).backups.file_of(context.param("backup").value_or(""));
    if (!file) return bootstrap::answer_failure(context, file.error());
    return restore_from(context, *file);
}

http::Response upload(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // Raises the per-file limit for this route alone to 48 * 1024 * 1024 = 50331648 bytes; the
    // other limits keep their defaults.
    http::BodyLimits limits;
    limits.max_file_bytes = kMaxUpload;
    auto body = http::parse_body(context.request(), limits);
    if (!body) return bootstrap::answer_failure(context, body.error());
    const http::UploadedFile* sent = body->file("backup");
    // The null test has to come first, as the other two read through the pointer. A missing, empty
    // or oversized file gets the same refusal.
    if (sent == nullptr || sent->bytes.empty() || sent->oversized()) {
        return bootstrap::answer_failure(context, refused(support::errors::kBackupInvalid));
    }
    // Kept beside the copies only while it is put back; its name is ours, never the browser's.
    const fs::path folder = services::app(context).backups.folder();
    // The result is not looked at here: if the folder could not be made, the stream below fails to
    // open and its write is answered as an internal failure.
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path file = folder / (".upload-" + framework::crypto::random_alphanumeric(12));
    // Deletes the upload on every way out of the function, after restore_from has finished with
    // it. The removal ignores errors because a destructor must not throw.
    struct Remove {
        fs::path file;
        ~Remove() {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } remove{file};
    {
        // The inner block closes the stream, and so flushes its buffer, before restore_from reads
        // the file. Without it the restore could see a copy with its end missing.
        std::ofstream out(file, std::ios::binary);
        out.write(sent->bytes.data(), static_cast<std::streamsize>(sent->bytes.size()));
        if (!out) return bootstrap::answer_failure(context, Failure::internal("saving the upload"));
    }
    return restore_from(context, file);
}

} // namespace bilumo::app::handlers::backups
