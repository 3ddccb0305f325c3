#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::orderdetails {

// PUT /orders/{order}/customer: corrects the customer's name and WhatsApp number of an order of
// the active outlet; success toast orders:toast.customerSaved, back. Field errors NAME_TOO_LONG
// and ORDER_CANCELLED on `name`, INVALID_PHONE on `whatsapp`.
[[nodiscard]] framework::http::Response update_customer(framework::http::Context& context);

// PUT /orders/{order}/delivery: corrects a delivery order's marketplace code and driver; success
// toast orders:toast.deliverySaved, back. Field errors DELIVERY_REF_TOO_LONG on `ref`,
// DRIVER_NAME_TOO_LONG on `driver_name`, DRIVER_PLATE_TOO_LONG on `driver_plate`,
// ORDER_CANCELLED and NOT_DELIVERY on `delivery`.
[[nodiscard]] framework::http::Response update_delivery(framework::http::Context& context);

} // namespace bilumo::app::handlers::orderdetails
