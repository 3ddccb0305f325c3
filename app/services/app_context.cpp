#include "app/services/app_context.hpp"

#include "app/support/phone/phone.hpp"

#include <cstdlib>
#include <stdexcept>

namespace bilumo::app::services {

Services services_from(const framework::config::Configuration& configuration) {
    Services services;
    // Contact and download addresses serve the web edition's marketing pages; the desktop
    // program sets none of them.
    if (auto number = support::phone::normalize(configuration.get_or("CONTACT_WHATSAPP", ""));
        number.valid) {
        services.contact.whatsapp = number.number;
    }
    services.contact.email = configuration.get_or("CONTACT_EMAIL", "");
    services.downloads.windows = configuration.get_or("DOWNLOAD_URL_WINDOWS", "");
    services.downloads.macos = configuration.get_or("DOWNLOAD_URL_MACOS", "");
    services.downloads.android = configuration.get_or("DOWNLOAD_URL_ANDROID", "");
    if (configuration.get_bool("BILUMO_DESKTOP")) {
        services.desktop.emplace();
        services.desktop->port = configuration.get_port("BILUMO_PORT", 8787);
    }
    return services;
}

const AppContext& app(const framework::http::Context& context) {
    auto* found = context.get<const AppContext*>();
    // Every request passes through Application::handle, which sets it; anything else is a bug.
    if (found == nullptr || *found == nullptr) std::abort();
    return **found;
}

const models::User* current_user(const framework::http::Context& context) {
    return UserGuard::user(context);
}

} // namespace bilumo::app::services
