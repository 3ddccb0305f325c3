/*
 * Checks creating and changing outlets against a test database, mainly where the two differ: zero
 * rates and an empty tax name become defaults on creation but are stored as they are on a change.
 * The other tests show that a change writes the whole form, keeps columns outside it and cannot
 * reach another business. Stored rows are read back separately from the returned ones.
 */
#include "app/actions/outlets.hpp"

#include "app/models/outlet_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::app::actions {
namespace {

using models::store_fixture::must;

class OutletsTest : public models::store_fixture::StoreTest {
  protected:
    // Two businesses are seeded, so a test can aim at an outlet that exists but belongs to the
    // other one.
    OutletsTest() {
        business_ = seed_business().id;
        other_business_ = seed_business("Warung Lain").id;
    }

    models::Outlet stored(std::int64_t id) {
        auto connection = read();
        auto outlet = must(models::find_outlet(*connection, id));
        // Throws because gtest's ASSERT macros work only in functions returning void; the
        // exception still fails the test.
        if (!outlet) throw std::runtime_error("outlet gone");
        return *outlet;
    }

    // Every setting away from its default, so a setting that is not written shows.
    static OutletSettings changed_settings() {
        OutletSettings settings;
        settings.name = "Cabang Timur";
        settings.address = "Jl. Kenanga 5";
        settings.phone = "0812 3456 7890";
        settings.receipt_footer = "Terima kasih";
        settings.tax_enabled = true;
        settings.tax_name = "PPN";
        settings.tax_rate_bps = 1100;
        settings.service_charge_enabled = true;
        settings.service_charge_rate_bps = 750;
        settings.kitchen_enabled = false;
        settings.checker_enabled = true;
        settings.random_order_numbers = true;
        settings.first_order_number = 100;
        settings.receipt_payment_details = false;
        return settings;
    }

    std::int64_t business_ = 0, other_business_ = 0;
};

// Sends the same settings through both calls, so the different outcomes come from the calls and
// not from the input.
TEST_F(OutletsTest, CreateTakesColumnDefaultsForZeroRatesAndAnEmptyTaxNameButChangeDoesNot) {
    OutletSettings settings;
    settings.name = "Cabang Barat";
    settings.phone = "";
    settings.tax_enabled = true;
    settings.tax_name = "";
    settings.tax_rate_bps = 0;
    settings.service_charge_rate_bps = 0;
    auto created = create_outlet(*database_, business_, settings);
    ASSERT_TRUE(created) << created.error().message();
    EXPECT_EQ(created->business_id, business_);
    // Sent as 0 and stored as 1000; the service charge likewise goes from 0 to 500.
    EXPECT_EQ(created->tax_rate_bps, 1000);
    EXPECT_EQ(created->service_charge_rate_bps, 500);
    EXPECT_EQ(created->tax_name, "PB1");
    EXPECT_FALSE(created->phone);
    EXPECT_TRUE(created->is_active);
    EXPECT_EQ(created->timezone, "Asia/Jakarta");
    EXPECT_TRUE(created->tax_enabled);

    // The row now holds 1000, 500 and "PB1", so finding 0, 0 and an empty name afterwards proves
    // that the change wrote them.
    auto changed = change_outlet(*database_, business_, created->id, settings);
    ASSERT_TRUE(changed) << changed.error().message();
    const auto saved = stored(created->id);
    EXPECT_EQ(saved.tax_rate_bps, 0);
    EXPECT_EQ(saved.service_charge_rate_bps, 0);
    EXPECT_EQ(saved.tax_name, "");
}

TEST_F(OutletsTest, ChangeWritesTheFourteenSettingsOfAnInactiveOutletAndNothingElse) {
    const auto outlet = seed_outlet(business_, "Cabang Lama", false);
    // Moves the time zone off its default; otherwise a change that reset it would go unnoticed.
    exec("UPDATE outlets SET timezone = 'Asia/Makassar' WHERE id = " + std::to_string(outlet.id));

    auto changed = change_outlet(*database_, business_, outlet.id, changed_settings());
    ASSERT_TRUE(changed) << changed.error().message();
    const auto saved = stored(outlet.id);
    EXPECT_EQ(saved.name, "Cabang Timur");
    EXPECT_EQ(saved.address, "Jl. Kenanga 5");
    // Typed as "0812 3456 7890": the spaces go and the leading 0 becomes the country code 62.
    EXPECT_EQ(saved.phone, "6281234567890");
    EXPECT_EQ(saved.receipt_footer, "Terima kasih");
    EXPECT_TRUE(saved.tax_enabled);
    EXPECT_EQ(saved.tax_name, "PPN");
    EXPECT_EQ(saved.tax_rate_bps, 1100);
    EXPECT_TRUE(saved.service_charge_enabled);
    EXPECT_EQ(saved.service_charge_rate_bps, 750);
    EXPECT_FALSE(saved.kitchen_enabled);
    EXPECT_TRUE(saved.checker_enabled);
    EXPECT_TRUE(saved.random_order_numbers);
    EXPECT_EQ(saved.first_order_number, 100);
    EXPECT_FALSE(saved.receipt_payment_details);
    // Not this form's to change.
    EXPECT_FALSE(saved.is_active);
    EXPECT_EQ(saved.timezone, "Asia/Makassar");
    EXPECT_EQ(saved.business_id, business_);
}

// The foreign outlet and an id that does not exist must give the same answer, so the caller cannot
// tell which of the two it was.
TEST_F(OutletsTest, AnotherBusinesssOutletIsNotFoundAndUnchanged) {
    const auto foreign = seed_outlet(other_business_, "Asing");
    auto changed = change_outlet(*database_, business_, foreign.id, changed_settings());
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind, Failure::Kind::not_found);
    // Read back to show that the refusal came without a write.
    EXPECT_EQ(stored(foreign.id).name, "Asing");
    EXPECT_EQ(change_outlet(*database_, business_, 9999, changed_settings()).error().kind,
              Failure::Kind::not_found);
}

} // namespace
} // namespace bilumo::app::actions
