import { rateText, rateToBps } from '@/components/settings/rates';
import { formatPhone } from '@/lib/phone';

export type OutletRecord = {
  id: number;
  name: string;
  address: string;
  phone: string | null;
  timezone?: string;
  tax_enabled: boolean;
  tax_name: string;
  tax_rate_bps: number;
  service_charge_enabled: boolean;
  service_charge_rate_bps: number;
  kitchen_enabled: boolean;
  checker_enabled: boolean;
  random_order_numbers: boolean;
  first_order_number: number;
  receipt_footer: string;
  receipt_payment_details: boolean;
  is_active: boolean;
};

export type OutletForm = {
  name: string;
  address: string;
  phone: string;
  receipt_footer: string;
  receipt_payment_details: boolean;
  kitchen_enabled: boolean;
  checker_enabled: boolean;
  random_order_numbers: boolean;
  first_order_number: string;
  tax_enabled: boolean;
  tax_name: string;
  tax_rate: string;
  service_charge_enabled: boolean;
  service_charge_rate: string;
};

/** A new outlet starts with the same values the server would store for it. */
export function newOutletForm(language: string): OutletForm {
  return {
    name: '',
    address: '',
    phone: '',
    receipt_footer: '',
    receipt_payment_details: true,
    kitchen_enabled: true,
    checker_enabled: false,
    random_order_numbers: false,
    first_order_number: '1',
    tax_enabled: false,
    tax_name: 'PB1',
    tax_rate: rateText(1000, language),
    service_charge_enabled: false,
    service_charge_rate: rateText(500, language),
  };
}

export function outletForm(outlet: OutletRecord, language: string): OutletForm {
  return {
    name: outlet.name,
    address: outlet.address ?? '',
    phone: outlet.phone ? formatPhone(outlet.phone) : '',
    receipt_footer: outlet.receipt_footer ?? '',
    receipt_payment_details: outlet.receipt_payment_details,
    kitchen_enabled: outlet.kitchen_enabled,
    checker_enabled: outlet.checker_enabled,
    random_order_numbers: outlet.random_order_numbers,
    first_order_number: String(outlet.first_order_number),
    tax_enabled: outlet.tax_enabled,
    tax_name: outlet.tax_name,
    tax_rate: rateText(outlet.tax_rate_bps, language),
    service_charge_enabled: outlet.service_charge_enabled,
    service_charge_rate: rateText(outlet.service_charge_rate_bps, language),
  };
}

/** First order numbers are typed as up to four digits. */
export function firstNumberInput(text: string): string {
  return text.replace(/\D/g, '').slice(0, 4);
}

export function outletBody(form: OutletForm) {
  const phone = form.phone.trim();
  return {
    name: form.name,
    address: form.address,
    phone: phone === '' ? null : phone,
    receipt_footer: form.receipt_footer,
    receipt_payment_details: form.receipt_payment_details,
    kitchen_enabled: form.kitchen_enabled,
    checker_enabled: form.checker_enabled,
    random_order_numbers: form.random_order_numbers,
    first_order_number: form.first_order_number === '' ? 0 : Number(form.first_order_number),
    tax_enabled: form.tax_enabled,
    tax_name: form.tax_name,
    tax_rate_bps: rateToBps(form.tax_rate),
    service_charge_enabled: form.service_charge_enabled,
    service_charge_rate_bps: rateToBps(form.service_charge_rate),
  };
}
