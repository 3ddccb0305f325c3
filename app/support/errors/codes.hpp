/*
 * Holds the refusal codes as compile-time views of string literals, so a code can be returned or
 * compared without a copy and stays valid for the whole run. A code is sent bare or through
 * with_params, which puts "|" between it and its parameters; a code must therefore contain no "|"
 * itself. The two arrays at the end group codes by whether the client has a text for them, and the
 * Codes test walks both, accepting only A to Z and underscore and no repeats. Their sizes are
 * written out: an entry too many does not compile, and one too few leaves an empty view, which
 * that test rejects.
 */
#pragma once

#include <array>
#include <string_view>

namespace bilumo::app::support::errors {

// The refusal codes the server sends. The client owns their texts (common:errors.<CODE>), so the
// server names a code through these constants and never spells one inline. Two carry parameters,
// added by with_params: kItemSoldOut (itemName) and kModifierSelection (group).

// Codes with a client text.
inline constexpr std::string_view kInvalidCredentials = "INVALID_CREDENTIALS";
// The client finds its text by the string, here common:errors.TOO_MANY_ATTEMPTS. Renaming a
// constant concerns only the server, but changing its literal also means changing the client's
// key.
inline constexpr std::string_view kTooManyAttempts = "TOO_MANY_ATTEMPTS";
inline constexpr std::string_view kInvalidEmail = "INVALID_EMAIL";
inline constexpr std::string_view kEmailTaken = "EMAIL_TAKEN";
inline constexpr std::string_view kPasswordTooShort = "PASSWORD_TOO_SHORT";
inline constexpr std::string_view kInvalidPin = "INVALID_PIN";
inline constexpr std::string_view kPinLocked = "PIN_LOCKED";
// Kept apart from INVALID_PIN so that the client can word the two differently.
inline constexpr std::string_view kInvalidPinFormat = "INVALID_PIN_FORMAT";
inline constexpr std::string_view kDeviceNotPaired = "DEVICE_NOT_PAIRED";
inline constexpr std::string_view kOutletForbidden = "OUTLET_FORBIDDEN";
inline constexpr std::string_view kNoOutlet = "NO_OUTLET";
inline constexpr std::string_view kNameRequired = "NAME_REQUIRED";
inline constexpr std::string_view kNameTooLong = "NAME_TOO_LONG";
inline constexpr std::string_view kInvalidRole = "INVALID_ROLE";
inline constexpr std::string_view kInvalidLocale = "INVALID_LOCALE";
inline constexpr std::string_view kCannotChangeOwnRole = "CANNOT_CHANGE_OWN_ROLE";
inline constexpr std::string_view kCannotDeactivateSelf = "CANNOT_DEACTIVATE_SELF";
inline constexpr std::string_view kLastOwner = "LAST_OWNER";
inline constexpr std::string_view kStaffInactive = "STAFF_INACTIVE";
inline constexpr std::string_view kOutletRequired = "OUTLET_REQUIRED";
inline constexpr std::string_view kOutletNotFound = "OUTLET_NOT_FOUND";
inline constexpr std::string_view kInviteInvalid = "INVITE_INVALID";
inline constexpr std::string_view kInvalidColor = "INVALID_COLOR";
inline constexpr std::string_view kCategoryNotEmpty = "CATEGORY_NOT_EMPTY";
inline constexpr std::string_view kCategoryNotFound = "CATEGORY_NOT_FOUND";
inline constexpr std::string_view kDescriptionTooLong = "DESCRIPTION_TOO_LONG";
inline constexpr std::string_view kTooManyVariants = "TOO_MANY_VARIANTS";
inline constexpr std::string_view kVariantNameRequired = "VARIANT_NAME_REQUIRED";
inline constexpr std::string_view kInvalidPhoto = "INVALID_PHOTO";
inline constexpr std::string_view kPhotoTooLarge = "PHOTO_TOO_LARGE";
inline constexpr std::string_view kInvalidSelectionRule = "INVALID_SELECTION_RULE";
inline constexpr std::string_view kOptionsRequired = "OPTIONS_REQUIRED";
inline constexpr std::string_view kOptionNameRequired = "OPTION_NAME_REQUIRED";
inline constexpr std::string_view kTooManyOptions = "TOO_MANY_OPTIONS";
inline constexpr std::string_view kInvalidPrice = "INVALID_PRICE";
inline constexpr std::string_view kInvalidQuantity = "INVALID_QUANTITY";
inline constexpr std::string_view kInvalidDiscount = "INVALID_DISCOUNT";
inline constexpr std::string_view kInvalidRate = "INVALID_RATE";
inline constexpr std::string_view kEmptyOrder = "EMPTY_ORDER";
inline constexpr std::string_view kTooManyLines = "TOO_MANY_LINES";
inline constexpr std::string_view kNoteTooLong = "NOTE_TOO_LONG";
inline constexpr std::string_view kSourceRequired = "SOURCE_REQUIRED";
inline constexpr std::string_view kItemUnavailable = "ITEM_UNAVAILABLE";
// The item's name goes in as itemName: "Teh|Roti" gives ITEM_SOLD_OUT|itemName=Teh%7CRoti. Because
// the bar inside the name is encoded, the first bare one still marks the end of the code.
inline constexpr std::string_view kItemSoldOut = "ITEM_SOLD_OUT";
inline constexpr std::string_view kVariantRequired = "VARIANT_REQUIRED";
// with_params takes any code with any names, so the compiler does not notice a missing or misspelt
// group; the caller has to get it right. A group called "Kopi+" gives
// MODIFIER_SELECTION|group=Kopi%2B.
inline constexpr std::string_view kModifierSelection = "MODIFIER_SELECTION";
inline constexpr std::string_view kInvalidModifier = "INVALID_MODIFIER";
// Has no parameters: with_params with an empty list returns plain PRICE_CHANGED, without a
// trailing "|".
inline constexpr std::string_view kPriceChanged = "PRICE_CHANGED";
inline constexpr std::string_view kDeliveryRefTooLong = "DELIVERY_REF_TOO_LONG";
inline constexpr std::string_view kDriverNameTooLong = "DRIVER_NAME_TOO_LONG";
inline constexpr std::string_view kDriverPlateTooLong = "DRIVER_PLATE_TOO_LONG";
// The answer of the indonesian_phone rule. An empty or absent field passes, but a JSON number is
// refused even if its digits would do. The normalised number must have 10 to 15 digits: 6221123456
// has ten and passes, 622112345 has nine and fails.
inline constexpr std::string_view kInvalidPhone = "INVALID_PHONE";
inline constexpr std::string_view kTooManyRounds = "TOO_MANY_ROUNDS";
inline constexpr std::string_view kStatusChanged = "STATUS_CHANGED";
inline constexpr std::string_view kInvalidTransition = "INVALID_TRANSITION";
inline constexpr std::string_view kReasonRequired = "REASON_REQUIRED";
inline constexpr std::string_view kReasonTooLong = "REASON_TOO_LONG";
inline constexpr std::string_view kOrderCompleted = "ORDER_COMPLETED";
inline constexpr std::string_view kOrderCancelled = "ORDER_CANCELLED";
inline constexpr std::string_view kAlreadyPaid = "ALREADY_PAID";
// payment_problem gets to this check only once the amount equals what is outstanding, so a part
// payment is answered with AMOUNT_MISMATCH and not with this code.
inline constexpr std::string_view kInsufficientCash = "INSUFFICIENT_CASH";
inline constexpr std::string_view kEwalletProviderRequired = "EWALLET_PROVIDER_REQUIRED";
// Payment details are compared exactly, so a value that differs only in letter case or by a stray
// space does not match.
inline constexpr std::string_view kCardTypeRequired = "CARD_TYPE_REQUIRED";
// Comes last in payment_problem's order. It depends on the source_is_marketplace argument, which
// the caller must work out beforehand, since the function sees only what it is passed.
inline constexpr std::string_view kMarketplaceOnly = "MARKETPLACE_ONLY";
// Tested before the rules of the separate methods. With 50000 outstanding, a payment of 40000 or
// of 60000 gets this code, whatever its card type, cash or wallet provider.
inline constexpr std::string_view kAmountMismatch = "AMOUNT_MISMATCH";
inline constexpr std::string_view kNotDelivery = "NOT_DELIVERY";
inline constexpr std::string_view kReceiptNotFound = "RECEIPT_NOT_FOUND";
inline constexpr std::string_view kTaxNameRequired = "TAX_NAME_REQUIRED";
inline constexpr std::string_view kInvalidFirstOrderNumber = "INVALID_FIRST_ORDER_NUMBER";
inline constexpr std::string_view kSourceExists = "SOURCE_EXISTS";
inline constexpr std::string_view kSystemSource = "SYSTEM_SOURCE";
inline constexpr std::string_view kLastSource = "LAST_SOURCE";
inline constexpr std::string_view kNotFound = "NOT_FOUND";
// A resent request whose key the first request used with another body.
inline constexpr std::string_view kIdempotencyKeyReused = "IDEMPOTENCY_KEY_REUSED";
// A restore from a file that is damaged or no backup of this program, or from a newer program.
inline constexpr std::string_view kBackupInvalid = "BACKUP_INVALID";
inline constexpr std::string_view kBackupTooNew = "BACKUP_TOO_NEW";
inline constexpr std::string_view kPrinterHostInvalid = "PRINTER_HOST_INVALID";
inline constexpr std::string_view kPrinterPortInvalid = "PRINTER_PORT_INVALID";
inline constexpr std::string_view kPrinterNotAvailable = "PRINTER_NOT_AVAILABLE";
inline constexpr std::string_view kPrintJobTooLarge = "PRINT_JOB_TOO_LARGE";

// Codes the client shows as they are, having no text for them.
inline constexpr std::string_view kAmountTooLarge = "AMOUNT_TOO_LARGE";
// The first check in payment_problem: a payment with both an unknown method and a wrong amount
// gets this code, not AMOUNT_MISMATCH.
inline constexpr std::string_view kInvalidMethod = "INVALID_METHOD";
inline constexpr std::string_view kInvalidOrderType = "INVALID_ORDER_TYPE";
inline constexpr std::string_view kTableTooLong = "TABLE_TOO_LONG";
// Close in name to DELIVERY_REF_TOO_LONG, but that one has a client text, while this one reaches
// the user as the bare code.
inline constexpr std::string_view kReferenceTooLong = "REFERENCE_TOO_LONG";
// Unlike NOT_FOUND, this has no client text. Giving a code of this group a text means moving its
// entry from kCodesWithoutText to kCodesWithText and adjusting both sizes, now 6 and 78; leaving
// it in both fails the test for repeats.
inline constexpr std::string_view kPhotoNotFound = "PHOTO_NOT_FOUND";

// Every code that has a client text, for the check that none is missing a translation.
inline constexpr std::array<std::string_view, 78> kCodesWithText = {
    kInvalidCredentials,
    kTooManyAttempts,
    kInvalidEmail,
    kEmailTaken,
    kPasswordTooShort,
    kInvalidPin,
    kPinLocked,
    kInvalidPinFormat,
    kDeviceNotPaired,
    kOutletForbidden,
    kNoOutlet,
    kNameRequired,
    kNameTooLong,
    kInvalidRole,
    kInvalidLocale,
    kCannotChangeOwnRole,
    kCannotDeactivateSelf,
    kLastOwner,
    kStaffInactive,
    kOutletRequired,
    kOutletNotFound,
    kInviteInvalid,
    kInvalidColor,
    kCategoryNotEmpty,
    kCategoryNotFound,
    kDescriptionTooLong,
    kTooManyVariants,
    kVariantNameRequired,
    kInvalidPhoto,
    kPhotoTooLarge,
    kInvalidSelectionRule,
    kOptionsRequired,
    kOptionNameRequired,
    kTooManyOptions,
    kInvalidPrice,
    kInvalidQuantity,
    kInvalidDiscount,
    kInvalidRate,
    kEmptyOrder,
    kTooManyLines,
    kNoteTooLong,
    kSourceRequired,
    kItemUnavailable,
    kItemSoldOut,
    kVariantRequired,
    kModifierSelection,
    kInvalidModifier,
    kPriceChanged,
    kDeliveryRefTooLong,
    kDriverNameTooLong,
    kDriverPlateTooLong,
    kInvalidPhone,
    kTooManyRounds,
    kStatusChanged,
    kInvalidTransition,
    kReasonRequired,
    kReasonTooLong,
    kOrderCompleted,
    kOrderCancelled,
    kAlreadyPaid,
    kInsufficientCash,
    kEwalletProviderRequired,
    kCardTypeRequired,
    kMarketplaceOnly,
    kAmountMismatch,
    kNotDelivery,
    kReceiptNotFound,
    kTaxNameRequired,
    kInvalidFirstOrderNumber,
    kSourceExists,
    kSystemSource,
    kLastSource,
    kNotFound,
    kIdempotencyKeyReused,
    kPrinterHostInvalid,
    kPrinterPortInvalid,
    kPrinterNotAvailable,
    kPrintJobTooLarge,
};

// Codes shown raw on purpose.
inline constexpr std::array<std::string_view, 6> kCodesWithoutText = {
    kAmountTooLarge, kInvalidMethod,    kInvalidOrderType,
    kTableTooLong,   kReferenceTooLong, kPhotoNotFound,
};

} // namespace bilumo::app::support::errors
