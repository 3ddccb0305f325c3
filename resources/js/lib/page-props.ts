import { usePage } from '@inertiajs/react';

export type AuthUser = {
  id: number;
  name: string;
  email: string | null;
  role: string;
  locale: string;
};

export type Outlet = {
  id: number;
  name: string;
  timezone?: string;
  kitchen_enabled?: boolean;
  checker_enabled?: boolean;
};

export type Business = { name: string; logo_url?: string | null; whatsapp?: string | null };

export type Device = { id: number; name?: string; outlet_id?: number } | null;

/** The props the server shares with every page (the workspace ones only after sign-in). */
export type SharedProps = {
  name?: string;
  locale?: string;
  auth?: { user: AuthUser | null; permissions?: string[] };
  business?: Business;
  outlet?: Outlet;
  outlets?: Outlet[];
  device?: Device;
  desktop?: boolean;
  errors?: Record<string, string>;
};

export function useSharedProps(): SharedProps {
  return usePage().props as SharedProps;
}
