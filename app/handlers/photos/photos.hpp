#pragma once

#include "app/actions/items.hpp"
#include "framework/http/body.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"
#include "framework/storage/public_store.hpp"

namespace bilumo::app::handlers::photos {

// GET /storage/{path...}: a file of the public store, cached for a week; 404 PHOTO_NOT_FOUND for
// a missing file or a path the store refuses. Public: receipts and LAN devices show photos.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);

// Uploaded pictures (item photos, business logos) may be this large at most.
inline constexpr std::size_t kMaxImageBytes = 4096 * 1024;

// An uploaded picture checked by its content, never by the name or type the browser gave it:
// the upload, or the refusal code INVALID_PHOTO (not an image we take) or PHOTO_TOO_LARGE.
[[nodiscard]] Result<actions::PhotoUpload> checked_image(const framework::http::UploadedFile& file);

// The public file store of this installation's data folder.
[[nodiscard]] framework::storage::PublicStore public_store(const framework::http::Context& context);

} // namespace bilumo::app::handlers::photos
