/*
 * Builds the fixed demo content in memory. cafe and stall each fill one DemoBusiness,
 * demo_businesses puts the two in a list, and the public functions hand out references to lists
 * that are built on first use and then shared. Records refer to one another by the text of their
 * names, not by ids: staff and history rows name outlets, items name categories and groups,
 * scripted orders name items, variants and options. The seeder turns these names into ids and
 * stops with an error when one has no match, so a rename has to reach each place that uses the
 * name.
 */
#include "app/database/seeders/demo_data.hpp"

namespace bilumo::app::database::seeders {

namespace {

using models::CategoryColor;
using models::OrderStatus;
using models::OrderType;
using models::PaymentMethod;
using models::Role;

// Outlet names are constants because the outlets, the staff links and the history rows must carry
// exactly the same text; the seeder compares them letter by letter.
const std::string kBraga = "Kopi Senja Braga";
const std::string kDago = "Kopi Senja Dago";
const std::string kStall = "Warung Bu Sri";

// Group names, shared between the group definitions and the items that attach them. create_menu
// looks them up by this text.
const std::string kSugar = "Tingkat Gula";
const std::string kIce = "Es";
const std::string kExtras = "Tambahan";
const std::string kSpice = "Level Pedas";
const std::string kSides = "Tambahan Lauk";
const std::string kTopping = "Topping";

// The richer of the two businesses: it has variants and modifier groups, and its items, outlets
// and staff are the ones that the history rows and scripted orders name.
DemoBusiness cafe() {
    DemoBusiness business;
    business.name = "Kopi Senja";
    business.address = "Jl. Braga No. 27, Sumur Bandung, Kota Bandung";
    business.whatsapp = "6281221456789";
    business.outlets = {
        {kBraga, "Jl. Braga No. 27, Sumur Bandung, Kota Bandung", "0812-2000-1001",
         "Terima kasih sudah ngopi di Kopi Senja! IG: @kopisenja.bdg", false},
        {kDago, "Jl. Ir. H. Juanda No. 102, Coblong, Kota Bandung", std::nullopt,
         "Terima kasih, sampai jumpa lagi di Kopi Senja Dago!", true},
    };
    // A member with an e-mail gets the demo password, and one with a PIN gets a PIN hash, so Dewi
    // needs two hashes and Sari one. The last list holds outlet names; when it is empty, as for
    // the owner, no outlet links are written.
    business.staff = {
        {"Dewi Lestari", Role::owner, "dewi@kopisenja.test", "1111", {}},
        {"Rizky Pratama", Role::manager, "rizky@kopisenja.test", "2222", {kBraga}},
        {"Sari Wulandari", Role::cashier, std::nullopt, "3333", {kBraga}},
        {"Bayu Saputra", Role::kitchen, std::nullopt, "4444", {kBraga}},
        {"Ayu Kartika", Role::cashier, std::nullopt, "5555", {kDago}},
        {"Joko Susilo", Role::kitchen, std::nullopt, "6666", {kDago}},
    };
    // Items point to a category by this name. The categories are created in list order, which
    // gives them their position.
    business.categories = {
        {"Kopi", CategoryColor::amber},
        {"Non-Kopi", CategoryColor::teal},
        {"Makanan", CategoryColor::orange},
        {"Camilan", CategoryColor::violet},
    };
    // The two numbers are the minimum and maximum of options to choose: 1, 1 asks for exactly one,
    // while 0, 3 allows none and up to three. The generated history fills just the groups with a
    // minimum above zero, so here it picks sugar and spice levels and leaves the others out.
    // Option prices are added to the base price of the line.
    business.groups = {
        {kSugar, 1, 1, {{"Gula Normal", 0}, {"Less Sugar", 0}, {"Tanpa Gula", 0}}},
        {kIce, 0, 1, {{"Es Normal", 0}, {"Less Ice", 0}, {"Tanpa Es", 0}}},
        {kExtras, 0, 3, {{"Extra Shot", 8'000}, {"Oat Milk", 7'000}, {"Sirup Vanila", 5'000}}},
        {kSpice, 1, 1, {{"Tidak Pedas", 0}, {"Sedang", 0}, {"Pedas", 0}, {"Extra Pedas", 0}}},
        {kSides,
         0,
         4,
         {{"Kerupuk", 3'000}, {"Telur Ceplok", 4'000}, {"Sosis", 6'000}, {"Ayam Suwir", 10'000}}},
        {kTopping, 0, 3, {{"Meses", 3'000}, {"Susu Kental Manis", 3'000}, {"Keju", 5'000}}},
    };
    // An item with variants carries price 0, because the price of the chosen variant replaces it:
    // a Large Kopi Susu Gula Aren starts from 28'000. Items without variants carry their own
    // price. The position in this list becomes the sort_order, so Espresso gets 0 and Americano 1.
    business.items = {
        // Kopi
        {"Kopi",
         "Espresso",
         "Satu shot espresso dari biji arabika Java Preanger.",
         18'000,
         {},
         {kSugar, kExtras}},
        {"Kopi",
         "Americano",
         "Espresso dengan air, ringan dan bersih.",
         0,
         {{"Panas", 20'000}, {"Dingin", 22'000}},
         {kSugar, kIce}},
        {"Kopi",
         "Kopi Susu Gula Aren",
         "Andalan kami: espresso, susu segar dan gula aren.",
         0,
         {{"Regular", 22'000}, {"Large", 28'000}},
         {kSugar, kIce, kExtras}},
        {"Kopi",
         "Cappuccino",
         "Espresso dengan busa susu yang tebal.",
         0,
         {{"Panas", 26'000}, {"Dingin", 28'000}},
         {kSugar, kExtras}},
        {"Kopi",
         "Caffe Latte",
         "Espresso dan susu yang lembut.",
         0,
         {{"Regular", 26'000}, {"Large", 32'000}},
         {kSugar, kIce, kExtras}},
        {"Kopi",
         "Vietnam Drip",
         "Kopi robusta tetes dengan susu kental manis.",
         24'000,
         {},
         {kSugar, kIce}},
        // Non-Kopi
        {"Non-Kopi",
         "Matcha Latte",
         "Matcha Jepang dengan susu segar.",
         0,
         {{"Regular", 28'000}, {"Large", 34'000}},
         {kSugar, kIce, kExtras}},
        {"Non-Kopi",
         "Cokelat Signature",
         "Cokelat pekat, bisa panas atau dingin.",
         26'000,
         {},
         {kSugar, kIce, kExtras}},
        {"Non-Kopi",
         "Teh Tarik",
         "Teh hitam dan susu, ditarik sampai berbusa.",
         18'000,
         {},
         {kSugar, kIce}},
        {"Non-Kopi",
         "Lemon Tea",
         "Teh melati dengan perasan lemon segar.",
         16'000,
         {},
         {kSugar, kIce}},
        {"Non-Kopi", "Es Jeruk Peras", "Jeruk peras segar dengan es batu.", 18'000, {}, {kSugar}},
        // Makanan
        {"Makanan",
         "Nasi Goreng Kampung",
         "Nasi goreng bumbu terasi dengan telur dan kerupuk.",
         32'000,
         {},
         {kSpice, kSides}},
        {"Makanan",
         "Mie Goreng Jawa",
         "Mie goreng manis gurih dengan sayur dan ayam.",
         30'000,
         {},
         {kSpice, kSides}},
        {"Makanan",
         "Nasi Ayam Geprek",
         "Ayam goreng tepung digeprek dengan sambal bawang.",
         28'000,
         {},
         {kSpice, kSides}},
        {"Makanan",
         "Rice Bowl Teriyaki",
         "Nasi dengan ayam teriyaki dan sayuran tumis.",
         36'000,
         {},
         {kSpice, kSides}},
        {"Makanan",
         "Indomie Telur Kornet",
         "Mi instan rebus atau goreng dengan telur dan kornet.",
         22'000,
         {},
         {kSpice, kSides}},
        // Camilan
        {"Camilan", "Pisang Goreng", "Pisang kepok goreng renyah.", 18'000, {}, {kTopping}},
        {"Camilan", "Roti Bakar", "Roti tebal dipanggang dengan mentega.", 20'000, {}, {kTopping}},
        {"Camilan", "Kentang Goreng", "Kentang goreng dengan saus sambal.", 20'000, {}, {}},
        {"Camilan",
         "Tahu Cabe Garam",
         "Tahu goreng dengan cabai dan bawang putih.",
         15'000,
         {},
         {}},
        {"Camilan",
         "Croissant Mentega",
         "Croissant mentega yang dipanggang setiap pagi.",
         22'000,
         {},
         {}},
        {"Camilan", "Donat Gula", "Donat empuk bertabur gula halus.", 8'000, {}, {kTopping}},
    };
    return business;
}

// A small business without variants or modifier groups, so groups stays empty and each item is
// sold at its own price. Its single outlet has the same name as the business.
DemoBusiness stall() {
    DemoBusiness business;
    business.name = kStall;
    business.address = "Jl. Kaliurang Km 5, Sleman, Yogyakarta";
    business.whatsapp = "6285643219876";
    business.outlets = {
        {kStall, "Jl. Kaliurang Km 5, Sleman, Yogyakarta", std::nullopt,
         "Matur nuwun, mugi berkah!", false},
    };
    // The owner has an e-mail and no PIN, the cashier a PIN and no e-mail, so this business needs
    // two hashes in all.
    business.staff = {
        {"Sri Rahayu", Role::owner, "sri@warungbusri.test", std::nullopt, {}},
        {"Wati Handayani", Role::cashier, std::nullopt, "1234", {kStall}},
    };
    business.categories = {
        {"Makanan", CategoryColor::green},
        {"Minuman", CategoryColor::blue},
    };
    business.items = {
        {"Makanan", "Nasi Rames", "", 15'000, {}, {}},
        {"Makanan", "Soto Ayam", "", 18'000, {}, {}},
        {"Makanan", "Ayam Goreng Lalapan", "", 25'000, {}, {}},
        {"Minuman", "Es Teh Manis", "", 6'000, {}, {}},
        {"Minuman", "Es Jeruk", "", 8'000, {}, {}},
    };
    return business;
}

} // namespace

const std::vector<DemoBusiness>& demo_businesses() {
    // Built once, on the first call, and kept until the program ends, so references into it stay
    // valid. The cafe has to come first: demo_cafe and seed_demo both take the front element.
    static const std::vector<DemoBusiness> businesses{cafe(), stall()};
    return businesses;
}

const DemoBusiness& demo_cafe() {
    return demo_businesses().front();
}

const std::vector<HistoryRow>& history_rows() {
    // Order matters twice. All rows draw from one random generator, so swapping them changes both
    // histories, and seed_today takes its outlet and staff member from the first row. The last
    // number scales the hourly order counts: 0.6 gives Dago about 60 percent of Braga's orders.
    static const std::vector<HistoryRow> rows{
        {kBraga, "Sari Wulandari", 1.0},
        {kDago, "Ayu Kartika", 0.6},
    };
    return rows;
}

const std::vector<ScriptedOrder>& scripted_orders() {
    // Each line has to name an option for every group of its item that requires one, such as a
    // sugar level for coffee or a spice level for rice. A missing payment leaves the order unpaid.
    // The status list holds the steps after the initial new status, in order; an empty list leaves
    // the order new.
    static const std::vector<ScriptedOrder> orders{
        {OrderType::dine_in,
         "6",
         "walk_in",
         "Andi",
         std::nullopt,
         "",
         "",
         "",
         {{"Kopi Susu Gula Aren", "Large", {"Less Sugar"}, 2},
          {"Nasi Goreng Kampung", std::nullopt, {"Sedang"}, 1}},
         std::nullopt,
         {OrderStatus::preparing, OrderStatus::ready}},
        {OrderType::takeaway,
         "",
         "walk_in",
         "Putri",
         std::nullopt,
         "",
         "",
         "",
         {{"Caffe Latte", "Regular", {"Gula Normal"}, 1}},
         PaymentMethod::cash,
         {OrderStatus::preparing, OrderStatus::ready, OrderStatus::completed}},
        {OrderType::delivery,
         "",
         "gofood",
         "Budi",
         std::nullopt,
         "GF-2614",
         "Agus",
         "d 4821 xyz",
         {{"Nasi Ayam Geprek", std::nullopt, {"Pedas", "Telur Ceplok"}, 1},
          {"Lemon Tea", std::nullopt, {"Less Sugar"}, 1}},
         PaymentMethod::marketplace,
         {OrderStatus::preparing}},
        {OrderType::dine_in,
         "9",
         "walk_in",
         "Rina",
         std::nullopt,
         "",
         "",
         "",
         {{"Cappuccino", "Panas", {"Less Sugar", "Extra Shot"}, 1},
          {"Croissant Mentega", std::nullopt, {}, 1}},
         std::nullopt,
         {}},
        {OrderType::takeaway,
         "",
         "whatsapp",
         "Dimas",
         "6281334455667",
         "",
         "",
         "",
         {{"Es Jeruk Peras", std::nullopt, {"Gula Normal"}, 3},
          {"Pisang Goreng", std::nullopt, {}, 2}},
         PaymentMethod::qris,
         {}},
    };
    return orders;
}

} // namespace bilumo::app::database::seeders
