// The menu records as the server sends them in the menu pages' props.

export type Category = {
  id: number;
  name: string;
  color: string;
  sort_order: number;
  items_count?: number;
};

export type Variant = { id: number; name: string; price: number; sort_order?: number };

export type ModifierOption = { id: number; name: string; price_delta: number; sort_order?: number };

export type ModifierGroup = {
  id: number;
  name: string;
  min_select: number;
  max_select: number;
  sort_order?: number;
  items_count?: number;
  options?: ModifierOption[];
};

export type MenuItem = {
  id: number;
  category_id: number | null;
  name: string;
  description: string;
  photo_url: string | null;
  price: number;
  is_active: boolean;
  sold_out: boolean;
  variants?: Variant[];
  modifier_groups?: ModifierGroup[];
};

export type MenuCounts = { items: number; categories: number; modifiers: number };
