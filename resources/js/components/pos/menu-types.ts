// The register's page props, in the server's JSON form.

export type MenuOption = {
  id: number;
  name: string;
  price_delta: number;
};

export type MenuGroup = {
  id: number;
  name: string;
  min_select: number;
  max_select: number;
  options: MenuOption[];
};

export type MenuVariant = { id: number; name: string; price: number };

/** An item as the page sends it: its groups by id, each group listed once in `modifierGroups`. */
export type RegisterItem = {
  id: number;
  category_id: number | null;
  name: string;
  description?: string | null;
  price: number;
  photo_url?: string | null;
  sold_out?: boolean;
  variants?: MenuVariant[] | null;
  modifier_group_ids?: number[] | null;
};

/** An item as the screen works with it: its groups in place, in the item's order. */
export type MenuItem = Omit<RegisterItem, 'modifier_group_ids'> & {
  modifier_groups?: MenuGroup[] | null;
};

export type MenuCategory = { id: number; name: string; color?: string | null };

export type OrderSource = {
  id: number;
  name: string;
  code?: string | null;
  is_marketplace?: boolean;
};

export type OrderItemRecord = {
  id: number;
  round: number;
  item_id: number | null;
  item_name: string;
  variant_name?: string | null;
  quantity: number;
  unit_price: number;
  line_total: number;
  note?: string | null;
  modifiers?: { option_name: string; price_delta: number }[];
};

export type PaymentRecord = {
  id: number;
  method: string;
  method_detail?: string | null;
  amount: number;
  amount_received?: number | null;
  change_amount?: number | null;
  status: string;
};

export type OrderRecord = {
  id: number;
  number: number;
  type: 'dine_in' | 'takeaway' | 'delivery';
  table_number?: string | null;
  source_code?: string | null;
  source_name?: string | null;
  source_is_marketplace?: boolean;
  customer_name?: string | null;
  customer_whatsapp?: string | null;
  status: string;
  payment_status: string;
  subtotal: number;
  discount_type?: string | null;
  discount_value?: string | number | null;
  discount_amount: number;
  service_charge_rate_bps: number;
  service_charge_amount: number;
  tax_name?: string | null;
  tax_rate_bps: number;
  tax_amount: number;
  total: number;
  receipt_token?: string | null;
  created_at: string;
  rounds?: { id: number; number: number; status: string; created_at: string }[];
  items?: OrderItemRecord[];
  payments?: PaymentRecord[];
};
