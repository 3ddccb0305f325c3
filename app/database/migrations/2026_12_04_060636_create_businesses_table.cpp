/*
 * Creates the table of businesses, which outlets and users later reference, so it has to run
 * before their migrations. Text defaults let a row leave out address, locale and timezone, while
 * WhatsApp and logo may be null.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_businesses_table() {
    s::Table businesses("businesses");
    businesses.add(s::id())
        .add(s::string("name"))
        .add(s::string("address").default_text(""))
        .add(s::string("whatsapp").nullable())
        .add(s::string("logo_path").nullable())
        .add(s::string("locale").default_text("id"))
        .add(s::string("timezone").default_text("Asia/Jakarta"))
        .timestamps();
    return bilumo::framework::database::sql_migration("2026_12_04_060636_create_businesses_table",
                                                      businesses.create_sql());
}

} // namespace bilumo::app::database::migrations
