#pragma once

#include "framework/http/context.hpp"
#include "framework/storage/public_store.hpp"

namespace bilumo::app::handlers::photos {

// GET /storage/{path...}: a file of the public store, cached for a week; 404 PHOTO_NOT_FOUND for
// a missing file or a path the store refuses. Public: receipts and LAN devices show photos.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);

// The public file store of this installation's data folder.
[[nodiscard]] framework::storage::PublicStore public_store(const framework::http::Context& context);

} // namespace bilumo::app::handlers::photos
