/*
 * Serves stored files over HTTP and vets uploaded images before they are stored. Reading starts
 * from the raw route path, resolved under the root of the public store. A missing file and any
 * other failure take separate ways out. Vetting judges an upload by its bytes and yields either
 * something ready to store or a refusal code.
 */
#include "app/handlers/photos/photos.hpp"

#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/http/router.hpp"
#include "framework/http/static_files.hpp"
#include "framework/storage/image_type.hpp"

#include <boost/json.hpp>

#include <algorithm>

namespace bilumo::app::handlers::photos {

namespace http = framework::http;
namespace storage = framework::storage;

// Built from the configuration on every call, so there is no shared store object to keep in step.
storage::PublicStore public_store(const http::Context& context) {
    const auto& configuration = services::app(context).configuration;
    return storage::PublicStore(storage::public_root(configuration.get_or("APP_BASE_PATH", "")));
}

http::Response show(http::Context& context) {
    const auto& app = services::app(context);
    const auto* route = context.get<http::RouteInfo>();
    // The path as sent, still encoded: resolution decodes each segment itself, so an encoded "/"
    // or ".." cannot slip through a decode done here.
    std::string path;
    // Without route information or a `path` parameter the path stays empty, and the file server
    // decides what that yields.
    if (route != nullptr) {
        if (auto found = route->raw_params.find("path"); found != route->raw_params.end()) {
            path = found->second;
        }
    }
    auto served = http::serve_static_file(public_store(context).root(), path,
                                          {.cache_control = "public, max-age=604800"});
    if (served) {
        // Uploads are typed by their content when stored; the browser must not guess otherwise.
        served->headers.set("X-Content-Type-Options", "nosniff");
        return std::move(*served);
    }
    if (served.error().kind == Failure::Kind::not_found) {
        return http::Response::text(404,
                                    boost::json::serialize(boost::json::object{
                                        {"message", std::string(support::errors::kPhotoNotFound)}}),
                                    "application/json");
    }
    // The detail goes to the log only; the client gets a fixed message, so file system errors do
    // not leak into the answer.
    app.log.error("serving a stored file: " + served.error().message());
    return http::Response::text(500, R"({"message":"Server Error"})", "application/json");
}

Result<actions::PhotoUpload> checked_image(const http::UploadedFile& file) {
    // The type is checked before the size, so a huge file that is no image is refused as
    // kInvalidPhoto, not as too large.
    auto type = storage::detect_image_type(file.bytes);
    if (!type) return Failure::refused({}, std::string(support::errors::kInvalidPhoto));
    // The larger of the stated size and the bytes held decides: a file stated as 5,000,000 bytes
    // is refused even if only 1,000 were kept. Exactly 4,194,304 bytes still passes.
    if (file.oversized() || std::max(file.size, file.bytes.size()) > kMaxImageBytes) {
        return Failure::refused({}, std::string(support::errors::kPhotoTooLarge));
    }
    return actions::PhotoUpload{std::string(type->extension), file.bytes};
}

} // namespace bilumo::app::handlers::photos
