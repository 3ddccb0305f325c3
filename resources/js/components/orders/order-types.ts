// The order records as the server sends them on the orders screen (snake_case, as stored).

export type OrderStatus = 'new' | 'preparing' | 'ready' | 'completed' | 'cancelled';
export type RoundStatus = Exclude<OrderStatus, 'cancelled'>;
export type PaymentStatus = 'unpaid' | 'paid' | 'refunded';

export type OrderItemModifier = {
  option_id: number | null;
  group_name: string;
  option_name: string;
  price_delta: number;
};

export type OrderItem = {
  id: number;
  order_id: number;
  round: number;
  item_id: number | null;
  item_name: string;
  variant_id: number | null;
  variant_name: string | null;
  unit_price: number;
  quantity: number;
  note: string | null;
  line_total: number;
  modifiers: OrderItemModifier[];
};

export type OrderRound = {
  id: number;
  order_id: number;
  number: number;
  status: RoundStatus;
  created_by_name: string;
  created_at: string;
};

export type Payment = {
  id: number;
  order_id: number;
  method: string;
  method_detail: string | null;
  amount: number;
  amount_received: number | null;
  change_amount: number | null;
  reference: string | null;
  status: 'pending' | 'succeeded' | 'failed' | 'voided' | 'refunded';
  recorded_by_name: string;
  paid_at: string | null;
  created_at: string | null;
};

export type OrderEvent = {
  id: number;
  order_id: number;
  type: 'created' | 'items_added' | 'status_changed' | 'payment_recorded' | 'cancelled';
  from_status: OrderStatus | null;
  to_status: OrderStatus | null;
  round: number | null;
  actor_name: string;
  reason: string | null;
  created_at: string | null;
};

export type Order = {
  id: number;
  outlet_id: number;
  number: number;
  business_date: string;
  type: 'dine_in' | 'takeaway' | 'delivery';
  table_number: string | null;
  order_source_id: number | null;
  source_code: string | null;
  source_name: string;
  source_is_marketplace: boolean;
  customer_name: string | null;
  customer_whatsapp: string | null;
  delivery_ref: string | null;
  driver_name: string | null;
  driver_plate: string | null;
  note: string | null;
  status: OrderStatus;
  payment_status: PaymentStatus;
  subtotal: number;
  discount_type: string | null;
  discount_value: string | null;
  discount_amount: number;
  service_charge_rate_bps: number;
  service_charge_amount: number;
  tax_name: string | null;
  tax_rate_bps: number;
  tax_amount: number;
  total: number;
  receipt_token: string;
  cancel_reason: string | null;
  created_by_name: string;
  created_at: string;
  completed_at: string | null;
  cancelled_at: string | null;
  paid_at: string | null;
  items?: OrderItem[];
  rounds?: OrderRound[];
  payments?: Payment[];
  events?: OrderEvent[];
};

/** An order with every relation loaded, as `selected` carries it. */
export type OrderWithDetails = Order & {
  items: OrderItem[];
  rounds: OrderRound[];
  payments: Payment[];
  events: OrderEvent[];
};
